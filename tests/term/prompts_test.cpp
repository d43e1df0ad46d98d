// The prompts: what the caller's line receives, what the local screen shows, and which
// keys are taken. Keys are typed at the local keyboard; the call is remote so that the
// caller's output can be captured, with every modem status line up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/caller_info.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/pc/pc_ports.h"
#include "support/captured_line.h"
#include "support/door_state.h"
#include "support/halt_guard.h"
#include "support/local_screen.h"
#include "support/temp_dir.h"
#include "term/ansi_emulator.h"
#include "term/prompts.h"

namespace {

const std::string E = "\x1b";
const std::string Bullet = "\xFE";
const std::string RubOut = "\b \b";
// Thirteen characters wide with its two bullets, the figure that the pause tests use for the wiped
// or appended blanks.
const std::string PlainPrompt = "[" + Bullet + "] PAUSE [" + Bullet + "]";
// Whole days since 1970 plus ten hours, in microseconds. The hour agrees with the StartTime of
// {10, 0, 0, 0} that the fixture gives the caller.
constexpr int64_t StartMicros = (19783LL * 86400 + 10 * 3600) * 1000000;  // 2024-03-01 10:00

uint8_t AllStatusBitsUp(uint16_t) { return 0xFF; }
void IgnorePortWrite(uint16_t, uint8_t) {}
// The fixture passes the address of this object to UsePortBus, so it has to outlive the test that
// uses it; at namespace scope it does.
const PortBus CarrierUp = {AllStatusBitsUp, IgnorePortWrite};

// The search resumes one character after the last match, so overlapping occurrences count as well:
// "aaa" holds "aa" twice.
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Gives a test a remote 2400 baud caller on a fake clock, with the output to the line captured.
// Tests push keys first, call the prompt, then compare what was sent with what the local screen
// holds.
class Prompts : public HaltFailsTest {
 protected:
  void SetUp() override {
    HaltFailsTest::SetUp();
    UseFakeClock(StartMicros);
    // The caller's fields are filled in after the reset, so that the reset cannot undo them.
    ResetDoorState();
    CallerInfo.BaudRate = 2400;
    CallerInfo.TimeLeft = 600;
    CallerInfo.StartTime = {10, 0, 0, 0};
    UsePortBus(&CarrierUp);
    StartCapture();
  }

  void TearDown() override {
    // A prompt has to use up exactly the keys its test pushed. A key still waiting means that it
    // returned too early, and it could answer a prompt in a later test.
    EXPECT_FALSE(KeyPressed()) << "keys left over";
    UsePortBus(nullptr);
    ResetDoorState();
  }
};

TEST_F(Prompts, HotKeyTakesTheFirstAllowedKeyInUpperCaseAndEchoesNothing) {
  // In these cases the accepted key is the last one pushed, because the queue is not emptied
  // between cases. "\r\x1bxq n" shows that Enter, Escape, letters outside the set and a space are
  // passed over until the n arrives.
  const struct {
    const char* Keys;
    const char* Allowed;
    char Expected;
  } cases[] = {
      {"y", "YN", 'Y'},
      {"Y", "YN", 'Y'},
      {"\r\x1bxq n", "YN", 'N'},
      {"a1", "12", '1'},
      {"y?", "y?", '?'},  // a lower-case letter in the set can never match
      {"\xE4z", "Z", 'Z'},
  };
  for (const auto& c : cases) {
    PushTestKeys(c.Keys);
    EXPECT_EQ(HotKeyPrompt(c.Allowed), c.Expected) << c.Keys;
  }
  EXPECT_EQ(TakeCaptured(), "");
  EXPECT_EQ(Row(1), "");
}

TEST_F(Prompts, LineInputEditsTheLineAsTyped) {
  CallerInfo.AnsiEnabled = false;  // line ends are then a bare CR LF
  // Sent is the exact echo. Over the limit, the d of "abcd" is dropped without an echo, and a
  // backspace on an empty line sends nothing. Ctrl-X and Ctrl-U rub out the whole line one
  // character at a time, Ctrl-N ends it as Enter does, and DEL, other control codes and high bytes
  // are ignored.
  const struct {
    const char* Keys;
    int Maximum;
    const char* Line;
    std::string Sent;
  } cases[] = {
      {"abcd\r", 3, "abc", "abc\r\n"},
      {"\b\ba\r", 10, "a", "a\r\n"},
      {"ab\bc\r", 10, "ac", "ab" + RubOut + "c\r\n"},
      {"abc\x18\r", 10, "", "abc" + RubOut + RubOut + RubOut + "\r\n"},
      {"ab\x15x\r", 10, "x", "ab" + RubOut + RubOut + "x\r\n"},
      {"\r", 10, "", "\r\n"},
      {"Hi There\x0e", 20, "Hi There", "Hi There\r\n"},
      {"a\x7f\x01\x82~b\r", 10, "a~b", "a~b\r\n"},
  };
  for (const auto& c : cases) {
    // Old contents in the string prove that the input starts from an empty line and does not
    // append.
    std::string line = "left over";
    PushTestKeys(c.Keys);
    LineInput(line, c.Maximum);
    EXPECT_EQ(line, c.Line) << c.Keys;
    EXPECT_EQ(TakeCaptured(), c.Sent) << c.Keys;
  }
}

// Edited as LineInput edits, but neither screen ever shows a character of it.
TEST_F(Prompts, PasswordInputEchoesOneStarPerCharacter) {
  CallerInfo.AnsiEnabled = false;
  // A correction rubs out a star exactly as it would a letter: "opens", a backspace and X send
  // five stars, one rub-out and one more star. The eleventh digit of the last case exceeds the
  // limit of 10 and gets no star.
  const struct {
    const char* Keys;
    const char* Line;
    std::string Sent;
  } cases[] = {
      {"Sesame\r", "Sesame", "******\r\n"},
      {"opens\bX\r", "openX", "*****" + RubOut + "*\r\n"},
      {"abc\x18q\r", "q", "***" + RubOut + RubOut + RubOut + "*\r\n"},
      {"12345678901\r", "1234567890", "**********\r\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    // Without a fresh screen, row 1 would still show the stars of the case before.
    ResetLocalScreen();
    PushTestKeys(c.Keys);
    PasswordInput(line, 10);
    EXPECT_EQ(line, c.Line) << c.Keys;
    EXPECT_EQ(TakeCaptured(), c.Sent) << c.Keys;
    EXPECT_EQ(Row(1), std::string(line.size(), '*')) << c.Keys;
  }
}

TEST_F(Prompts, LineInputStopsAt255Characters) {
  CallerInfo.AnsiEnabled = false;
  std::string line;
  // The maximum of 400 does not lift the limit of 255: the last 45 letters are read and dropped,
  // and Enter still ends the line.
  PushTestKeys(std::string(300, 'k') + "\r");
  LineInput(line, 400);
  EXPECT_EQ(line, std::string(255, 'k'));
}

TEST_F(Prompts, PauseInColourIsWipedAndLeavesWhiteOnTheNextLine) {
  ResetLocalScreen();
  // Starting away from the corner shows that the wipe returns to where the prompt began: the
  // expected output holds a move to row 10, column 5.
  GotoXY(5, 10);
  PushTestKeys("x");
  PausePrompt();
  const std::string red = E + "[0;31;40m", white = E + "[0;1;37;40m";
  EXPECT_EQ(TakeCaptured(), red + "[" + white + Bullet + red + "] " + E + "[0;34;40mPAUSE" +
                                red + " [" + white + Bullet + red + "]" + E + "[0;30;40m" +
                                E + "[10;5H" + std::string(13, ' ') + E + "[0;37;40m\r\n" +
                                E + "[0;30;40m" + white);
  // The thirteen prompt columns are 5 to 17, counted from 1, while the row text is indexed from 0.
  // Attribute 0x00 is the black on black that the blanks were written in.
  for (int x = 5; x < 5 + 13; ++x) {
    EXPECT_EQ(ScreenRowText(10)[x - 1], ' ') << x;
    EXPECT_EQ(ScreenAttrAt(x, 10), 0x00) << x;
  }
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 11);
  EXPECT_EQ(Emulator.CurrentAttr, 0x0F);
}

TEST_F(Prompts, PauseWithoutColourKeepsThePromptAndWritesBlanksBehindIt) {
  CallerInfo.AnsiEnabled = false;
  PushTestKeys(" ");
  PausePrompt();
  // Without colour no cursor movement is sent, so the blanks follow the prompt instead of covering
  // it.
  EXPECT_EQ(TakeCaptured(), PlainPrompt + std::string(13, ' ') + "\r\n");
  EXPECT_EQ(Row(1), PlainPrompt);
  EXPECT_EQ(WhereY(), 2);
}

class TextFileView : public Prompts {
 protected:
  TempDir Dir;

  static void WriteLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "Line " + std::to_string(i) + "\r\n";
    WriteTestFile("ACTIVITY.LOG", text);
  }
};

TEST_F(TextFileView, PagedViewAsksEveryTwentyRows) {
  WriteLines(50);
  PushTestKeys("cC ");
  ShowTextFile("ACTIVITY.LOG", true);
  std::string sent = TakeCaptured();
  // The piece starts after the N, which the question sets in brackets, and its trailing space
  // keeps an echoed "Nonstop" from being counted.
  EXPECT_EQ(Count(sent, "onstop "), 2u);
  EXPECT_EQ(Count(sent, "PAUSE"), 1u);
  EXPECT_NE(sent.find("Line 50\r\n"), std::string::npos);
  // The last page: lines 41-50, an empty line, the prompt behind 32 blanks.
  EXPECT_EQ(Row(1), "Line 41");
  EXPECT_EQ(Row(10), "Line 50");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x03);
  // The pause stood on this row and has been wiped, which leaves the cursor on row 13.
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(WhereY(), 13);
}

TEST_F(TextFileView, TheQuestionStandsOnRowTwentyTwo) {
  WriteLines(50);
  PushTestKeys("s");
  ShowTextFile("ACTIVITY.LOG", true);
  EXPECT_EQ(Row(20), "Line 20");
  EXPECT_EQ(Row(22), "(C)ontinue, (S)top, (N)onstop : Stop");
  // Columns 2 to 4 are the C, its closing bracket and the o of "(C)ontinue"; column 33 is the
  // first letter of the echoed answer.
  EXPECT_EQ(ScreenAttrAt(2, 22), 0x09);
  EXPECT_EQ(ScreenAttrAt(3, 22), 0x0F);
  EXPECT_EQ(ScreenAttrAt(4, 22), 0x01);
  EXPECT_EQ(ScreenAttrAt(33, 22), 0x03);
}

TEST_F(TextFileView, NonstopShowsTheRestWithoutAsking) {
  WriteLines(50);
  PushTestKeys("n ");
  ShowTextFile("ACTIVITY.LOG", true);
  std::string sent = TakeCaptured();
  EXPECT_EQ(Count(sent, "onstop "), 1u);
  EXPECT_NE(sent.find("Nonstop"), std::string::npos);
  for (int i = 21; i <= 50; ++i)
    EXPECT_NE(sent.find("Line " + std::to_string(i) + "\r\n"), std::string::npos) << i;
  EXPECT_LT(sent.find("Line 50\r\n"), sent.find("PAUSE"));
}

TEST_F(TextFileView, StopShowsNothingMoreAndNoPause) {
  WriteLines(50);
  PushTestKeys("S");
  ShowTextFile("ACTIVITY.LOG", true);
  std::string sent = TakeCaptured();
  // The question spells this "(S)top", so "Stop" can come from the echoed answer alone.
  EXPECT_NE(sent.find("Stop"), std::string::npos);
  EXPECT_EQ(sent.find("Line 21"), std::string::npos);
  EXPECT_EQ(sent.find("PAUSE"), std::string::npos);
}

TEST_F(TextFileView, UnpagedViewNeverAsksAndCtrlZEndsTheText) {
  WriteTestFile("notes.txt", std::string(30 * 7, 'x') + "\r\nlast\x1amore");
  PushTestKeys(" ");
  ShowTextFile("NOTES.TXT", false);
  std::string sent = TakeCaptured();
  EXPECT_EQ(sent.find("onstop "), std::string::npos);
  EXPECT_NE(sent.find("last"), std::string::npos);
  EXPECT_EQ(sent.find("more"), std::string::npos);
  EXPECT_EQ(Count(sent, "PAUSE"), 1u);
}

TEST_F(TextFileView, EmptyFileGivesAClearedScreenAndTheIndentedPause) {
  WriteTestFile("ACTIVITY.LOG", "");
  PushTestKeys(" ");
  ShowTextFile("ACTIVITY.LOG", true);
  std::string sent = TakeCaptured();
  size_t clear = sent.find(E + "[2J");
  ASSERT_NE(clear, std::string::npos);
  // The search starts at the clear sequence, so the blank line and the indented prompt must come
  // after it.
  EXPECT_NE(sent.find("\r\n" + E + "[0;36;40m" + std::string(32, ' ') + E + "[0;31;40m[", clear),
            std::string::npos);
  EXPECT_EQ(Row(1), "");
}

TEST_F(TextFileView, MissingFileGivesTheRedMessageAndItsWaitOnly) {
  // No key is pushed: the message goes by on a wait of at least 1.5 seconds, measured on the fake
  // clock.
  int64_t before = ClockNowMicros();
  ShowTextFile("ACTIVITY.LOG", true);
  EXPECT_GE(ClockNowMicros() - before, 1500 * 1000);
  EXPECT_EQ(TakeCaptured(),
            E + "[0;31;40mACTIVITY.LOG not found!" + E + "[0;37;40m\r\n" + E + "[0;31;40m");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x04);
}

}  // namespace
