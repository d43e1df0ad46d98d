// edit and remove over fixture catalogues: only what was asked changes, on the entry as
// its slot holds it; names no entry has, texts that do not fit, the file itself.
#include "files_tool/tool_fixture.h"
#include "util/file_helpers.h"

namespace {

// Runs the edit and remove commands over a freshly laid three-record catalogue and reads the
// records back afterwards. SetUp puts a freed slot first, so the entries in use are records 2 and
// 3, and a lookup that numbered only used slots would hit the wrong one. Edit and Remove clear
// both output streams before running their command, so the texts compared belong to that command
// alone. Refused edits are checked by exit code, message and an unchanged catalogue file.
class EntryTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Catalogue({{"OLD.ZIP", {"freed"}, 0, "", true},
               {"GAMES.ZIP", {"one", "two", "three"}, 10, "SECRET", false, true},
               {"notes.txt", {"notes"}, 0, ""}});
    File("GAMES.ZIP");
  }

  int Edit(EditOptions options) {
    ClearOutput();
    return EditCommand(options, Out, Err);
  }

  int Remove(RemoveOptions options) {
    ClearOutput();
    return RemoveCommand(options, Out, Err);
  }
};

TEST_F(EntryTest, EditChangesOnlyWhatIsGiven) {
  struct Case {
    EditOptions Options;
    int16_t Level;
    std::string Password;
    std::vector<std::string> Desc;
  } cases[] = {
      {{.Name = "games.zip", .Level = 50}, 50, "SECRET", {"one", "two", "three"}},
      {{.Name = "GAMES.ZIP", .Password = "new one"}, 10, "NEW ONE", {"one", "two", "three"}},
      {{.Name = "GAMES.ZIP", .NoPassword = true}, 10, "", {"one", "two", "three"}},
      {{.Name = "GAMES.ZIP", .Desc = {"Caf\xc3\xa9", std::string(45, 'x')}},
       10, "SECRET", {"Caf\x82", std::string(45, 'x'), ""}},
  };
  for (const Case& c : cases) {
    // Lays the catalogue anew for each case; otherwise level 50 from the first case would still
    // stand in the second, which expects 10.
    SetUp();
    EXPECT_EQ(Edit(c.Options), ExitDone) << Err.str();
    EXPECT_EQ(Out.str(), "edited GAMES.ZIP\n");
    FileEntry games = Record(2);
    EXPECT_EQ(games.SecLevel, c.Level);
    EXPECT_EQ(games.Password, c.Password);
    // A given description replaces the old one as a whole: two new lines leave the third line
    // empty instead of keeping "three".
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(games.Desc[k], c.Desc[k]) << k;
    EXPECT_EQ(games.FileName, "GAMES.ZIP");
    EXPECT_TRUE(games.Marked) << "a caller's mark stays";
    EXPECT_FALSE(games.Deleted);
  }
}

TEST_F(EntryTest, EditRefusesANameNoEntryHasAndTextsThatDoNotFit) {
  struct Case {
    EditOptions Options;
    std::string Said;
  } cases[] = {
      {{.Name = "OLD.ZIP", .Level = 1}, "OLD.ZIP: no such entry in the catalogue"},
      {{.Name = "NONE.ZIP", .Level = 1}, "NONE.ZIP: no such entry in the catalogue"},
      {{.Name = "GAMES.ZIP", .Password = "elevenchars"}, "longer than 10 characters"},
      {{.Name = "GAMES.ZIP", .Desc = {std::string(46, 'x')}}, "longer than 45 characters"},
      {{.Name = "GAMES.ZIP", .Desc = {"esc \x1b[2J"}}, "no control characters"},
      {{.Name = "GAMES.ZIP", .Desc = std::vector<std::string>(11, "line")}, "at most 10 lines"},
  };
  std::string before = ReadTestFile("data/Stats.Dat");
  for (const Case& c : cases) {
    // The texts that are too long sit just past their limits: 11 characters against 10, 46 against
    // 45, 11 lines against 10.
    EXPECT_EQ(Edit(c.Options), ExitUsage) << c.Said;
    EXPECT_NE(Err.str().find(c.Said), std::string::npos) << Err.str();
    EXPECT_EQ(ReadTestFile("data/Stats.Dat"), before) << c.Said;
  }
}

TEST_F(EntryTest, RemoveFreesTheSlotAndDeletesTheFileOnlyWhenAsked) {
  EXPECT_EQ(Remove({.Name = "games.zip"}), ExitDone);
  EXPECT_EQ(Out.str(), "removed GAMES.ZIP\n");
  EXPECT_TRUE(Record(2).Deleted);
  EXPECT_EQ(Record(2).FileName, "GAMES.ZIP") << "a freed slot keeps its fields";
  // The count takes in freed slots, so it stays at 3 after the removal.
  EXPECT_EQ(Records(), 3);
  EXPECT_TRUE(FileExists("files\\GAMES.ZIP"));

  File("notes.txt");
  EXPECT_EQ(Remove({.Name = "NOTES.TXT", .DeleteFile = true}), ExitDone);
  EXPECT_EQ(Out.str(), "removed notes.txt\ndeleted files/notes.txt\n");
  EXPECT_FALSE(FileExists("files\\notes.txt"));

  // The freed slot still holds this name, so the lookup has to skip deleted records to refuse it.
  EXPECT_EQ(Remove({.Name = "GAMES.ZIP"}), ExitUsage);
  EXPECT_EQ(Err.str(), "quarrybox-files: GAMES.ZIP: no such entry in the catalogue\n");
}

TEST_F(EntryTest, RemoveKeepsAFileAnotherEntryNames) {
  // The two names differ only in case, so both stand for the one file that SetUp stored; removing
  // the first must leave it for the second.
  Catalogue({{"GAMES.ZIP", {"first"}}, {"games.zip", {"second"}}});
  EXPECT_EQ(Remove({.Name = "GAMES.ZIP", .DeleteFile = true}), ExitDone);
  EXPECT_TRUE(Record(1).Deleted);
  EXPECT_FALSE(Record(2).Deleted);
  EXPECT_TRUE(FileExists("files\\GAMES.ZIP"));
  EXPECT_NE(Err.str().find("files/GAMES.ZIP: kept, another entry names it"), std::string::npos);
}

}  // namespace
