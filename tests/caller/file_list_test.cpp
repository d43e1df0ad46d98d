// The file list: entry lines, visibility, paging and marking, read back from the local
// screen and the catalogue file.
#include <filesystem>

#include "caller/catalogue_fixture.h"
#include "caller/file_marking.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/file_list.h"

namespace {

// Checks the list from single entry lines up to whole visits with paging and marking. ShowFileList
// draws a page, asks its question and passes "M" on to the function it was given, here
// MarkFromList, which reads a number, looks the entry up on the page shown and leaves the page
// redrawn. ListPage links the two: PageStart and PageEnd are catalogue records counted from 1, and
// PageCounter is the number of entries shown. The tests read the result from fixed screen rows,
// with the header on row 1 and the entries from row 2.
const std::string Rule79(79, '\xC4');
// 79 characters, laid out to match the entry lines: "Size" ends in column 30 like the sizes, and
// "Description" starts in column 34 like the texts.
const std::string Header = "\xC4\xC4Num\xC4Name" + std::string(16, '\xC4') + "Size" +
                           std::string(3, '\xC4') + "Description" + std::string(35, '\xC4');
const std::string MarkPrompt = "More : [Y]es [N]o [M]ark : ";

using FileList = CatalogueTest;

TestEntry Named(const std::string& name) {
  TestEntry entry;
  entry.Name = name;
  return entry;
}

TestEntry WithLevel(const std::string& name, int16_t level) {
  TestEntry entry = Named(name);
  entry.SecLevel = level;
  return entry;
}

TestEntry WithPassword(const std::string& name, const std::string& password) {
  TestEntry entry = Named(name);
  entry.Password = password;
  return entry;
}

// Entries F01.ZIP .. F<n>.ZIP, each with a file of 10 bytes.
void WriteNumberedCatalogue(int n) {
  // Numbers below 10 get a leading zero, so up to 99 the names keep one length and the
  // 13-character comparisons of the rows work. Each entry gets a file, which keeps it from being
  // shown as offline.
  std::vector<TestEntry> entries;
  for (int i = 1; i <= n; ++i) {
    std::string name = std::string("F") + (i < 10 ? "0" : "") + std::to_string(i) + ".ZIP";
    entries.push_back(Named(name));
    CatalogueTest::AddFile(name, 10);
  }
  CatalogueTest::WriteCatalogue(entries);
}

// Signature, sizes, flags and two zero bytes make up GIF's 13-byte header. Cutting the result to
// 12 bytes therefore gives a file just too short.
std::string GifHeader(int width, int height, uint8_t flags) {
  std::string header = "GIF89a";
  header += static_cast<char>(width & 0xFF);
  header += static_cast<char>(width >> 8);
  header += static_cast<char>(height & 0xFF);
  header += static_cast<char>(height >> 8);
  header += static_cast<char>(flags);
  header += std::string(2, '\0');
  return header + "rest of the image";
}

// An entry is visible when it is not deleted and its level is at most the caller's. Levels are
// signed: a caller of -5 sees -6 but not 0. The cases with -32768 and 32767 cover both ends of the
// 16-bit range.
TEST_F(FileList, VisibilityFollowsDeletedAndSignedSecurityLevel) {
  struct Case {
    int16_t Caller, Entry;
    bool Deleted, Visible;
  } cases[] = {
      {10, 10, false, true},  {10, 11, false, false},  {10, 0, true, false},
      {-5, 0, false, false},  {-5, -6, false, true},   {0, -32768, false, true},
      {32767, 32767, false, true},
  };
  for (const Case& c : cases) {
    CallerInfo.SecurityLevel = c.Caller;
    FileEntry entry;
    entry.SecLevel = c.Entry;
    entry.Deleted = c.Deleted;
    EXPECT_EQ(VisibleEntry(entry), c.Visible) << c.Caller << " " << c.Entry << " " << c.Deleted;
  }
}

// The number takes 6 columns with the mark, and the name and the size take 12 each, so the size
// ends in column 30. The password mark follows in column 32 and the description in column 34.
TEST_F(FileList, EntryLineColumns) {
  AddFile("GAME.ZIP", 123456);
  AddFile("EMPTY.ZIP", 0);
  WriteTestFile("files/HUGE.ZIP", "");
  // Ten digits and two brackets give the 12 characters needed, and resizing avoids writing more
  // than a gigabyte.
  std::filesystem::resize_file("files/HUGE.ZIP", 1234567890);  // sparse
  AddFile("LOCKED.ZIP", 42);
  chmod("files/LOCKED.ZIP", 0444);
  // The file is really there, outside files\. The entry naming it through ".." must still be shown
  // as offline.
  WriteTestFile("DOOR.SYS", "the caller's data");
  struct Case {
    std::string Name;
    bool Marked;
    std::string Password, Desc;
    int Number;
    std::string Expected;
  } cases[] = {
      {"GAME.ZIP", true, "pw", "A game", 3,
       "\xFE[ 3] GAME.ZIP        [123456] P A game"},
      {"LOST.ZIP", false, "", "", 12, " [12] LOST.ZIP       [OFFLINE]   No Description"},
      {"EMPTY.ZIP", false, "", "Nothing", 99, " [99] EMPTY.ZIP            [0]   Nothing"},
      // A size text of 12 characters fills the column without a blank before it.
      {"HUGE.ZIP", false, "", "Big", 7, " [ 7] HUGE.ZIP    [1234567890]   Big"},
      {"LOCKED.ZIP", false, "", "Read-only", 1, " [ 1] LOCKED.ZIP          [42]   Read-only"},
      {"..\\DOOR.SYS", false, "", "", 2, " [ 2] ..\\DOOR.SYS    [OFFLINE]   No Description"},
  };
  for (const Case& c : cases) {
    ResetLocalScreen();
    // GAME.ZIP's mark from the first case must not show up on the entries that follow.
    ForgetCallerMarks();
    FileEntry entry;
    entry.FileName = c.Name;
    entry.Deleted = false;
    entry.Password = c.Password;
    entry.Desc[0] = c.Desc;
    // Every flag is set, as callers on other nodes may leave them: only this caller's
    // marks show.
    entry.Marked = true;
    PutFileEntry(entry);
    if (c.Marked) MarkForCaller(entry);
    WriteEntryLines(entry, c.Number, FileOnlineSize(entry.FileName));
    EXPECT_EQ(Row(1), c.Expected);
    // An entry with one description line takes one row and leaves the cursor at the start of the
    // next.
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(WhereY(), 2);
  }
}

// One character stands for each field; column 30, for example, is the closing bracket of the size.
TEST_F(FileList, EntryLineColours) {
  AddFile("GAME.ZIP", 5);
  FileEntry entry;
  entry.FileName = "GAME.ZIP";
  entry.Deleted = false;
  entry.Password = "pw";
  entry.Desc[0] = "A game";
  PutFileEntry(entry);
  MarkForCaller(entry);
  WriteEntryLines(entry, 1, FileOnlineSize(entry.FileName));
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x84);   // blinking red mark
  EXPECT_EQ(ScreenAttrAt(2, 1), 0x0F);   // label
  EXPECT_EQ(ScreenAttrAt(7, 1), 0x03);   // name
  EXPECT_EQ(ScreenAttrAt(30, 1), 0x0B);  // size
  EXPECT_EQ(ScreenAttrAt(32, 1), 0x04);  // password mark
  EXPECT_EQ(ScreenAttrAt(34, 1), 0x09);  // description
}

TEST_F(FileList, LaterDescriptionLinesSkipEmptyOnesAndGifsGetTheirInfo) {
  WriteTestFile("files/pic.gif", GifHeader(320, 200, 0xF7));
  FileEntry entry;
  entry.FileName = "pic.gif";
  entry.Desc[0] = "one";
  entry.Desc[2] = "three";
  entry.Desc[9] = "ten";
  WriteEntryLines(entry, 1, FileOnlineSize(entry.FileName));
  const std::string indent(33, ' ');
  EXPECT_EQ(Row(1).substr(33), "one");
  EXPECT_EQ(Row(2), indent + "three");
  EXPECT_EQ(Row(3), indent + "ten");
  EXPECT_EQ(Row(4), indent + "Version: GIF89a Res: 320x200x256");
  EXPECT_EQ(Row(5), "");

  for (const char* name : {"GONE.GIF", "SHORT.GIF"}) {  // offline, and too short for a header
    WriteTestFile("files/SHORT.GIF", GifHeader(320, 200, 0xF7).substr(0, 12));
    ResetLocalScreen();
    entry.FileName = name;
    WriteEntryLines(entry, 1, FileOnlineSize(entry.FileName));
    // The three description lines still fill rows 1 to 3, so a blank row 4 shows that the GIF line
    // was left out.
    EXPECT_EQ(Row(4), "") << name;
  }
}

TEST_F(FileList, EmptyCatalogueShowsHeaderAndFinalPromptBelowIt) {
  Keys("N");
  ShowFileList(MarkFromList);
  EXPECT_EQ(Row(1), Header);
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x08);
  EXPECT_EQ(ScreenAttrAt(3, 1), 0x02);
  EXPECT_EQ(ScreenAttrAt(7, 1), 0x02);
  EXPECT_EQ(ScreenAttrAt(30, 1), 0x02);
  EXPECT_EQ(ScreenAttrAt(31, 1), 0x08);
  EXPECT_EQ(ScreenAttrAt(34, 1), 0x02);
  // With no entries the prompt follows the header directly, without a rule. It is 27 characters
  // long, so the echo starts in column 28.
  EXPECT_EQ(Row(2), MarkPrompt + "No");
  EXPECT_EQ(ScreenAttrAt(1, 2), 0x02);   // More
  EXPECT_EQ(ScreenAttrAt(8, 2), 0x01);   // [
  EXPECT_EQ(ScreenAttrAt(9, 2), 0x0F);   // Y
  EXPECT_EQ(ScreenAttrAt(11, 2), 0x09);  // es
  EXPECT_EQ(ScreenAttrAt(28, 2), 0x0B);  // the echo
  EXPECT_EQ(Row(3), "");
  EXPECT_FALSE(KeysLeft());
}

TEST_F(FileList, SysopListingOffersNoMarking) {
  // Without a marking function "M" is not a valid key. It is passed over, and "N" ends the list.
  Keys("MN");
  ShowFileList(nullptr);
  // "o " and " : " are written whether "[M]ark" comes between them or not.
  EXPECT_EQ(Row(2), "More : [Y]es [N]o  : No");
  EXPECT_FALSE(KeysLeft());
}

TEST_F(FileList, OnlyVisibleEntriesAreShownAndNumbered) {
  for (const char* name : {"A.ZIP", "HIGH.ZIP", "OLD.ZIP", "EQUAL.ZIP"}) AddFile(name, 1);
  WriteCatalogue({Named("A.ZIP"), WithLevel("HIGH.ZIP", 11), FreeSlot("OLD.ZIP"),
                  WithLevel("EQUAL.ZIP", 10)});
  Keys("N");
  ShowFileList(MarkFromList);
  // The numbers run on over the hidden entries, so EQUAL.ZIP, the fourth record, is number 2. Its
  // level equals the caller's 10, which is enough to see it.
  EXPECT_EQ(Row(2).substr(0, 18), " [ 1] A.ZIP       ");
  EXPECT_EQ(Row(3).substr(0, 18), " [ 2] EQUAL.ZIP   ");
  EXPECT_EQ(Row(4), MarkPrompt + "No");
}

// Thirteen entries fill rows 2 to 14 and leave the cursor on row 15, where the page breaks. The
// records from 14 on are not shown.
TEST_F(FileList, FirstPageBreaksOnceTheCursorPassesRow14) {
  WriteNumberedCatalogue(20);
  Keys("N");
  ShowFileList(MarkFromList);
  EXPECT_EQ(Row(2).substr(0, 13), " [ 1] F01.ZIP");
  EXPECT_EQ(Row(14).substr(0, 13), " [13] F13.ZIP");
  EXPECT_EQ(Row(15), Rule79);
  EXPECT_EQ(ScreenAttrAt(1, 15), 0x08);
  // "N" ends the list at once: no final prompt follows.
  EXPECT_EQ(Row(16), MarkPrompt + "No");
  EXPECT_EQ(Row(17), "");
  EXPECT_EQ(ListPage.PageStart, 1);
  EXPECT_EQ(ListPage.PageEnd, 13);
  EXPECT_FALSE(KeysLeft());
}

TEST_F(FileList, NextPageRestartsNumberingAndMarksByIt) {
  WriteNumberedCatalogue(20);
  // "Y" turns to the second page, "M2" marks its second entry, and "N" ends the list at the prompt
  // that follows the redrawn page.
  Keys("Y" "M2\r" "N");
  ShowFileList(MarkFromList);
  EXPECT_EQ(Row(1), Header);
  EXPECT_EQ(Row(2).substr(0, 13), " [ 1] F14.ZIP");
  EXPECT_EQ(Row(3).substr(0, 13), "\xFE[ 2] F15.ZIP");
  EXPECT_EQ(Row(8).substr(0, 13), " [ 7] F20.ZIP");
  // The redrawn page ends with a rule, and the prompt comes again below it.
  EXPECT_EQ(Row(9), Rule79);
  EXPECT_EQ(Row(10), MarkPrompt + "No");
  std::vector<bool> expected(20, false);
  // The second page starts at record 14, so number 2 is record 15, which has index 14 in the
  // flags.
  expected[14] = true;
  EXPECT_EQ(MarkedFlags(), expected);
  EXPECT_EQ(ListPage.PageStart, 14);
  EXPECT_EQ(ListPage.PageEnd, 20);
  EXPECT_FALSE(KeysLeft());
}

// Three entries cause no page break, so the one prompt is the last. "Y" there has no page to turn
// to and leaves a blank screen.
TEST_F(FileList, YesAtTheLastPromptClearsTheScreen) {
  WriteNumberedCatalogue(3);
  Keys("Y");
  ShowFileList(MarkFromList);
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(Row(y), "") << y;
  EXPECT_FALSE(KeysLeft());
}

// The page breaks after the 13th entry before it is known that no more follow, so "Y" leads to a
// page without entries. The number 1 then picks nothing, and above all not F01.ZIP from the page
// before.
TEST_F(FileList, ExactlyFullLastPageLeavesAnEmptyPageToMarkFrom) {
  WriteNumberedCatalogue(13);
  Keys("Y" "M1\r" "N");
  ShowFileList(MarkFromList);
  EXPECT_EQ(Row(1), Header);
  EXPECT_EQ(Row(2), Rule79);
  EXPECT_EQ(Row(3), MarkPrompt + "No");
  EXPECT_EQ(MarkedFlags(), std::vector<bool>(13, false));
}

TEST_F(FileList, MarkingCountsOnlyVisibleEntries) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"}) AddFile(name, 1);
  WriteCatalogue({Named("A.ZIP"), Named("B.ZIP"), FreeSlot("C.ZIP"), Named("D.ZIP"),
                  WithLevel("E.ZIP", 50)});
  Keys("M3\r" "N");
  ShowFileList(MarkFromList);
  // The free slot C.ZIP is not counted, so number 3 is D.ZIP, the fourth record.
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(Row(4).substr(0, 11), "\xFE[ 3] D.ZIP");
  EXPECT_EQ(ScreenAttrAt(1, 4), 0x84);
  EXPECT_EQ(Row(5), Rule79);
  EXPECT_EQ(Row(6), MarkPrompt + "No");
}

TEST_F(FileList, EntriesMarkedBeforeShowTheirMark) {
  AddFile("A.ZIP", 1);
  AddFile("B.ZIP", 1);
  TestEntry marked = Named("B.ZIP");
  marked.Marked = true;
  WriteCatalogue({Named("A.ZIP"), marked});
  Keys("N");
  ShowFileList(MarkFromList);
  // An unmarked entry has a blank in the mark's column, which keeps the other columns in line.
  EXPECT_EQ(Row(2)[0], ' ');
  EXPECT_EQ(Row(3)[0], '\xFE');
}

// Catalogue for the marking answers: 1 online, 2 offline, 3 with a password.
void WriteMarkingCatalogue() {
  CatalogueTest::AddFile("A.ZIP", 1);
  CatalogueTest::AddFile("SECRET.ZIP", 1);
  // GONE.ZIP has no file, so number 2 is shown as offline and cannot be marked.
  CatalogueTest::WriteCatalogue(
      {Named("A.ZIP"), Named("GONE.ZIP"), WithPassword("SECRET.ZIP", "Swordfish")});
}

// Each refusal shows its red line and waits; an empty answer gives up silently. The
// waits are what is left of the messages once the page has been redrawn.
TEST_F(FileList, RefusedMarkingsChangeNothing) {
  // Written once for the whole loop, since no case may change it. The numbers 4, 0 and -1 lie
  // outside the page and "x" is no number; "swordfis" lacks the last letter of the password. The
  // two silent cases are an empty number and an empty password.
  WriteMarkingCatalogue();
  struct Case {
    std::string Answers;
    int64_t MessageMs;
  } cases[] = {
      {"4\r", 1000},           {"0\r", 1000},       {"x\r", 1000},
      {"-1\r", 1000},          {"\r", 0},           {"2\r", 1000},
      {"3\rswordfis\r", 1000}, {"3\r\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answers);
    ResetLocalScreen();
    int64_t before = ElapsedMs();
    Keys("M" + c.Answers + "N");
    ShowFileList(MarkFromList);
    EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(ElapsedMs() - before, 500 + c.MessageMs);  // "Mark" and "No" wait 250 each
    // The header, three entries and the rule fill rows 1 to 5, so the prompt stands on row 6 after
    // each refusal.
    EXPECT_EQ(Row(6), MarkPrompt + "No");
    EXPECT_FALSE(KeysLeft());
  }
}

TEST_F(FileList, AcceptedMarkings) {
  struct Case {
    std::string Answers;
    std::vector<bool> Marked;
  } cases[] = {
      {"1\r", {true, false, false}},
      {"1abc\r", {true, false, false}},
      {"3\rswordfish\r", {false, false, true}},
      {"3\rSWORDFISH\r", {false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answers);
    // Written again for each case, because an accepted mark would still be set in the next one.
    WriteMarkingCatalogue();
    ResetLocalScreen();
    int64_t before = ElapsedMs();
    Keys("M" + c.Answers + "N");
    ShowFileList(MarkFromList);
    EXPECT_EQ(MarkedFlags(), c.Marked);
    // The two key echoes of 250 ms are the whole wait, so an accepted mark shows no message that
    // holds the caller up. "1abc" counts as 1: the digits in front are enough.
    EXPECT_EQ(ElapsedMs() - before, 500);
    EXPECT_FALSE(KeysLeft());
  }
}

// The number picks the entry as the page showed it. Another node deleting it, or giving
// its slot to another file, before the caller answers marks nothing, not the entry that
// has moved up to that number.
TEST_F(FileList, TheNumberMarksTheEntryThePageShowedOrNothing) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "NEW.ZIP"}) AddFile(name, 1);
  WriteCatalogue({Named("A.ZIP"), Named("B.ZIP"), Named("C.ZIP")});
  // ShowFileList does not run here, so the bounds it would leave in ListPage are set by hand to
  // match the page drawn next.
  ListPage.PageStart = 1;
  ListPage.PageEnd = 3;
  ShowPage(1, 3);
  FileEntry b = Entry(2);
  b.Deleted = true;
  PutFileEntry(b);
  Keys("2\r");
  MarkFromList(ListPage.PageCounter);
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, false, false}));
  // B.ZIP is gone and C.ZIP has moved up to number 2 on the redrawn page, where the leading blank
  // shows that it did not receive the mark.
  EXPECT_EQ(Row(3).substr(0, 11), " [ 2] C.ZIP");

  ShowPage(1, 3);
  FileEntry c = Entry(3);
  c.Deleted = true;
  PutFileEntry(c);
  // The same record is used again, as when a new upload takes over a deleted entry's slot. The
  // page still showed C.ZIP as number 2, so NEW.ZIP must stay unmarked although it now has that
  // record and that number.
  c.FileName = "NEW.ZIP";
  c.Deleted = false;
  PutFileEntry(c);
  Keys("2\r");
  MarkFromList(ListPage.PageCounter);
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Row(3).substr(0, 13), " [ 2] NEW.ZIP");
  EXPECT_FALSE(KeysLeft());
}

// Records 2 to 16 are 15 entries and reach row 16, beyond the row where ShowFileList would break.
// Numbering starts at 1 whatever the first record is, so PageCounter ends at 15.
TEST_F(FileList, ShowPageRedrawsTheRangeWithoutBreaking) {
  WriteNumberedCatalogue(20);
  ShowPage(2, 16);
  EXPECT_EQ(Row(1), Header);
  EXPECT_EQ(Row(2).substr(0, 13), " [ 1] F02.ZIP");
  EXPECT_EQ(Row(16).substr(0, 13), " [15] F16.ZIP");
  EXPECT_EQ(Row(17), Rule79);
  EXPECT_EQ(ListPage.PageCounter, 15);
}

}  // namespace
