/*
 * Maps each code page 437 byte to its Unicode character and appends that as UTF-8, then writes the
 * line to stderr with its newline and flushes it.
 */
#include "platform/standard_error.h"

#include <cstdio>
#include <string>

#include "platform/console/cp437.h"

std::string Utf8FromCp437(std::string_view text) {
  std::string utf8;
  for (char c : text) AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return utf8;
}

void StandardErrorLine(std::string_view text) {
  std::string line = Utf8FromCp437(text) + '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}
