// The add dialogue on fixture catalogues: the slot an entry takes, the checks on its
// name, the description from FILE_ID.DIZ or from the keyboard, the review.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "sysop/add_entries.h"
#include "sysop/sysop_fixture.h"

namespace {

using AddEntriesTest = SysopTest;

// Keys for one entry of a file present in files\: name, level, password, the typed
// description lines (ended by an empty one unless there are ten), the review answer.
std::string EntryKeys(const std::string& name, const std::string& level,
                      const std::string& password, const std::vector<std::string>& lines,
                      char review = 'Y') {
  // The level and the password each take an Enter even when empty. The review is answered by a
  // single key without one.
  std::string keys = name + "\r" + level + "\r" + password + "\r";
  for (const std::string& line : lines) keys += line + "\r";
  // After a tenth line the dialogue goes on to the review by itself. A further Enter would then be
  // read as the answer there.
  if (lines.size() < 10) keys += "\r";
  return keys + review;
}

TestEntry Named(const std::string& name) {
  TestEntry entry;
  entry.Name = name;
  return entry;
}

// The whole file as bytes, so that comparing before and after shows any write at all, not just a
// changed entry.
std::string CatalogueBytes() { return ReadTestFile("data/Stats.Dat"); }

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST_F(AddEntriesTest, FreshCatalogueTakesItsFreeSlotFirstThenAppends) {
  AddFile("ONE.GIF", 10);
  AddFile("TWO.GIF", 20);
  std::string home = CurrentDirectory();
  // The names are typed in small letters and stored in capitals, like the password. The last Enter
  // is an empty file name, which ends the dialogue.
  Keys(EntryKeys("one.gif", "5", "secret", {"First line", "Second line"}) +
       EntryKeys("two.gif", "", "", {}) + "\r");
  AddEntries();
  // The data files are named relative to the current directory, so the dialogue has to leave it as
  // it was.
  EXPECT_EQ(CurrentDirectory(), home);
  CountFileEntries();
  // Two entries and not three: the first one used the free slot of the fresh catalogue, and only
  // the second made the file longer.
  ASSERT_EQ(Records.FileCount, 2);
  // Entry counts from 1 while RecordNo counts from 0, so Entry(1) is record 0.
  FileEntry one = Entry(1), two = Entry(2);
  EXPECT_EQ(one.RecordNo, 0);
  EXPECT_EQ(one.FileName, "ONE.GIF");
  EXPECT_EQ(one.SecLevel, 5);
  EXPECT_EQ(one.Password, "SECRET");
  EXPECT_EQ(one.Desc[0], "First line");
  EXPECT_EQ(one.Desc[1], "Second line");
  for (int k = 2; k < 10; ++k) EXPECT_EQ(one.Desc[k], "") << k;
  EXPECT_FALSE(one.Deleted);
  EXPECT_EQ(one.Reserved477, 1);
  EXPECT_EQ(two.RecordNo, 1);
  EXPECT_EQ(two.FileName, "TWO.GIF");
  EXPECT_EQ(two.SecLevel, 0) << "an empty level lets every caller see it";
  EXPECT_EQ(two.Password, "");
  EXPECT_EQ(two.Desc[0], "");
}

TEST_F(AddEntriesTest, TakesTheFirstFreeSlotWithNoMarkOnIt) {
  TestEntry firstFree = FreeSlot("OLD1.ZIP");
  firstFree.Marked = true;
  firstFree.Desc = {"old words", "more old words"};
  // Slots 2 and 4 are free. The new entry must take slot 2, leaving the count at 4 and slot 4
  // untouched. The mark and the two description lines show whether anything of the old entry
  // survives.
  WriteCatalogue({Named("A.ZIP"), firstFree, Named("C.ZIP"), FreeSlot("OLD2.ZIP")});
  AddFile("NEW.GIF", 1);
  Keys(EntryKeys("new.gif", "3", "", {"new words"}) + "\r");
  AddEntries();
  CountFileEntries();
  EXPECT_EQ(Records.FileCount, 4);
  FileEntry added = Entry(2);
  EXPECT_EQ(added.RecordNo, 1);
  EXPECT_EQ(added.FileName, "NEW.GIF");
  EXPECT_EQ(added.Desc[0], "new words");
  EXPECT_EQ(added.Desc[1], "") << "the old description is emptied";
  EXPECT_FALSE(added.Marked) << "no caller has marked a file that was not there";
  EXPECT_TRUE(Entry(4).Deleted);
  EXPECT_EQ(Entry(4).FileName, "OLD2.ZIP");
}

TEST_F(AddEntriesTest, ANameInUseIsRefusedWithoutRegardToCaseButAFreedNameIsNot) {
  WriteCatalogue({Named("GAME.ZIP"), FreeSlot("FREED.GIF"), Named("OTHER.ZIP")});
  AddFile("GAME.ZIP", 1);
  AddFile("FREED.GIF", 1);
  std::string before = CatalogueBytes();
  // The refused name is followed by the question for a name again, which the second Enter answers
  // with nothing.
  Keys("gAmE.zip\r\r");
  AddEntries();
  EXPECT_EQ(CatalogueBytes(), before);
  EXPECT_TRUE(Sent(TakeCaptured(), "\r\nThat file is already in the database!\r\n"));
  // The message is held for 1500 ms, and no other wait has passed in this test so far.
  EXPECT_EQ(ElapsedMs(), 1500);

  // The name stands only in a freed slot and so is not in use. That slot is the first free one and
  // gets the entry.
  Keys(EntryKeys("freed.gif", "", "", {}) + "\r");
  AddEntries();
  EXPECT_FALSE(Entry(2).Deleted);
  EXPECT_EQ(Entry(2).FileName, "FREED.GIF");
}

// Nothing is asked further for a name that would reach outside "files", name several
// files or break the driver's command line, even where a file of that name is there.
TEST_F(AddEntriesTest, ANameThatIsNoPlainFileNameIsRefused) {
  AddFile("A B.TXT", 1);
  // This file lies beside "files", so "..\DOOR.SYS" leads to something that exists. The refusal
  // must come from the form of the name, not from a missing file.
  WriteTestFile("DOOR.SYS", "the caller's data");
  std::string before = CatalogueBytes();
  for (const char* name : {"*.*", "?.ZIP", "..\\DOOR.SYS", "A B.TXT", ".", "..", "C:DOOR.SYS",
                           "files/A", "A>B"}) {
    Keys(std::string(name) + "\r\r");
    // The clock runs on from one name to the next, so each wait is measured from its own start.
    int64_t started = ElapsedMs();
    AddEntries();
    EXPECT_EQ(CatalogueBytes(), before) << name;
    // The message has to follow directly on the echoed name, which shows that no other question
    // came between.
    EXPECT_TRUE(Sent(TakeCaptured(), std::string(": ") + name +
                                         "\r\n\r\nInvalid filename: no paths, wildcards or "
                                         "blanks!\r\n"))
        << name;
    EXPECT_EQ(ElapsedMs() - started, 1500) << name;
  }
}

TEST_F(AddEntriesTest, AMissingFileNeedsTheSysopsYes) {
  std::string before = CatalogueBytes();
  // N is taken as a single key. The Enter after it answers the next question for a file name and
  // ends the dialogue.
  Keys("ghost.gif\rN\r");
  AddEntries();
  EXPECT_EQ(CatalogueBytes(), before);
  EXPECT_TRUE(Sent(TakeCaptured(), "\r\nGHOST.GIF does not exist in directory FILES...\r\n"
                                   "add to database anyway [Y/N] : No\r\n"));

  // EntryKeys starts with the Enter that closes the name, but the name and the Y have been typed
  // already. substr(1) drops that Enter and leaves those for level, password and description, then
  // the review's Y.
  Keys("ghost.gif\rY" + EntryKeys("", "", "", {}).substr(1) + "\r");
  AddEntries();
  EXPECT_EQ(Entry(1).FileName, "GHOST.GIF");
  EXPECT_FALSE(Entry(1).Deleted);
}

TEST_F(AddEntriesTest, NoAtTheReviewWritesNothing) {
  AddFile("PIC.GIF", 1);
  std::string before = CatalogueBytes();
  Keys(EntryKeys("pic.gif", "1", "pw", {"words"}, 'N') + "\r");
  AddEntries();
  EXPECT_EQ(CatalogueBytes(), before);
  std::string sent = TakeCaptured();
  // The review shows the name and the password in capitals, as they would be stored, and lists
  // empty description lines too.
  EXPECT_TRUE(Sent(sent, "Filename : PIC.GIF\r\nDesc1    : words\r\nDesc2    : \r\n"));
  EXPECT_TRUE(Sent(sent, "Desc10   : \r\nSecLevel : 1\r\nPassword : PW\r\n\r\n"
                         "Is this ok [Y/N] : No"));
}

TEST_F(AddEntriesTest, TypedLinesStopAtFortyAndTenAndAnEmptyFirstLineLeavesNone) {
  AddFile("A.GIF", 1);
  AddFile("B.GIF", 1);
  std::vector<std::string> ten;
  for (int k = 1; k <= 10; ++k) ten.push_back("line " + std::to_string(k));
  ten[0] = std::string(44, 'x');
  Keys(EntryKeys("a.gif", "", "", ten) + EntryKeys("b.gif", "", "", {}) + "\r");
  AddEntries();
  FileEntry a = Entry(1);
  EXPECT_EQ(a.Desc[0], std::string(40, 'x'));
  EXPECT_EQ(a.Desc[9], "line 10");
  for (const std::string& line : Entry(2).Desc) EXPECT_EQ(line, "");
  std::string sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, "Enter Description line [1/10], 45 chars. max. \r\n: "));
  EXPECT_TRUE(Sent(sent, "Enter Description line [10/10], 45 chars. max. \r\n: line 10\r\n"));
  // The question for an eleventh line must not appear, as the keys hold no empty line after the
  // tenth.
  EXPECT_FALSE(Sent(sent, "[11/10]"));
}

// No archiver is on the test program's path, so the FILE_ID.DIZ read is one lying in
// files\, as a failed or missing archiver would leave it.
TEST_F(AddEntriesTest, FileIdDizGivesTenLinesCutAt45AndIsErased) {
  // CR LF, LF alone and CR alone each end a line, lines after the tenth are dropped, and 0x1A ends
  // the text as in DOS. The literal is split after \x1A because the "a" of "after" would be read
  // as another hexadecimal digit.
  const struct {
    const char* Diz;
    std::vector<std::string> Desc;
  } cases[] = {
      {"one\r\ntwo\r\nthree\r\n", {"one", "two", "three", "", "", "", "", "", "", ""}},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"a\nb\rc\x1A" "after the end of the text",
       {"a", "b", "c", "", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    // An emptied catalogue puts the entry of each pass into slot 1.
    WriteCatalogue({});
    WriteTestFile("files/FILE_ID.DIZ", c.Diz);
    AddFile("PACK.ZIP", 1);
    // The three Enters close the name, the level and the password, and Y answers the review. No
    // description is typed, because the file supplies it.
    Keys("pack.zip\r\r\rY\r");
    AddEntries();
    FileEntry entry = Entry(1);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(entry.Desc[k], c.Desc[k]) << c.Diz << " line " << k;
    EXPECT_FALSE(FileExists("files\\FILE_ID.DIZ"));
    std::string sent = TakeCaptured();
    // This is the runner's message for an archiver that is not on PATH. The dialogue carries on
    // after it and still looks for the file.
    EXPECT_TRUE(Sent(sent, "Searching for FILE_ID.DIZ...Program file not found\r\n"));
    EXPECT_TRUE(Sent(sent, "Found!\r\n"));
  }

  WriteCatalogue({});
  // The name is now in small letters on disk, so finding and erasing it must not depend on the
  // case. Of the 60 characters 45 are kept.
  WriteTestFile("files/file_id.diz", std::string(60, 'd') + "\r\n");
  Keys("pack.zip\r\r\rY\r");
  AddEntries();
  EXPECT_EQ(Entry(1).Desc[0], std::string(45, 'd'));
  EXPECT_FALSE(FileExists("files\\FILE_ID.DIZ"));
}

// Neither a FILE_ID.DIZ that is a directory nor a read-only one ends the dialogue: the
// first gives no description, the second gives its lines and stays.
TEST_F(AddEntriesTest, AnOddFileIdDizIsNoFailure) {
  AddFile("PACK.ZIP", 1);
  mkdir("files/FILE_ID.DIZ", 0755);
  // The keys include a typed line, since the dialogue turns to the keyboard when the file gives no
  // description.
  Keys(EntryKeys("pack.zip", "", "", {"typed"}) + "\r");
  AddEntries();
  EXPECT_EQ(Entry(1).Desc[0], "typed");
  EXPECT_TRUE(Sent(TakeCaptured(), "NOT found!\r\n"));

  // The directory has to go before a file of the same name can be written.
  rmdir("files/FILE_ID.DIZ");
  WriteCatalogue({});
  WriteTestFile("files/FILE_ID.DIZ", "locked\r\n");
  // The host would let a read-only file be deleted, as that depends on the mode of its directory.
  // The file stays only because the door's own erasing respects the mode.
  chmod("files/FILE_ID.DIZ", 0444);
  Keys("pack.zip\r\r\rY\r");
  AddEntries();
  EXPECT_EQ(Entry(1).Desc[0], "locked");
  EXPECT_TRUE(FileExists("files\\FILE_ID.DIZ"));
}

TEST_F(AddEntriesTest, AnExtensionWithoutArchiverRunsNothingAndLeavesADizAlone) {
  AddFile("PIC.GIF", 1);
  // No archiver goes with .GIF, so this file cannot have come out of PIC.GIF. It must be neither
  // read nor erased.
  WriteTestFile("files/FILE_ID.DIZ", "not this one\r\n");
  Keys(EntryKeys("pic.gif", "", "", {"typed"}) + "\r");
  AddEntries();
  EXPECT_EQ(Entry(1).Desc[0], "typed");
  EXPECT_TRUE(FileExists("files\\FILE_ID.DIZ"));
  std::string sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, "Searching for FILE_ID.DIZ...NOT found!\r\n"));
  // Any runner failure for a program file would begin with these words, so their absence shows
  // that no archiver was tried.
  EXPECT_FALSE(Sent(sent, "Program file"));
}

TEST(FileIdDizCommandTest, ArchiverAndCommandTailByExtension) {
  // Extensions match in any letter case and by their beginning, so ZIPPED counts as ZIP. They
  // start at the first dot: TWO.DOTS.ZIP has DOTS.ZIP and gets no archiver. The name goes into the
  // tail as typed.
  const struct {
    const char* Name;
    const char* Program;  // nullptr: none
    const char* Tail;
  } cases[] = {
      {"GAMES.ZIP", "pkunzip", " -e GAMES.ZIP FILE_ID.DIZ .\\"},
      {"TOOLS.ARJ", "arj", " e TOOLS.ARJ FILE_ID.DIZ .\\"},
      {"NEWS.SDN", "arj", " e NEWS.SDN FILE_ID.DIZ .\\"},
      {"a.lha", "lha", " e a.lha FILE_ID.DIZ .\\"},
      {"B.LZH", "lha", " e B.LZH FILE_ID.DIZ .\\"},
      {"C.Lhz", "lha", " e C.Lhz FILE_ID.DIZ .\\"},
      {"LONG.ZIPPED", "pkunzip", " -e LONG.ZIPPED FILE_ID.DIZ .\\"},
      {"PIC.GIF", nullptr, ""},
      {"README", nullptr, ""},
      {"TWO.DOTS.ZIP", nullptr, ""},
  };
  for (const auto& c : cases) {
    std::string program, tail;
    EXPECT_EQ(FileIdDizCommand(c.Name, program, tail), c.Program != nullptr) << c.Name;
    // Without an archiver only the false result counts, and what program and tail then hold is not
    // checked.
    if (!c.Program) continue;
    EXPECT_EQ(program, c.Program) << c.Name;
    EXPECT_EQ(tail, c.Tail) << c.Name;
  }
}

}  // namespace
