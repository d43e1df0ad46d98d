// Key decoding: what terminals send, as the DOS key codes the door reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "platform/console/key_decode.h"

namespace {

using namespace std::string_literals;

struct KeyCase {
  std::string Bytes;
  bool Complete;    // no more bytes came within the sequence wait
  std::string Keys;
  size_t Used;      // bytes taken; npos: all of them
};

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 32 && c < 127 ? "%c" : "<%02X>", c);
    out += hex;
  }
  return out;
}

void ExpectDecodes(const KeyCase& c) {
  std::string keys;
  size_t used = DecodeKeyBytes(c.Bytes, c.Complete, keys);
  EXPECT_EQ(Printable(keys), Printable(c.Keys)) << "bytes " << Printable(c.Bytes);
  EXPECT_EQ(used, c.Used == std::string::npos ? c.Bytes.size() : c.Used)
      << "bytes " << Printable(c.Bytes);
}

const size_t All = std::string::npos;

}  // namespace

TEST(KeyDecode, OrdinaryKeys) {
  const KeyCase cases[] = {
      {"aZ9 ", false, "aZ9 ", All},
      {"\r", false, "\r", All},              // Enter
      {"\x7f", false, "\b", All},            // the Backspace key as DEL ...
      {"\b", false, "\b", All},              // ... or as BS
      {"\x03\x13", false, "\x03\x13", All},  // Ctrl-C, Ctrl-S are keys
      {"\0"s, false, "\0\x03"s, All},        // Ctrl-@ is extended on the PC
      {"\x1b", true, "\x1b", All},           // a lone ESC
      {"\x1b", false, "", 0},                // ... unless more may follow
      {"\xc3\xa9", false, "\x82", All},      // UTF-8 e-acute
      {"\xe2\x96\x91", false, "\xb0", All},  // light shade
      {"\xe2\x82\xac", false, "", All},      // the euro has no glyph: dropped
      {"\xe2\x96", false, "", 0},            // half a character waits
  };
  for (const KeyCase& c : cases) ExpectDecodes(c);
}

TEST(KeyDecode, ExtendedKeysInEveryTerminalsForm) {
  const KeyCase cases[] = {
      // F1: xterm SS3, VT220, Linux console
      {"\x1bOP", false, "\0\x3b"s, All}, {"\x1b[11~", false, "\0\x3b"s, All},
      {"\x1b[[A", false, "\0\x3b"s, All},
      {"\x1b[15~", false, "\0\x3f"s, All}, {"\x1b[[E", false, "\0\x3f"s, All},  // F5
      {"\x1b[17~", false, "\0\x40"s, All}, {"\x1b[18~", false, "\0\x41"s, All},  // F6, F7
      {"\x1b[20~", false, "\0\x43"s, All}, {"\x1b[21~", false, "\0\x44"s, All},  // F9, F10
      // Home and End
      {"\x1b[1~", false, "\0\x47"s, All}, {"\x1b[7~", false, "\0\x47"s, All},
      {"\x1b[H", false, "\0\x47"s, All}, {"\x1bOH", false, "\0\x47"s, All},
      {"\x1b[4~", false, "\0\x4f"s, All}, {"\x1b[8~", false, "\0\x4f"s, All},
      {"\x1b[F", false, "\0\x4f"s, All}, {"\x1bOF", false, "\0\x4f"s, All},
      // arrows, normal and application mode
      {"\x1b[A\x1bOB", false, "\0\x48\0\x50"s, All}, {"\x1b[D\x1bOC", false, "\0\x4b\0\x4d"s, All},
      {"\x1b[2~\x1b[3~", false, "\0\x52\0\x53"s, All},  // Ins, Del
      {"\x1b[5~\x1b[6~", false, "\0\x49\0\x51"s, All},  // PgUp, PgDn
      // with modifiers: Ctrl+F1, Shift+F6, Ctrl+Right
      {"\x1b[1;5P", false, "\0\x5e"s, All}, {"\x1b[17;2~", false, "\0\x59"s, All},
      {"\x1b[1;5C", false, "\0\x74"s, All},
      {"\x1b[Aab", false, "\0\x48" "ab"s, All},   // text right behind a sequence
      {"\x1b[99~x", false, "x", All},               // unknown sequences vanish
      {"\x1b\x1b[A", false, "\x1b\0\x48"s, All},  // ESC, then a sequence
  };
  for (const KeyCase& c : cases) ExpectDecodes(c);
}

TEST(KeyDecode, AltKeysAndUnfinishedSequences) {
  const KeyCase cases[] = {
      {"\x1b" "d", false, "\0\x20"s, All},  // Alt+D as ESC d
      {"\x1b" "D", false, "\0\x20"s, All},  // with Shift too
      {"\x1bx", false, "\0\x2d"s, All},     // Alt+X
      {"\x1b" "1", false, "\0\x78"s, All},  // Alt+1
      {"\xe4", true, "\0\x20"s, All},       // Alt+D in the 8-bit meta form
      {"\xe4x", false, "\0\x20x"s, All},    // not the start of a UTF-8 character
      {"\xe4", false, "", 0},               // could still be one
      {"\x1b[1", false, "", 0},             // a sequence not yet complete waits
      {"\x1b[1", true, "\x1b[1", All},      // and is taken as typed when nothing came
      {"\x1bO", true, "\0\x18"s, All},      // ESC O alone was Alt+O
  };
  for (const KeyCase& c : cases) ExpectDecodes(c);
}

TEST(KeyDecode, TerminalDescriptionSequencesComeFirst) {
  AddKeySequence("\x1bZ6", 0x40);
  ExpectDecodes({"\x1bZ6", false, "\0\x40"s, All});
  ExpectDecodes({"\x1bZ", false, "", 0});           // may grow into the named one
  ExpectDecodes({"\x1bZ", true, "\0\x2c"s, All});   // Alt+Z when it did not
  ClearKeySequences();
  ExpectDecodes({"\x1bZ6", false, "\0\x2c" "6"s, All});
}

TEST(Keyboard, TestKeysComeOutAsTheBiosGivesThem) {
  PushTestKeys("\0\x40q"s);
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the scan code is still waiting
  EXPECT_EQ(ReadKey(), 0x40);
  EXPECT_EQ(ReadKey(), 'q');
  EXPECT_FALSE(KeyPressed());
}
