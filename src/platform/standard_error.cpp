#include "platform/standard_error.h"

#include <cstdio>
#include <string>

#include "platform/console/cp437.h"

namespace {

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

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
