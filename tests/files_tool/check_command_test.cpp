// check over fixture data files: each fault it finds, what --fix mends and what it
// leaves, and a clean door directory passing.
#include <fstream>

#include "catalogue/record_layout.h"
#include "files_tool/tool_fixture.h"

namespace {

// Runs the check command over data files that hold known faults and compares its whole report, so
// the order and wording of the lines are pinned too. The fixture writes a sound catalogue;
// StoredMarks and PokeRecord then write bytes straight into the data files. With fixing on, tests
// also read the records back and check again, to see what was mended and what was left alone.
class CheckTest : public ToolTest {
 protected:
  int Check(bool fix = false) {
    ClearOutput();
    return CheckCommand({.Fix = fix}, Out);
  }

  // The marks file as a call leaves it: these names at positions 0, 1, 2...
  static void StoredMarks(const std::vector<std::string>& names) {
    std::ofstream file("data/Stats3.Dat", std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < names.size(); ++i) {
      MarkEntry mark;
      mark.RecordNo = static_cast<int32_t>(i);
      mark.FileName = names[i];
      mark.Deleted = false;
      MarkEntryBytes bytes = EncodeMarkEntry(mark);
      file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }

  // A byte of record n (from 1) as another program left it.
  static void PokeRecord(int n, int offset, uint8_t value) {
    // Opened for reading as well as writing, because output alone would empty the file. Record 7
    // at offset 17 is the byte at 6 * FileEntrySize + 17.
    std::fstream file("data/Stats.Dat", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp((n - 1) * FileEntrySize + offset);
    file.put(static_cast<char>(value));
  }
};

// The freed slot OLD.ZIP has no file on disk, and that is no fault.
TEST_F(CheckTest, ACleanDoorDirectoryPasses) {
  Catalogue({{"GAMES.ZIP", {"games"}}, {"OLD.ZIP", {}, 0, "", true}});
  File("GAMES.ZIP");
  StoredMarks({"GAMES.ZIP"});
  EXPECT_EQ(Check(), ExitDone);
  EXPECT_EQ(Out.str(), "check: 0 faults\n");
}

TEST_F(CheckTest, FindsEachFaultAndFixesOnlyWhatIsSafe) {
  // Record 5 equals record 1 in every field given here, while record 4 shares only the name, in
  // another case, and has its own description. That difference decides which duplicate may be
  // freed.
  Catalogue({{"GAMES.ZIP", {"games"}, 5, "PW"},
             {"OFFLINE.ZIP", {"gone"}},
             {"..\\DOOR.SYS", {"outside"}},
             {"games.zip", {"other words"}},
             {"GAMES.ZIP", {"games"}, 5, "PW"},
             {"FREED.ZIP", {}, 0, "", true, true},
             {"LONGLEN.ZIP", {"x"}}});
  File("GAMES.ZIP");
  File("LONGLEN.ZIP");
  PokeRecord(7, 17, 200);  // a description length byte past its field
  StoredMarks({"GAMES.ZIP", "VANISHED.ZIP"});
  { std::ofstream("data/Stats.Dat", std::ios::app) << "cut"; }
  WriteTestFile("data/Stats2.Dat", std::string(DoorSettingsSize, '\xFF'));
  // {fix} stands at the end of the four faults that can be mended. The same text serves both runs:
  // with() drops the marker for the plain check and turns it into " (fixed)" for the other.
  const std::string faults =
      "unreadable: data/Stats.Dat: 3 bytes after the last whole record\n"
      "unreadable: LONGLEN.ZIP (record 7): its bytes read otherwise than they stand{fix}\n"
      "unreadable: data/Stats2.Dat: no settings the door can use; it runs with its defaults "
      "(set them in the sysop menu)\n"
      "offline: OFFLINE.ZIP (record 2): files/OFFLINE.ZIP is missing or cannot be read\n"
      "refused name: ..\\DOOR.SYS (record 3): a name the door never offers\n"
      "duplicate: games.zip (record 4): the name of record 1\n"
      "duplicate: GAMES.ZIP (record 5): the name of record 1{fix}\n"
      "gone mark: FREED.ZIP (record 6): a freed slot marked for download{fix}\n"
      "gone mark: data/Stats3.Dat record 2: VANISHED.ZIP is no entry in the catalogue{fix}\n";
  auto with = [&](const std::string& fix) {
    std::string text = faults;
    for (size_t at; (at = text.find("{fix}")) != std::string::npos;) text.replace(at, 5, fix);
    return text;
  };
  EXPECT_EQ(Check(), ExitFaults);
  EXPECT_EQ(Out.str(), with("") + "check: 9 faults\n");

  // The same nine faults must come up again, which also shows that the plain check before it
  // changed nothing. Five of them remain after fixing, so the exit code is still ExitFaults.
  EXPECT_EQ(Check(true), ExitFaults);
  EXPECT_EQ(Out.str(), with(" (fixed)") + "check: 9 faults, 4 fixed\n");
  EXPECT_TRUE(Record(5).Deleted) << "the copy that said the same as record 1";
  EXPECT_FALSE(Record(4).Deleted) << "a duplicate with words of its own stays";
  EXPECT_FALSE(Record(6).Marked);
  // The length byte said 200, and the rewritten record holds a description cut to 45.
  EXPECT_EQ(Record(7).Desc[0].size(), 45u) << "rewritten as the door reads it";

  // Nine less the four mended: what is left needs a decision from the sysop, such as a missing
  // file or a duplicate with other words.
  EXPECT_EQ(Check(), ExitFaults);
  EXPECT_EQ(Out.str(),
            "unreadable: data/Stats.Dat: 3 bytes after the last whole record\n"
            "unreadable: data/Stats2.Dat: no settings the door can use; it runs with its "
            "defaults (set them in the sysop menu)\n"
            "offline: OFFLINE.ZIP (record 2): files/OFFLINE.ZIP is missing or cannot be read\n"
            "refused name: ..\\DOOR.SYS (record 3): a name the door never offers\n"
            "duplicate: games.zip (record 4): the name of record 1\n"
            "check: 5 faults\n");
}

TEST_F(CheckTest, FixingEverythingThatIsWrongEndsWithExitZero) {
  Catalogue({{"A.ZIP", {"a"}}, {"A.ZIP", {"a"}}});
  File("A.ZIP");
  // The exit code goes by what is left, not by what was found: one fault, one fixed, none
  // remaining.
  EXPECT_EQ(Check(true), ExitDone);
  EXPECT_EQ(Out.str(), "duplicate: A.ZIP (record 2): the name of record 1 (fixed)\n"
                       "check: 1 fault, 1 fixed\n");
  EXPECT_EQ(Check(), ExitDone);
}

}  // namespace
