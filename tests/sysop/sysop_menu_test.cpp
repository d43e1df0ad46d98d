// The sysop menu: its screen, the keys it takes, and the settings it writes at once.
#include <string>

#include "door/call_state.h"
#include "main/program.h"
#include "sysop/sysop_fixture.h"
#include "sysop/sysop_menu.h"
#include "sysop/sysop_settings.h"

namespace {

using SysopMenuTest = SysopTest;

// The order is that of the screen: the index gives both the row, 5 + i, and the length of the dash
// run. Each label is padded to 24 characters so that the closing bracket falls in the same column
// on each line; a new label needs the same width.
const struct {
  char Key;
  const char* Label;
} MenuLines[] = {
    {'A', "Add a File              "}, {'C', "Change DSZ/GSZ filename "},
    {'D', "Delete a File           "}, {'E', "Edit a File             "},
    {'H', "Help Me!! (Sysop)       "}, {'K', "Kill Activity.Log       "},
    {'L', "Toggle Logoff Status    "}, {'S', "Sysop SecLevel          "},
    {'V', "View Activity.Log       "}, {'Z', "Edit ZModem Cmds        "},
    {'Y', "Edit YModem Cmds        "}, {'G', "Edit YModem-G Cmds      "},
    {'X', "Edit XModem Cmds        "}, {'Q', "Quit to Main            "},
};

std::string MenuLine(int i) {
  return std::string(14 - i, ' ') + Dashes(9 + i) + "[ " + MenuLines[i].Key + " ]" + Dashes(3) +
         "[ " + MenuLines[i].Label + "]";
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The title bar fills all 80 columns and wraps the cursor before its own line end, so
// the two empty lines after it show as three: the menu starts on row 5.
TEST_F(SysopMenuTest, FourteenSlopedLinesWithTheirBracketsInColumn24AndThePrompt) {
  // The fixture switches colour off, and the attribute checks below need it on.
  CallerInfo.AnsiEnabled = true;
  Keys("Q");
  SysopMenu();
  EXPECT_NE(Row(1).find(MenuTitle()), std::string::npos);
  for (int y = 2; y <= 4; ++y) EXPECT_EQ(Row(y), "") << y;
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(Row(5 + i), MenuLine(i)) << i;
    EXPECT_EQ(ScreenAttrAt(15 - i, 5 + i), 0x08) << "run of line " << i;
    EXPECT_EQ(ScreenAttrAt(24, 5 + i), 0x08);
    EXPECT_EQ(ScreenAttrAt(26, 5 + i), 0x0F) << "key of line " << i;
    EXPECT_EQ(ScreenAttrAt(34, 5 + i), 0x03) << "label of line " << i;
    EXPECT_EQ(ScreenAttrAt(58, 5 + i), 0x08);
  }
  EXPECT_EQ(Row(19), "");
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(Row(21), Dashes(23) + "[ Which ] : Quit to Main");
  EXPECT_EQ(ScreenAttrAt(26, 21), 0x0F);  // Which
  EXPECT_EQ(ScreenAttrAt(32, 21), 0x08);  // ]
  EXPECT_EQ(ScreenAttrAt(34, 21), 0x0F);  // :
  EXPECT_EQ(ScreenAttrAt(36, 21), 0x03);  // the echo
}

TEST_F(SysopMenuTest, QuestionMarkRedrawsAndKeysOffTheMenuAreIgnored) {
  // B and 1 are not on the menu and produce nothing. The question mark draws the menu a second
  // time, which accounts for the two titles, and the small q works like Q.
  Keys("b1?q");
  SysopMenu();
  std::string sent = TakeCaptured();
  EXPECT_EQ(Count(sent, MenuTitle()), 2u);
  EXPECT_TRUE(Sent(sent, "[ Which ] : Redraw Menu\r\n"));
  EXPECT_TRUE(Sent(sent, "[ Which ] : Quit to Main\r\n"));
  // Two keys are accepted, and elsewhere a single accepted key takes 250 ms. The check is a lower
  // bound, so a longer pause would pass.
  EXPECT_GE(ElapsedMs(), 500);
}

// Field is a pointer to member, so one loop can check the same setting in memory and on disk for
// each key. Where Typed is empty, Stored is the value the setting had beforehand.
struct TextCase {
  char Key;
  const char* Typed;
  std::string DoorSettings::*Field;
  const char* Stored;
  const char* CurrentLabel;
};

// NameCase lowers every later letter of a word and keeps the first as typed; an empty
// answer keeps the setting. The file, where another node's sysop has set the field
// meanwhile, gets the typed value, and keeps the other node's when nothing was typed.
TEST_F(SysopMenuTest, TextSettingsAreNameCasedAndWrittenAtOnce) {
  const TextCase cases[] = {
      {'C', "DSZ", &DoorSettings::DriverName, "Dsz", "Current DSZ/GSZ filename "},
      {'G', "sb -g", &DoorSettings::YModemGCmd, "sb -g", "Current YModem-G commandline is "},
      {'Y', "SB -G", &DoorSettings::YModemCmd, "Sb -g", "Current YModem commandline is "},
      {'Z', "SZ  -A B", &DoorSettings::ZModemCmd, "Sz  -a B", "Current ZModem commandline is "},
      {'X', "", &DoorSettings::XModemCmd, "sx", "Current XModem commandline is "},
      {'c', "", &DoorSettings::DriverName, "dsz", "Current DSZ/GSZ filename "},
  };
  for (const TextCase& c : cases) {
    EnsureSettings();
    std::string before = Records.Settings.*c.Field;
    // Memory and file are made to differ on purpose. The copy on disk gets "stale" in the field
    // under test while Records.Settings keeps its value, so the checks can tell whether the file
    // was written at all.
    DoorSettings stale = Records.Settings;
    stale.*c.Field = "stale";
    PutSettings(stale);
    Keys(std::string(1, c.Key) + c.Typed + "\rQ");
    SysopMenu();
    EXPECT_EQ(Records.Settings.*c.Field, c.Stored) << c.Key << " " << c.Typed;
    // For a typed answer both places hold the new value. For an empty one memory keeps its old
    // value and the file still says "stale", which shows that the menu did not write its own copy
    // over it.
    EXPECT_EQ(SettingsOnDisk().*c.Field, *c.Typed ? c.Stored : "stale") << c.Key << " " << c.Typed;
    std::string sent = TakeCaptured();
    // The warning about the port belongs to the four protocol command lines; the driver's file
    // name, under C in either case, goes without it.
    bool protocol = c.Key != 'C' && c.Key != 'c';
    EXPECT_TRUE(Sent(sent, "\r\n" + (c.CurrentLabel + (": " + before)) + "\r\n")) << c.Key;
    EXPECT_EQ(Sent(sent, "DO NOT enter port x, this is handled internally!!!\r\n"), protocol)
        << c.Key;
    // Makes the next round start from fresh settings. Without this the last row, which expects
    // "dsz", would meet the "Dsz" stored by the first.
    std::remove("data/Stats2.Dat");
  }
}

TEST_F(SysopMenuTest, TextSettingInputStopsAtFiftyCharacters) {
  // Calls the dialogue directly, so no Q is needed to leave a menu. The ten letters beyond the
  // limit are neither echoed nor stored, and as the input is all small letters, the name casing
  // has nothing to change.
  Keys(std::string(60, 'a') + "\r");
  EditTextSetting('Z');
  EXPECT_EQ(Records.Settings.ZModemCmd, std::string(50, 'a'));
  EXPECT_TRUE(
      Sent(TakeCaptured(), "Enter new ZModem commandline : " + std::string(50, 'a') + "\r\n"));
}

// A level below 0 is refused: the settings file would read as damaged afterwards.
TEST_F(SysopMenuTest, SysopLevelTakesTheLeadingNumberAndAnEmptyAnswerWritesNothing) {
  // "12a" gives 12, and "a" has no leading digits and gives 0, which is still written. "2500"
  // gives 250 because the input ends after three characters, and "$FF" is read as hexadecimal,
  // 255. The empty answer and "-5" leave both memory and file alone.
  const struct {
    const char* Typed;
    int16_t Stored;
    bool Written;
  } cases[] = {{"12a", 12, true}, {"a", 0, true},  {"", 5, false},
               {"2500", 250, true}, {"-5", 5, false}, {"$FF", 255, true}};
  for (const auto& c : cases) {
    Records.Settings.SysopSecLevel = 5;
    DoorSettings onDisk = Records.Settings;
    // Three distinct values separate the outcomes: 5 in memory means kept, 99 on disk means not
    // written, and anything else came from the answer.
    onDisk.SysopSecLevel = 99;
    PutSettings(onDisk);
    Keys(std::string("S") + c.Typed + "\rQ");
    SysopMenu();
    EXPECT_EQ(Records.Settings.SysopSecLevel, c.Stored) << c.Typed;
    EXPECT_EQ(SettingsOnDisk().SysopSecLevel, c.Written ? c.Stored : 99) << c.Typed;
    std::string sent = TakeCaptured();
    EXPECT_TRUE(Sent(sent, std::string(15, ' ') + "Current Sysop Security level is : 5\r\n" +
                               std::string(25, ' ') + "Enter new SecLevel : "));
    // For the empty answer this reads the string's terminating NUL, so no refusal is expected
    // there.
    EXPECT_EQ(Sent(sent, "Sorry, a security level can't be below 0!\r\n"), c.Typed[0] == '-')
        << c.Typed;
  }
}

TEST_F(SysopMenuTest, KillQuestionSetsThePendingDeletionAndNWithdrawsIt) {
  Keys("Y");
  AskKillLog();
  EXPECT_TRUE(Call.KillLogPending);
  // 250 ms for the key and 1500 ms during which the message stays on the screen.
  EXPECT_EQ(ElapsedMs(), 250 + 1500);
  std::string sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, std::string(30, ' ') + "You sure : Yes\r\n"
                         "The log will be deleted upon your logging off\r\n"));

  // The flag is still set from the direct call above, so N has something to withdraw here.
  Keys("KNQ");
  SysopMenu();
  EXPECT_FALSE(Call.KillLogPending);
  EXPECT_FALSE(Sent(TakeCaptured(), "The log will be deleted"));
  WriteTestFile("activity.log", "a call\r\n");
  Keys("KYQ");
  SysopMenu();
  EXPECT_TRUE(Call.KillLogPending);
  EXPECT_EQ(ReadTestFile("activity.log"), "a call\r\n") << "deleted only when the call ends";
}

TEST_F(SysopMenuTest, LogoffToggleFlipsAndIsWritten) {
  // The checks below assume the toggle starts on; with another start both flips would read the
  // wrong way round, so the test stops here instead.
  ASSERT_TRUE(Records.Settings.LogoffToggle);
  Keys("LQ");
  SysopMenu();
  EXPECT_FALSE(SettingsOnDisk().LogoffToggle);
  EXPECT_TRUE(Sent(TakeCaptured(), "Toggle Logoff\r\n\r\nLogoff status toggled OFF\r\n"));
  // The second flip begins from the state the first one left, and brings memory and file back to
  // on.
  Keys("LQ");
  SysopMenu();
  EXPECT_TRUE(Records.Settings.LogoffToggle);
  EXPECT_TRUE(SettingsOnDisk().LogoffToggle);
}

TEST_F(SysopMenuTest, ViewShowsTheLogWhateverTheCaseOfItsNameAndSaysWhenItIsMissing) {
  Keys("VQ");
  SysopMenu();
  EXPECT_TRUE(Sent(TakeCaptured(), "ACTIVITY.LOG not found!\r\n"));

  WriteTestFile("activity.log", "One call logged\r\n");
  Keys("V Q");
  SysopMenu();
  std::string sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, "One call logged"));
  EXPECT_FALSE(Sent(sent, "not found"));
  // Viewing leaves the log as it was; neither the view nor the menu adds a line to it.
  EXPECT_EQ(ReadTestFile("activity.log"), "One call logged\r\n");
}

}  // namespace
