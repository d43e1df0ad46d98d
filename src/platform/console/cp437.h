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
