// The main menu: its screen, the keys it takes and what each one does.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/records.h"
#include "door/call_state.h"
#include "main/call_fixture.h"
#include "main/program.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "support/captured_line.h"
#include "support/local_screen.h"
#include "support/temp_dir.h"

namespace {

// Feeds queued keys to the main menu, then checks the local screen cell by cell and the text
// captured for the caller. Keys have to be queued before MainMenu is called, and each sequence
// ends with the Q that makes it return; the base fixture fails a test that leaves keys over. The
// number of "Which" prompts in the captured text tells how often a menu was drawn.
class MainMenuTest : public CallTest {};

// Indent and dashes together fill 23 columns, so the key's bracket stands in column 24 on each
// line: indent 6 takes 17 dashes, indent 0 takes 23.
std::string MenuLine(int indent, char key, const std::string& label) {
  return std::string(indent, ' ') + Dashes(23 - indent) + "[ " + key + " ]" + Dashes(3) + "[ " +
         label + "]";
}

const struct {
  char Key;
  const char* Label;
} MenuLines[] = {
    {'D', "Download File(s)    "}, {'L', "View List of Files  "}, {'H', "Help Me!!           "},
    {'T', "Toggle Color        "}, {'X', "Download Filelist   "}, {'Q', "Quit to BBS         "},
    {'S', "Sysop Menu          "},
};

// The title bar fills all 80 columns, so the local screen's cursor has wrapped to row 2
// before the bar's line end: the menu lines start on row 6 there.
TEST_F(MainMenuTest, ScreenWithoutSysopAccessHasSixLinesAndThePromptUnderTheBrackets) {
  PushTestKeys("q");
  MainMenu();
  EXPECT_EQ(Row(1).substr(0, 3), "\xB2\xB1\xB0");
  EXPECT_NE(Row(1).find(MenuTitle()), std::string::npos);
  for (int y = 2; y <= 5; ++y) EXPECT_EQ(Row(y), "") << y;
  // The indent shrinks by one per line, from 6 on row 6 to 1 on row 11.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Row(6 + i), MenuLine(6 - i, MenuLines[i].Key, MenuLines[i].Label)) << i;
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(Row(14), Dashes(23) + "[ Which ] : Quit to BBS");
  EXPECT_EQ(Row(6).find('['), Row(14).find('['));
}

TEST_F(MainMenuTest, ColoursOfAMenuLineAndOfThePrompt) {
  PushTestKeys("Q");
  MainMenu();
  // On row 6 the dashes start at column 7, the key is at 26 and the 20-character label runs from
  // 34 to 53, with its closing bracket at 54. On row 14 the word "Which" starts at 26 and the echo
  // at 36.
  const struct {
    int X, Y;
    uint8_t Attr;
  } cells[] = {
      {1, 6, 0x08},  {7, 6, 0x08},  {24, 6, 0x08}, {26, 6, 0x0F}, {28, 6, 0x08},
      {34, 6, 0x03}, {53, 6, 0x03}, {54, 6, 0x08}, {1, 11, 0x08}, {23, 11, 0x08},
      {24, 14, 0x08}, {26, 14, 0x0F}, {32, 14, 0x08}, {34, 14, 0x0F}, {36, 14, 0x03},
  };
  for (const auto& c : cells) EXPECT_EQ(ScreenAttrAt(c.X, c.Y), c.Attr) << c.X << "," << c.Y;
}

TEST_F(MainMenuTest, SysopAccessAddsTheSeventhLineAndTheSKey) {
  Call.SysopAccess = true;
  PushTestKeys("sqq");  // into the sysop menu and out of it again
  MainMenu();
  EXPECT_EQ(Row(12), MenuLine(0, 'S', "Sysop Menu          "));
  // The seventh line pushes the prompt down one row, from 14 to 15.
  EXPECT_EQ(Row(15), Dashes(23) + "[ Which ] : Quit to BBS");
  std::string sent = TakeCaptured();
  EXPECT_NE(sent.find(E + "[0;36;40mSysop Menu" + E), std::string::npos);
  // Main menu, sysop menu, then the main menu again.
  EXPECT_EQ(Count(sent, "Which"), 3u);
}

TEST_F(MainMenuTest, WithoutSysopAccessSAndOtherKeysAreIgnored) {
  PushTestKeys("sSz\r1q");
  MainMenu();
  std::string sent = TakeCaptured();
  EXPECT_EQ(sent.find("Sysop Menu"), std::string::npos);
  // A single prompt shows that an ignored key does not redraw the menu.
  EXPECT_EQ(Count(sent, "Which"), 1u);
}

TEST_F(MainMenuTest, EachCommandEchoesItsWordInCyanWaitsAndComesBackToTheMenu) {
  TempDir door;
  PrepareDirectories();
  PrepareCall();
  // D reaches the basket (Q leaves it), L the empty list (N ends it).
  PushTestKeys("dqln?q");
  int64_t before = ClockNowMicros();
  MainMenu();
  std::string sent = TakeCaptured();
  // D, L, ? and the final Q each wait at least 250 ms; the keys used up inside the basket and the
  // list are not counted.
  EXPECT_GE(ClockNowMicros() - before, 4 * 250 * 1000);
  // Each search starts where the last echo was found, so the echoes must also come in this order.
  size_t at = 0;
  for (const char* echo : {"Download Files", "List Files", "Redraw Menu", "Quit to BBS"}) {
    at = sent.find(E + "[0;36;40m" + echo + E + "[0;37;40m\r\n", at);
    ASSERT_NE(at, std::string::npos) << echo;
  }
  EXPECT_NE(sent.find("Download files"), std::string::npos);
  EXPECT_NE(sent.find("Description"), std::string::npos);
  // The first drawing plus one after each of D, L and ?; Q does not draw again.
  EXPECT_EQ(Count(sent, "Which"), 4u);
  // "?" shows its echo before the screen is cleared for the redraw.
  EXPECT_LT(sent.find("Redraw Menu"), sent.rfind(E + "[2J"));
}

TEST_F(MainMenuTest, ToggleColourTwiceTurnsColourOffAndOnAgain) {
  PushTestKeys("tTq");
  MainMenu();
  EXPECT_TRUE(CallerInfo.AnsiEnabled);
  std::string sent = TakeCaptured();
  size_t first = sent.find(E + "[0;36;40mToggle Color" + E);
  ASSERT_NE(first, std::string::npos);
  // A form feed is how the screen is cleared with colour off, so it marks where plain output
  // begins.
  size_t plainClear = sent.find('\f', first);
  ASSERT_NE(plainClear, std::string::npos);
  // The caller's terminal is left in light grey before the codes stop.
  EXPECT_EQ(sent.rfind(E, plainClear), sent.rfind(E + "[0;37;40m", plainClear));
  size_t second = sent.find("Toggle Color\r\n", plainClear);
  ASSERT_NE(second, std::string::npos);
  // No escape may occur between the plain clear and the second echo, which is itself sent without
  // colour codes.
  EXPECT_EQ(sent.substr(plainClear, second - plainClear).find(E), std::string::npos);
  EXPECT_NE(sent.find(E + "[2J", second), std::string::npos);
}

TEST_F(MainMenuTest, HelpShowsTheCallerHelpAndWaitsForItsKey) {
  // The space answers the pause after the help text; without it the q would be taken there.
  PushTestKeys("h q");
  MainMenu();
  std::string sent = TakeCaptured();
  EXPECT_NE(sent.find("Help!!"), std::string::npos);
  EXPECT_NE(sent.find("S - Goto Sysop menu if seclevel is high enough."), std::string::npos);
  EXPECT_EQ(Count(sent, "PAUSE"), 1u);
  EXPECT_EQ(Count(sent, "Which"), 2u);
}

TEST_F(MainMenuTest, ConnectionInformation) {
  CallerInfo.ComPort = 2;
  CallerInfo.NodeNumber = 3;
  CallerInfo.BaudRate = 14400;
  Records.Settings.DriverName = "DSZ";
  PushTestKeys(" ");
  ShowConnectionInfo();
  EXPECT_EQ(Row(1), "Comport = 2");
  EXPECT_EQ(Row(2), "Node    = 3");
  EXPECT_EQ(Row(3), "BPS     = 14400");
  EXPECT_EQ(Row(4), "DSZ/GSZ = DSZ port 2");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x07);
  EXPECT_EQ(Count(TakeCaptured(), "PAUSE"), 1u);
}

}  // namespace
