#pragma once
#include <cstdint>
#include <string>

// The Unicode character of each code page 437 glyph, control-character glyphs included
// (1 is the smiling face, 26 the right arrow, 127 the house).
char32_t Cp437ToUnicode(uint8_t ch);

// The code page 437 byte whose glyph is the Unicode character u, or -1 when there is
// none. ASCII maps to itself, control characters included.
int UnicodeToCp437(char32_t u);

// Appends the UTF-8 form of u (below U+10000) to out.
void AppendUtf8(std::string& out, char32_t u);

// How many bytes long the UTF-8 character is that a byte above 7Fh begins; 0 when it
// begins none (a continuation byte, or a lead that only overlong or too large forms use).
inline int Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
