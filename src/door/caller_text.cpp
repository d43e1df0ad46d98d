// The caller's text both ways in the character set of the caller's terminal.
#include <algorithm>
#include <array>

#include "door/caller_charset.h"
#include "door/caller_charset_internal.h"
#include "door/serial/uart.h"
#include "platform/console/cp437.h"

CallerCharsetState CallerCharset;

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr char NoCp437Form = '?';

// The UTF-8 bytes of a glyph of the upper half: two or three, as every one of them lies
// below U+10000.
struct Utf8Glyph {
  char Bytes[3];
  uint8_t Length;
};

// Worked out once: every page of the file list goes through here.
const std::array<Utf8Glyph, 128>& UpperHalfUtf8() {
  static const std::array<Utf8Glyph, 128> glyphs = [] {
    std::array<Utf8Glyph, 128> table{};
    for (int b = 0x80; b < 0x100; ++b) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(b)));
      Utf8Glyph& glyph = table[b - 0x80];
      glyph.Length = static_cast<uint8_t>(utf8.copy(glyph.Bytes, sizeof glyph.Bytes));
    }
    return table;
  }();
  return glyphs;
}

// A typed character as the door's byte. One that would stand for a control code (the
// note for CR, the house for DEL) is no key the caller meant.
int16_t Cp437Key(char32_t u) {
  int b = UnicodeToCp437(u);
  return static_cast<int16_t>(b < 0x80 ? NoCp437Form : b);
}

// The next byte the caller sent: held ones first, then the line's. -1 when none waits.
int16_t NextByte() {
  std::string& held = CallerCharset.Held;
  if (!held.empty()) {
    auto b = static_cast<uint8_t>(held.front());
    held.erase(0, 1);
    return b;
  }
  if (!CharAvailable()) return -1;
  int16_t b = GetChar();
  if (b == Esc && CallerCharset.LateAnswer) {
    TakeLateAnswer();
    return NextByte();
  }
  return b;
}

// Takes one byte of UTF-8; a character when it is whole, else -1.
int16_t DecodeUtf8(uint8_t b) {
  CallerCharsetState& s = CallerCharset;
  bool continuation = (b & 0xC0) == 0x80;
  if (s.ContinuationsLeft > 0) {
    if (!continuation) {
      // A character broken off: it counts as one without a form, and b starts afresh.
      s.ContinuationsLeft = 0;
      s.Held.insert(s.Held.begin(), static_cast<char>(b));
      return NoCp437Form;
    }
    s.Partial = s.Partial << 6 | (b & 0x3F);
    if (--s.ContinuationsLeft > 0) return -1;
    // Overlong forms stand for nothing.
    return s.Partial < 0x80 ? NoCp437Form : Cp437Key(s.Partial);
  }
  if (b < 0x80) return b;
  int length = Utf8Length(b);
  if (length == 0) return NoCp437Form;
  s.ContinuationsLeft = length - 1;
  s.Partial = b & (0x7F >> length);
  return -1;
}

}  // namespace

void ResetCallerCharset() { CallerCharset = CallerCharsetState{}; }

void SendToCaller(const std::string& text) {
  if (!CallerCharset.Utf8) {
    SendString(text);
    return;
  }
  // Control codes and escape sequences are ASCII, and stay as they are.
  const std::array<Utf8Glyph, 128>& glyphs = UpperHalfUtf8();
  std::string utf8(text.size() * 3, '\0');
  char* out = utf8.data();
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      *out++ = c;
    } else {
      const Utf8Glyph& glyph = glyphs[b - 0x80];
      out = std::copy_n(glyph.Bytes, glyph.Length, out);
    }
  }
  utf8.resize(static_cast<size_t>(out - utf8.data()));
  SendString(utf8);
}

int16_t NextCallerKey() {
  for (int16_t b; (b = NextByte()) >= 0;) {
    int16_t key = CallerCharset.Utf8 ? DecodeUtf8(static_cast<uint8_t>(b)) : b;
    if (key >= 0) {
      ++CallerCharset.KeysTaken;
      return key;
    }
  }
  return -1;
}

bool CallerKeyWaiting() { return !CallerCharset.Held.empty() || CharAvailable(); }
