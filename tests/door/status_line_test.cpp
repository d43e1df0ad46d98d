// The sysop's status rows and keys, read back from video memory.
#include "door/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "door/caller_info.h"
#include "door_test_support.h"
#include "platform/console/console.h"

namespace {

using namespace std::string_literals;

// Feeds key bytes and caller data to the status line code and reads the result back from screen
// text and attributes. The tests begin with a fresh call at 14:00:00 and 60 minutes left, change
// CallerInfo or push keys, then call DrawStatusLine, LocalKey or WatchQuitKey. CallerInfo,
// StatusRows and the key queue are shared globals, so the state is reset before and after each
// test.
class StatusLine : public testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    StartCallAt(14, 0, 0);
  }
  void TearDown() override { ResetDoorState(); }
  // Text on the status row (1 or 2) from a screen column.
  static std::string At(int row, int column, size_t length) {
    // Status rows 1 and 2 are screen rows 24 and 25; columns count from 1, string positions from
    // 0.
    return ScreenRowText(23 + row).substr(column - 1, length);
  }
};

TEST_F(StatusLine, CallDataLayout) {
  CallerInfo.UserName = "Ann Smith";
  CallerInfo.ProgramTitle = "QuarryBOX v1.1";  // 14 characters
  CallerInfo.SecurityLevel = 110;
  CallerInfo.BaudRate = 2400;
  CallerInfo.TimeLeft = 30;
  AdvanceFakeClock(7 * 60 * 1000000LL);
  DrawStatusLine(true);
  EXPECT_EQ(At(1, 1, 12), " Ann Smith  ");
  EXPECT_EQ(At(1, 32, 16), " QuarryBOX v1.1 ");
  EXPECT_EQ(At(1, 66, 14), "Time On  :   7");
  EXPECT_EQ(At(2, 2, 19), "Security Level: 110");
  EXPECT_EQ(At(2, 33, 15), "[HOME] For Help");
  EXPECT_EQ(At(2, 51, 8), " (2400) ");
  // 30 minutes granted less 7 online leaves 23.
  EXPECT_EQ(At(2, 66, 14), "Time Left : 23");
  for (int x = 1; x <= 80; ++x) ASSERT_EQ(ScreenAttrAt(x, 24), 0x70) << x;
}

TEST_F(StatusLine, SpeedTextIsCentredOnColumn55) {
  struct Case {
    int32_t Baud;
    std::string Text;
  };
  for (const Case& c : {Case{0, "(LOCAL)"}, Case{14400, "(14400)"}, Case{300, "(300)"}}) {
    CallerInfo.BaudRate = c.Baud;
    DrawStatusLine(true);
    // The start column is 55 less half the length, rounded down: the 7 characters of "(14400)"
    // start at 52, the 5 of "(300)" at 53.
    EXPECT_EQ(At(2, 55 - static_cast<int>(c.Text.size()) / 2, c.Text.size()), c.Text);
    EXPECT_EQ(At(2, 51, 1), " ");
  }
  EXPECT_EQ(At(2, 53, 5), "(300)");
}

TEST_F(StatusLine, NegativeMinutesLeftAndEmptyTitle) {
  CallerInfo.TimeLeft = -3;
  DrawStatusLine(true);
  EXPECT_EQ(At(2, 66, 14), "Time Left : -3");
  EXPECT_EQ(At(1, 20, 40), std::string(40, ' '));
}

TEST_F(StatusLine, DrawingKeepsTheDoorWindowCursorAndColour) {
  GotoXY(12, 5);
  DrawStatusLine(true);
  int x1, y1, x2, y2;
  GetTextWindow(x1, y1, x2, y2);
  EXPECT_EQ(y1, 1);
  EXPECT_EQ(y2, 23);
  EXPECT_EQ(WhereX(), 12);
  EXPECT_EQ(WhereY(), 5);
  // A blank row 5 shows that nothing was written at the door's own cursor.
  EXPECT_EQ(ScreenRowText(5), std::string(80, ' '));
}

TEST_F(StatusLine, WithoutClearLongerOldTextStays) {
  CallerInfo.UserName = "Bartholomew";
  DrawStatusLine(true);
  CallerInfo.UserName = "Bo";
  DrawStatusLine(false);
  // "Bo" and one blank replace "Bar"; the rest of the old name is left standing.
  EXPECT_EQ(At(1, 2, 11), "Bo tholomew");
}

TEST_F(StatusLine, OrdinaryKeyIsReturned) {
  PushTestKeys("x");
  EXPECT_EQ(LocalKey(), 'x');
}

TEST_F(StatusLine, F6AndF7TakeAndGiveFiveMinutes) {
  // An extended key is a zero byte and a scan code. The s suffix keeps the zero, where a plain C
  // string would end.
  PushTestKeys("\0\x40"s);
  EXPECT_EQ(LocalKey(), 0);
  EXPECT_EQ(CallerInfo.TimeLeft, 55);
  EXPECT_EQ(At(2, 66, 14), "Time Left : 55");
  PushTestKeys("\0\x41\0\x41"s);
  LocalKey();
  LocalKey();
  EXPECT_EQ(CallerInfo.TimeLeft, 65);
  EXPECT_EQ(At(2, 66, 14), "Time Left : 65");
}

TEST_F(StatusLine, F6HasNoLowerBoundAndNeitherKeyWrapsRound) {
  CallerInfo.TimeLeft = 2;
  PushTestKeys("\0\x40"s);
  LocalKey();
  EXPECT_EQ(CallerInfo.TimeLeft, -3);
  // 32765 + 5 and -32766 - 5 both leave the 16-bit range, so the value stops at its limit.
  CallerInfo.TimeLeft = 32765;
  PushTestKeys("\0\x41"s);
  LocalKey();
  EXPECT_EQ(CallerInfo.TimeLeft, 32767);
  CallerInfo.TimeLeft = -32766;
  PushTestKeys("\0\x40"s);
  LocalKey();
  EXPECT_EQ(CallerInfo.TimeLeft, -32768);
}

TEST_F(StatusLine, HomeTogglesTheKeySummaryOnFreshRows) {
  DrawStatusLine(true);
  PushTestKeys("\0\x47"s);
  EXPECT_EQ(LocalKey(), 0);
  EXPECT_TRUE(StatusRows.HelpLineShown);
  EXPECT_EQ(At(1, 2, 19), "[F6] Take 5 Minutes");
  EXPECT_EQ(At(1, 30, 21), "[ALT]+[D] Drop To DOS");
  EXPECT_EQ(At(1, 65, 14), "[F9] Quit Door");
  EXPECT_EQ(At(2, 2, 19), "[F7] Give 5 Minutes");
  EXPECT_EQ(At(2, 30, 15), "[F10] Chat Mode");
  EXPECT_EQ(At(2, 66, 14), std::string(14, ' '));
  PushTestKeys("\0\x47"s);
  LocalKey();
  EXPECT_FALSE(StatusRows.HelpLineShown);
  // Column 65 is used by the key summary's "[F9]" but not by "Time On", which starts at 66; a
  // blank here shows that the rows were cleared.
  EXPECT_EQ(At(1, 65, 1), " ");
  EXPECT_EQ(At(2, 66, 14), "Time Left : 60");
  EXPECT_EQ(At(1, 2, 19), std::string(19, ' '));
}

TEST_F(StatusLine, OtherExtendedKeysAreSwallowed) {
  PushTestKeys("\0\x3b\0\x42\0\x4f"s);  // F1, F8 and End
  EXPECT_EQ(LocalKey(), 0);
  EXPECT_EQ(LocalKey(), 0);
  EXPECT_EQ(LocalKey(), 0);
  EXPECT_EQ(CallerInfo.TimeLeft, 60);
  EXPECT_FALSE(StatusRows.HelpLineShown);
}

TEST_F(StatusLine, F9EndsTheDoorThroughTheExitHandler) {
  SetExitHandler(ReportEnd);
  PushTestKeys("\0\x43"s);
  EXPECT_EXIT(LocalKey(), testing::ExitedWithCode(0), "^ended at 14:00:00\n");
}

// Where no key is read (a caller holding XOFF), F9 is found among the waiting keys and
// ends the door; the other keys stay for the next key wait.
TEST_F(StatusLine, TheQuitKeyIsWatchedWhereNoKeyIsRead) {
  SetExitHandler(ReportEnd);
  PushTestKeys("a\0\x40"s);
  WatchQuitKey();
  PushTestKeys("\0\x43"s);
  // F9 now waits behind 'a' and F6. The exit happens in the death test's child, so the parent
  // still has those two keys to read below.
  EXPECT_EXIT(WatchQuitKey(), testing::ExitedWithCode(0), "^ended at 14:00:00\n");
  EXPECT_EQ(LocalKey(), 'a');
  EXPECT_EQ(LocalKey(), 0);
  EXPECT_EQ(CallerInfo.TimeLeft, 55);
}

}  // namespace
