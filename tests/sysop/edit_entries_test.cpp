// The edit and delete dialogues on fixture catalogues: the lookup by name, the fields
// kept or replaced, the freed slot and the file that may go with it.
#include <string>

#include "sysop/edit_entries.h"
#include "sysop/sysop_fixture.h"

namespace {

using EditEntriesTest = SysopTest;

// Gives each description line its own text, so a line lost, shifted or swapped by an edit shows up
// in a comparison. Level, password and mark also differ from what Named sets.
TestEntry FullEntry(const std::string& name) {
  TestEntry entry;
  entry.Name = name;
  entry.Desc = {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10"};
  entry.SecLevel = 20;
  entry.Password = "SECRET";
  entry.Marked = true;
  return entry;
}

TestEntry Named(const std::string& name) {
  TestEntry entry;
  entry.Name = name;
  return entry;
}

// The raw file, so comparing it before and after a dialogue covers each record and field,
// including entries the dialogue had no business touching.
std::string CatalogueBytes() { return ReadTestFile("data/Stats.Dat"); }

const std::string FourteenEmptyAnswers(14, '\r');

TEST_F(EditEntriesTest, EveryEmptyAnswerKeepsItsFieldAndYRewritesTheEntryUnchanged) {
  // The entry to edit sits in the second slot, so a rewrite at the wrong position would damage
  // A.ZIP and change the bytes. The name is typed as "game.ZIP" but stored as "GAME.ZIP", so the
  // unchanged bytes also show that the spelling used for the lookup is not written back.
  WriteCatalogue({Named("A.ZIP"), FullEntry("GAME.ZIP")});
  std::string before = CatalogueBytes();
  Keys("game.ZIP\r" + FourteenEmptyAnswers + "Y");
  EditEntry();
  EXPECT_EQ(CatalogueBytes(), before);
  std::string sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, "Enter filename to edit [ENTER] to quit [?] to list\r\n: game.ZIP\r\n"));
  EXPECT_TRUE(Sent(sent, "SecLevel : 20\r\nPassword : SECRET\r\n\r\n\r\n"
                         "[Enter] to keep current info.\r\nFilename : \r\n"));
  EXPECT_TRUE(Sent(sent, "Password : SECRET\r\n\r\n\r\n\r\nThis ok [Y/N] : Yes\r\n"));
}

TEST_F(EditEntriesTest, AnswersReplaceFieldsWithTheirOwnRules) {
  WriteCatalogue({FullEntry("GAME.ZIP")});
  Keys("GAME.ZIP\r" "newname.zip\r" + std::string(44, 'w') + "\r" + std::string(9, '\r') +
       "12x\r" "pw\r" "Y");
  EditEntry();
  FileEntry entry = Entry(1);
  EXPECT_EQ(entry.FileName, "newname.zip") << "kept as typed";
  // 44 letters were typed and 40 are stored. The surplus four do not spill into the next answer,
  // since Desc[1] is still "d2".
  EXPECT_EQ(entry.Desc[0], std::string(40, 'w'));
  EXPECT_EQ(entry.Desc[1], "d2");
  // The level is taken from the leading digits of "12x"; the letter after them is dropped.
  EXPECT_EQ(entry.SecLevel, 12);
  // The password is stored in capitals, unlike the file name, which keeps its typed case.
  EXPECT_EQ(entry.Password, "PW");
  EXPECT_TRUE(entry.Marked);

  Keys("NEWNAME.ZIP\r" + FourteenEmptyAnswers + "Y");
  EditEntry();
  EXPECT_EQ(Entry(1).FileName, "newname.zip") << "found without regard to case";
}

TEST_F(EditEntriesTest, NoDiscardsTheChanges) {
  WriteCatalogue({FullEntry("GAME.ZIP")});
  std::string before = CatalogueBytes();
  Keys("GAME.ZIP\rother.zip\r" + std::string(13, '\r') + "N");
  EditEntry();
  EXPECT_EQ(CatalogueBytes(), before);
}

TEST_F(EditEntriesTest, LookupPassesOverFreedSlotsAndAnUnknownNameReturnsSilently) {
  WriteCatalogue({FreeSlot("GAME.ZIP"), FullEntry("GAME.ZIP")});
  // The eleven Enters pass the name and the ten description lines, so the 7 lands on the level.
  // Both slots carry the same name, and the level tells which of them was edited.
  Keys("game.zip\r" + std::string(11, '\r') + "7\r\rY");
  EditEntry();
  EXPECT_EQ(Entry(1).SecLevel, 0);
  EXPECT_EQ(Entry(2).SecLevel, 7);

  std::string before = CatalogueBytes();
  // Throws away the output of the successful edit, which did contain "Filename :". What is
  // captured from here on comes from the two lookups that fail.
  TakeCaptured();
  Keys("nothing.zip\r");
  EditEntry();
  Keys("nothing.zip\r");
  DeleteEntry();
  EXPECT_EQ(CatalogueBytes(), before);
  std::string sent = TakeCaptured();
  EXPECT_FALSE(Sent(sent, "Filename :"));
  // The clock has run since the start of the test, so the total also shows that neither failed
  // lookup added a delay.
  EXPECT_EQ(ElapsedMs(), 250) << "only the one Y of the edit waited";
}

TEST_F(EditEntriesTest, QuestionMarkListsThenAsksAgainInEditButReturnsInDelete) {
  AddFile("GAME.ZIP", 5);
  TestEntry visible = FullEntry("GAME.ZIP");
  visible.SecLevel = 0;
  WriteCatalogue({visible});
  // The question mark asks for the list, N stops it at the More question, and the last Enter is
  // the empty answer that leaves the repeated filename question.
  Keys("?\rN" "\r");
  EditEntry();
  std::string sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, "GAME.ZIP"));
  EXPECT_TRUE(Sent(sent, "More : [Y]es [N]o  : No"));
  // The two literals join to "NoEnter filename to edit ", so the question must follow the echoed
  // No directly, with nothing sent between them.
  EXPECT_TRUE(Sent(sent, "No" "Enter filename to edit "));

  Keys("?\rN");
  DeleteEntry();
  sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, "More : [Y]es [N]o  : No"));
  // The search starts at the More question because the first filename question came before it and
  // would match otherwise.
  EXPECT_FALSE(Sent(sent.substr(sent.find("More")), "Enter filename"));
  EXPECT_FALSE(Entry(1).Deleted);
}

// An entry with a path in its name can be renamed and deleted, but never renamed to such
// a name, and deleting it never offers to erase what the path names.
TEST_F(EditEntriesTest, NamesWithPathsAreNeverTakenNorErased) {
  // Catalogue files live in the files directory, so "..\DOOR.SYS" taken from there would name this
  // file in the directory above it.
  WriteTestFile("DOOR.SYS", "the caller's data");
  WriteCatalogue({FullEntry("GAME.ZIP"), FullEntry("..\\DOOR.SYS")});
  Keys("GAME.ZIP\r" "..\\DOOR.SYS\r" + std::string(13, '\r') + "Y");
  EditEntry();
  EXPECT_EQ(Entry(1).FileName, "GAME.ZIP");
  EXPECT_TRUE(Sent(TakeCaptured(), "Filename : ..\\DOOR.SYS\r\n"
                                   "Invalid filename: no paths, wildcards or blanks!\r\n"));

  // One Y for the entry is all that is supplied: the question about the file must not come up,
  // even though the file named by the path exists.
  Keys("..\\door.sys\rY");
  DeleteEntry();
  EXPECT_TRUE(Entry(2).Deleted);
  EXPECT_FALSE(Sent(TakeCaptured(), "Delete file too"));
  EXPECT_EQ(ReadTestFile("DOOR.SYS"), "the caller's data");
}

TEST_F(EditEntriesTest, DeleteFreesTheSlotWithoutTouchingItsFields) {
  AddFile("GAME.ZIP", 5);
  WriteCatalogue({Named("A.ZIP"), FullEntry("GAME.ZIP"), Named("C.ZIP")});
  FileEntry before = Entry(2);
  // Y frees the entry and N answers the second question, which is asked because AddFile has put
  // the file on disk.
  Keys("game.zip\rYN");
  DeleteEntry();
  FileEntry after = Entry(2);
  EXPECT_TRUE(after.Deleted);
  EXPECT_EQ(after.RecordNo, before.RecordNo);
  EXPECT_EQ(after.FileName, before.FileName);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(after.Desc[k], before.Desc[k]);
  EXPECT_EQ(after.SecLevel, before.SecLevel);
  EXPECT_EQ(after.Password, before.Password);
  EXPECT_EQ(after.Marked, before.Marked);
  // Counts the records afresh from the catalogue. The freed slot is still one of the three, so
  // C.ZIP keeps its record number.
  CountFileEntries();
  EXPECT_EQ(Records.FileCount, 3) << "the file keeps its length";
  EXPECT_TRUE(FileExists("files\\GAME.ZIP")) << "N keeps the file";
  std::string sent = TakeCaptured();
  EXPECT_TRUE(Sent(sent, "Password : SECRET\r\n\r\nDelete this entry [Y/N] : Yes\r\n"
                         "\r\nDelete file too [Y/N] : No\r\n"));
}

TEST_F(EditEntriesTest, DeleteCanEraseTheFileAndAsksNothingMoreWhenItIsMissing) {
  AddFile("GAME.ZIP", 5);
  WriteCatalogue({FullEntry("GAME.ZIP"), FullEntry("GONE.ZIP")});
  Keys("Game.Zip\rYY");
  DeleteEntry();
  EXPECT_TRUE(Entry(1).Deleted);
  EXPECT_FALSE(FileExists("files\\GAME.ZIP"));
  EXPECT_TRUE(Sent(TakeCaptured(), "Delete file too [Y/N] : Yes\r\n"));

  // GONE.ZIP has an entry but was never added as a file, so a single Y finishes the dialogue.
  Keys("gone.zip\rY");
  DeleteEntry();
  EXPECT_TRUE(Entry(2).Deleted);
  EXPECT_FALSE(Sent(TakeCaptured(), "Delete file too"));

  WriteCatalogue({FullEntry("KEPT.ZIP")});
  std::string before = CatalogueBytes();
  // N at the first question ends the dialogue: there is no key here for a second one, and the
  // catalogue stays as it was.
  Keys("kept.zip\rN");
  DeleteEntry();
  EXPECT_EQ(CatalogueBytes(), before);
}

}  // namespace
