// add and import over fixture door directories: the entries as the door's add dialogue
// makes them, the names and files it refuses, the copy into files\, the summary.
#include <filesystem>

#include "files_tool/tool_fixture.h"
#include "util/file_helpers.h"

namespace {

namespace fs = std::filesystem;

// Runs add and import in the test's own process over a small door directory that each test lays
// out. A test writes a catalogue and some files, calls Add or Import, then checks the exit code,
// the text in Out and Err, and the records read back from disk. Both helpers clear the output
// first, so Out and Err hold the last run alone. Records are asked for by position from 1, while
// the RecordNo stored in them counts from 0.
class AddTest : public ToolTest {
 protected:
  // Options come by value, so a test can pass the same object again; whatever Files held is
  // replaced by the list given here.
  int Add(std::vector<std::string> files, AddOptions options = {}) {
    ClearOutput();
    options.Files = std::move(files);
    return AddCommand(options, Out, Err);
  }

  int Import(ImportOptions options = {}) {
    ClearOutput();
    return ImportCommand(options, Out, Err);
  }
};

// OLD.ZIP is a freed slot at position 2 that still carries a mark. The first new file takes that
// slot and the second, with no free slot left, becomes record 3.
TEST_F(AddTest, AddsByNameIntoFreeSlotsThenAppendsAsTheDoorDoes) {
  Catalogue({{"KEEP.ZIP", {"kept"}}, {"OLD.ZIP", {"old words"}, 0, "", true, true}});
  File("one.gif");
  File("TWO.TXT");
  File("FILE_ID.DIZ", "Lying in files\r\nsecond\r\n");
  AddOptions options;
  options.Entry = {.Level = 25, .Password = "secret"};
  // One file is given by bare name and one with its directory: both mean the file in files/, and
  // both are stored in capitals without the path.
  EXPECT_EQ(Add({"one.gif", "files/TWO.TXT"}, options), ExitDone) << Err.str();
  EXPECT_EQ(Out.str(), "added ONE.GIF (no FILE_ID.DIZ)\nadded TWO.TXT (no FILE_ID.DIZ)\n");
  ASSERT_EQ(Records(), 3);
  FileEntry one = Record(2), two = Record(3);
  EXPECT_EQ(one.FileName, "ONE.GIF");
  EXPECT_EQ(one.RecordNo, 1);
  EXPECT_FALSE(one.Deleted);
  EXPECT_FALSE(one.Marked) << "nobody marked a file that was not there";
  EXPECT_EQ(one.SecLevel, 25);
  EXPECT_EQ(one.Password, "SECRET");
  EXPECT_EQ(one.Desc[0], "") << "no archiver for .GIF: the description stays empty";
  EXPECT_EQ(two.FileName, "TWO.TXT");
  EXPECT_EQ(two.RecordNo, 2);
}

// The archive's own FILE_ID.DIZ is read by the door's extraction (the end-to-end tests run
// the archivers); one lying in files\ already is none of the archive's, and the door
// would take it all the same.
TEST_F(AddTest, TakesNoFileIdDizThatLayThereBefore) {
  Catalogue({});
  File("GAMES.ZIP");
  File("PICTURE.GIF");
  File("FILE_ID.DIZ", "a leftover\r\n");
  // GAMES.ZIP is held back, since after its extraction the leftover could not be told from its own
  // description. PICTURE.GIF needs no extraction and goes in, but the exit code still reports the
  // file that failed.
  EXPECT_EQ(Add({"GAMES.ZIP", "PICTURE.GIF"}), ExitFileError);
  EXPECT_EQ(Out.str(), "added PICTURE.GIF (no FILE_ID.DIZ)\n") << "no archiver, no extraction";
  EXPECT_EQ(Records(), 1);
  EXPECT_EQ(ReadTestFile("files/FILE_ID.DIZ"), "a leftover\r\n");
}

TEST_F(AddTest, RefusesWhatTheDoorRefusesAndAddsTheRest) {
  Catalogue({{"HAVE.ZIP", {"here"}}});
  fs::create_directories("elsewhere");
  WriteTestFile("elsewhere/OUT.ZIP", "x");
  // have.zip differs from the catalogued HAVE.ZIP only in case, which must not make it a new file.
  for (const char* name : {"have.zip", "NEW.ZIP", "bad name.zip", "thirteen.char", ".hidden",
                           "caf\xc3\xa9.zip"})
    File(name);
  struct Case {
    std::string Given;
    int Exit;
    std::string Said;
  } cases[] = {
      {"have.zip", ExitUsage, "HAVE.ZIP: already in the catalogue"},
      {"bad name.zip", ExitUsage, "bad name.zip: not a name the door offers"},
      {"thirteen.char", ExitUsage, "thirteen.char: not a name the door offers"},
      {".hidden", ExitUsage, ".hidden: not a name the door offers"},
      {"caf\xc3\xa9.zip", ExitUsage, "caf\xc3\xa9.zip: not a name the door offers"},
      {"elsewhere/OUT.ZIP", ExitUsage, "elsewhere/OUT.ZIP: not in files/ (give --copy"},
      {"MISSING.ZIP", ExitFileError, "files/MISSING.ZIP: no such file"},
      {"elsewhere/NONE.ZIP", ExitFileError, "elsewhere/NONE.ZIP: No such file"},
  };
  for (const Case& c : cases) {
    // Each bad name goes in front of a good one, so a run that stopped at the first refusal would
    // leave NEW.ZIP out and fail the count of 2.
    EXPECT_EQ(Add({c.Given, "NEW.ZIP"}), c.Exit) << c.Given;
    EXPECT_NE(Err.str().find("quarrybox-files: " + c.Said), std::string::npos)
        << c.Given << ": " << Err.str();
    ASSERT_EQ(Records(), 2) << c.Given;
    EXPECT_EQ(Record(2).FileName, "NEW.ZIP");
    // Back to one record, or NEW.ZIP would be refused as already catalogued in the next case.
    Catalogue({{"HAVE.ZIP", {"here"}}});
  }
}

TEST_F(AddTest, RefusesATextThatDoesNotFitAndWritesNothing) {
  Catalogue({});
  File("A.ZIP");
  // Eleven characters, a control character, and a euro sign as three UTF-8 bytes.
  for (const char* password : {"elevenchars", "tab\there", "\xe2\x82\xac"}) {
    AddOptions options;
    options.Entry.Password = password;
    EXPECT_EQ(Add({"A.ZIP"}, options), ExitUsage) << password;
    EXPECT_NE(Err.str().find("password"), std::string::npos) << Err.str();
    EXPECT_FALSE(Record(1).FileName == "A.ZIP");
  }
}

TEST_F(AddTest, CopiesFromElsewhereWithoutReplacingAFileOfThatName) {
  Catalogue({});
  fs::create_directories("upload");
  WriteTestFile("upload/Fresh.Zip", "fresh bytes");
  WriteTestFile("upload/TAKEN.ZIP", "would replace");
  // The clash is with TAKEN.ZIP in another case. On a file system that tells case apart the copy
  // would succeed and leave two files for one catalogue name.
  File("taken.zip", "the one there");
  AddOptions options;
  options.Copy = true;
  EXPECT_EQ(Add({"upload/Fresh.Zip", "upload/TAKEN.ZIP"}, options), ExitUsage);
  EXPECT_EQ(Out.str(), "added FRESH.ZIP (no FILE_ID.DIZ)\n");
  EXPECT_NE(Err.str().find("files/TAKEN.ZIP: already there"), std::string::npos) << Err.str();
  // The copy keeps the spelling of its source on disk; only the catalogue name is in capitals.
  EXPECT_EQ(ReadTestFile("files/Fresh.Zip"), "fresh bytes");
  EXPECT_EQ(ReadTestFile("files/taken.zip"), "the one there");
  EXPECT_EQ(Records(), 1);
  std::vector<std::string> inFiles;
  for (const auto& entry : fs::directory_iterator("files"))
    inFiles.push_back(entry.path().filename().string());
  // Fresh.Zip and taken.zip; a third name would be the remains of an unfinished copy.
  EXPECT_EQ(inFiles.size(), 2u) << "no part copy left behind";
}

TEST_F(AddTest, ImportAddsEachNewFileOnceAndSaysWhatItDid) {
  Catalogue({{"HAVE.ZIP", {"here"}}, {"FREED.ZIP", {}, 0, "", true}});
  for (const char* name : {"have.zip", "b.txt", "A.TXT", "a.txt", "FREED.ZIP", "bad name",
                           ".dotfile", "FILE_ID.DIZ"})
    File(name);
  fs::create_directories("files/node1");
  ImportOptions options;
  options.Entry.Level = 5;
  EXPECT_EQ(Import(options), ExitDone);
  // Added are A.TXT and B.TXT. Already catalogued are have.zip and whichever of A.TXT and a.txt
  // comes second. Refused are "bad name" and FREED.ZIP. The dot file, FILE_ID.DIZ itself and the
  // node1 directory are in none of the counts, and refusals leave the exit code at ExitDone.
  EXPECT_EQ(Out.str(),
            "import: 2 added (0 with FILE_ID.DIZ), 2 already catalogued, 2 refused\n");
  EXPECT_NE(Err.str().find("files/bad name: not a name the door offers"), std::string::npos);
  EXPECT_NE(Err.str().find("files/FILE_ID.DIZ is there already and would be taken for "
                           "FREED.ZIP's description"),
            std::string::npos)
      << Err.str();
  std::vector<std::string> names;
  for (int32_t r = 1; r <= Records(); ++r)
    if (!Record(r).Deleted) names.push_back(Record(r).FileName);
  // A.TXT took the slot FREED.ZIP had left and B.TXT was appended, so record 2 below is A.TXT.
  EXPECT_EQ(names, (std::vector<std::string>{"HAVE.ZIP", "A.TXT", "B.TXT"}));
  EXPECT_EQ(Record(2).SecLevel, 5);
  EXPECT_TRUE(FileExists("files\\FILE_ID.DIZ")) << "the leftover is the sysop's to look at";
  std::remove("files/FILE_ID.DIZ");
  // With the leftover gone FREED.ZIP can go in. The four already catalogued are have.zip, b.txt,
  // A.TXT and a.txt, so a second import adds nothing twice.
  EXPECT_EQ(Import(), ExitDone);
  EXPECT_EQ(Out.str(),
            "import: 1 added (0 with FILE_ID.DIZ), 4 already catalogued, 1 refused\n");
}

TEST_F(AddTest, AFreshDoorDirectoryGetsItsCatalogue) {
  // Without the data directory there is no catalogue to open: add has to make both before it can
  // write record 1.
  fs::remove_all("data");
  File("FIRST.TXT");
  EXPECT_EQ(Add({"FIRST.TXT"}), ExitDone) << Err.str();
  ASSERT_EQ(Records(), 1);
  EXPECT_EQ(Record(1).RecordNo, 0);
  EXPECT_EQ(Record(1).FileName, "FIRST.TXT");
}

}  // namespace
