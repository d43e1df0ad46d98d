// The caller's character set: the probe at the call's start against a small port bus
// (the bytes sent on the transmit register, answers put into the receive ring at a
// chosen moment of the fake clock), the translation of what the door sends and the
// decoding of what the caller types.
#include "door/caller_charset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "door/caller_info.h"
#include "door/serial/uart.h"
#include "door_test_support.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/pc/pc_ports.h"
#include "platform/settings.h"
#include "term/door_output.h"

namespace {

constexpr int64_t Second = 1000000;
// The three bytes after the carriage return are one character, a light shade block, in UTF-8 and
// three characters in an 8-bit set. The cursor-position request then finds the cursor in column 2
// or in column 4.
const std::string Probe = "\r\xE2\x96\x91\x1b[6n";
const std::string ProbeErase = "\r       \r";

struct Line {
  std::string Sent;
  std::string Answer;       // put into the receive ring once AnswerAt has come
  // A negative time means that no answer is due.
  int64_t AnswerAt = -1;
} TheLine;

// Stores at Tail and wraps around without looking at Head, so one call must bring fewer bytes than
// the ring holds.
void Receive(const std::string& bytes) {
  ReceiveRing& ring = SerialPort.Ring;
  for (char c : bytes) {
    ring.Bytes[ring.Tail] = static_cast<uint8_t>(c);
    ring.Tail = (ring.Tail + 1) % ReceiveRingSize;
  }
}

uint8_t BusIn(uint16_t port) {
  // Each port read moves the fake clock on by a millisecond; a loop polling the port would
  // otherwise never reach its time limit.
  AdvanceFakeClock(1000);
  switch (port & 7) {
    case 5:
      return 0x60;  // transmitter empty
    case 6:
      return 0xB0;  // CTS, DSR, DCD
    default:
      return 0;
  }
}
void BusOut(uint16_t port, uint8_t value) {
  // Offset 0 from the base port is the transmit register. Writes to the other registers are
  // dropped, so Sent holds only what went to the caller.
  if ((port & 7) == 0) TheLine.Sent += static_cast<char>(value);
}
const PortBus Bus{BusIn, BusOut};

// Runs as an interrupt point step, so the answer turns up while the door is waiting. Clearing
// AnswerAt delivers it once.
void AnswerWhenDue() {
  if (TheLine.AnswerAt < 0 || MonotonicSeconds() * Second < TheLine.AnswerAt) return;
  Receive(TheLine.Answer);
  TheLine.AnswerAt = -1;
}

std::string Keys() {
  std::string keys;
  // Ends at the first negative result. The 16-bit type keeps byte 0xFF as 255, apart from the -1
  // for no key.
  for (int16_t k; (k = NextCallerKey()) >= 0;) keys += static_cast<char>(k);
  return keys;
}

class CallerCharsetTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    StartCallAt(12, 0, 0);
    CallerInfo.BaudRate = 38400;
    CallerInfo.AnsiEnabled = true;
    UsePortBus(&Bus);
    SerialPort.Base = 0x3F8;
    SerialPort.Open = true;
    TheLine = Line{};
    AddInterruptPointStep(AnswerWhenDue);
    Use("auto");
  }
  void TearDown() override {
    // The variable must be gone before the reload, or the next configuration would still read this
    // test's setting.
    unsetenv("QUARRYBOX_CALLER_CHARSET");
    ReloadPlatformConfig();
    UsePortBus(nullptr);
    ResetDoorState();
  }
  static void Use(const char* setting) {
    setenv("QUARRYBOX_CALLER_CHARSET", setting, 1);
    ReloadPlatformConfig();
  }
  // The delay counts from the present fake time; 0 makes the answer due at the next interrupt
  // point.
  static void AnswerAfter(int64_t micros, const std::string& answer) {
    TheLine.Answer = answer;
    TheLine.AnswerAt = MonotonicSeconds() * Second + micros;
  }
};

struct ProbeCase {
  const char* Name;
  std::string Answer;
  int64_t After;
  bool Utf8, Answered;
  std::string KeysAfter;  // what the caller typed meanwhile, still to come as keys
};

TEST_F(CallerCharsetTest, TheProbeTellsUtf8FromAn8BitTerminalAndSilence) {
  // The column in the answer decides: 2 means UTF-8, 4 an 8-bit terminal. Another escape sequence
  // is no answer and must come through as keys.
  const ProbeCase cases[] = {
      {"utf8", "\x1b[12;2R", 0, true, true, ""},
      {"8-bit", "\x1b[12;4R", Second, false, true, ""},
      {"typed ahead", "y\x1b[1;2Rn", 0, true, true, "yn"},
      {"no answer", "", -1, false, false, ""},
      {"another sequence", "\x1b[2~", 0, false, false, "\x1b[2~"},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetCallerCharset();
    TheLine = Line{};
    // With After at -1 nothing is scheduled, and the probe has to run into its time limit.
    if (c.After >= 0) AnswerAfter(c.After, c.Answer);
    int64_t start = ClockNowMicros();
    ChooseCallerCharset();
    int64_t waited = ClockNowMicros() - start;
    // The probe is wiped from the caller's line whether or not an answer came.
    EXPECT_EQ(TheLine.Sent, Probe + ProbeErase);
    EXPECT_EQ(CallerCharset.Utf8, c.Utf8);
    EXPECT_EQ(TerminalAnswers(), c.Answered);
    // Two seconds for an answer, and not a moment longer once it is there.
    EXPECT_LE(waited, c.Answered ? c.After + Second / 10 : 2 * Second + Second / 10);
    // Without an answer the wait must lie between 1.9 and 2.1 seconds, so giving up early fails as
    // well as waiting too long.
    if (!c.Answered) {
      EXPECT_GE(waited, 19 * Second / 10);
    }
    EXPECT_EQ(Keys(), c.KeysAfter);
  }
}

TEST_F(CallerCharsetTest, OnlyARemoteCallerWithAnsiIsAskedAndASettingDecidesAlone) {
  struct Case {
    const char* Setting;
    int32_t Speed;
    bool Ansi, Asked, Utf8;
  };
  // Speed 0 is a local caller, who has no line to ask over. The fixed settings send no probe even
  // with ANSI on, "utf8" holds even without ANSI, and its case does not matter.
  for (Case c : {Case{"auto", 0, true, false, false}, Case{"auto", 2400, false, false, false},
                 Case{"cp437", 2400, true, false, false}, Case{"utf8", 2400, true, false, true},
                 Case{"UTF8", 2400, false, false, true}}) {
    SCOPED_TRACE(std::string(c.Setting) + " " + std::to_string(c.Speed));
    ResetCallerCharset();
    TheLine = Line{};
    Use(c.Setting);
    CallerInfo.BaudRate = c.Speed;
    CallerInfo.AnsiEnabled = c.Ansi;
    ChooseCallerCharset();
    EXPECT_EQ(!TheLine.Sent.empty(), c.Asked);
    EXPECT_EQ(CallerCharset.Utf8, c.Utf8);
  }
}

TEST_F(CallerCharsetTest, ASettingItDoesNotKnowStopsTheCall) {
  Use("latin1");
  EXPECT_EXIT(ChooseCallerCharset(), testing::ExitedWithCode(0),
              "QUARRYBOX_CALLER_CHARSET is not auto, cp437 or utf8!");
}

TEST_F(CallerCharsetTest, AnAnswerAfterTheWaitNeverBecomesKeys) {
  // No answer is scheduled, so this waits the full two seconds and leaves an answer still due.
  ChooseCallerCharset();
  ASSERT_FALSE(TerminalAnswers());
  Receive("a\x1b[24;2Rb");
  EXPECT_EQ(Keys(), "ab");
  EXPECT_TRUE(TerminalAnswers()) << "it answers, only late";
  EXPECT_FALSE(CallerCharset.Utf8) << "the screens went out in code page 437 already";
  Receive("\x1b[24;2R");
  EXPECT_EQ(Keys(), "\x1b[24;2R") << "only the one answer is taken out";
}

TEST_F(CallerCharsetTest, ALateAnswerInTwoPiecesNeverBecomesKeys) {
  ChooseCallerCharset();
  ASSERT_FALSE(TerminalAnswers());
  Receive("a\x1b[24");
  // Keys stops at the first -1, so NextCallerKey must itself wait out these 20 milliseconds once
  // it has seen the start of an answer.
  AnswerAfter(20000, ";2Rb");
  EXPECT_EQ(Keys(), "ab");
  EXPECT_TRUE(TerminalAnswers());
}

TEST_F(CallerCharsetTest, ALoneEscapeWhileAnAnswerIsDueIsStillAKey) {
  ChooseCallerCharset();
  Receive("\x1b");
  // The Esc may be held back for a moment as a possible start of the answer, but it must then come
  // out unchanged.
  EXPECT_EQ(Keys(), "\x1b");
  Receive("\x1b[Ax");
  EXPECT_EQ(Keys(), "\x1b[Ax") << "an arrow key is no answer";
  EXPECT_FALSE(TerminalAnswers());
}

TEST_F(CallerCharsetTest, AUtf8CallerGetsEveryGlyphInUtf8AndControlsAsTheyAre) {
  // Box pieces, an accented letter and a block are translated, while the colour sequence, line
  // end, backspaces and byte 0x01 must pass untouched.
  const std::string text = "\xC9\xCD\xBB A\x1b[0;1;37;44m\x82\r\n\b \b\xFE\x01";
  CallerCharset.Utf8 = true;
  SendToCaller(text);
  EXPECT_EQ(TheLine.Sent, "╔═╗ A\x1b[0;1;37;44mé\r\n\b \b■\x01");
  TheLine.Sent.clear();
  CallerCharset.Utf8 = false;
  SendToCaller(text);
  EXPECT_EQ(TheLine.Sent, text);
}

TEST_F(CallerCharsetTest, WhatAUtf8CallerTypesReachesTheDoorInCodePage437) {
  struct Case {
    const char* Name;
    std::string Typed, Keys;
  };
  // Each character without a usable code page 437 byte becomes a question mark. The note and the
  // house have glyphs at 0x0D and 0x7F, and translating them would turn the note into Enter.
  const Case cases[] = {
      {"ASCII", "Ab1\r\x1b", "Ab1\r\x1b"},
      {"accented letters", "é Ü ñ", "\x82 \x9A \xA4"},
      {"box drawing and block", "═█", "\xCD\xDB"},
      {"no code page 437 form", "€ 😀 Ā", "? ? ?"},
      {"a glyph of a control code", "♪⌂", "??"},
      {"broken off by ASCII", "\xC3x", "?x"},
      {"a stray continuation byte", "\xA9y", "?y"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "???"},
  };
  CallerCharset.Utf8 = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Receive(c.Typed);
    EXPECT_EQ(Keys(), c.Keys);
  }
}

TEST_F(CallerCharsetTest, ACharacterArrivingInPiecesIsOneKey) {
  CallerCharset.Utf8 = true;
  Receive("\xE2\x95");
  // Waiting bytes do not promise a whole key: CallerKeyWaiting can be true while NextCallerKey
  // still returns -1. The third byte completes the character, which counts once in KeysTaken.
  EXPECT_TRUE(CallerKeyWaiting());
  EXPECT_EQ(NextCallerKey(), -1);
  Receive("\x90");
  EXPECT_EQ(NextCallerKey(), 0xCD);
  EXPECT_EQ(CallerCharset.KeysTaken, 1u);
}

TEST_F(CallerCharsetTest, ACodePage437CallersBytesAreKeysAsTheyCome) {
  // Byte 0xFF is the critical one: sign extension would make it -1 and look like no key.
  Receive("\x82\xCD\xFF");
  EXPECT_EQ(Keys(), "\x82\xCD\xFF");
}

}  // namespace
