// The download basket: the marks file rebuilt from the catalogue, the basket's screen and
// estimates, and adding and removing files.
#include "caller/catalogue_fixture.h"
#include "caller/download_basket.h"
#include "catalogue/file_list.h"
#include "door/call_state.h"
#include "util/text_helpers.h"

namespace {

// Checks the basket from the estimate of a single file up to whole visits driven by keys. Two
// stores have to agree: the marked flags in the catalogue, which WriteCatalogue lays down with the
// caller's own marks, and the marks file, which WriteMarks fills directly and RebuildMarks derives
// from the catalogue. Tests of the display set up the marks file alone, while tests of adding,
// deleting and clearing prepare both and compare both afterwards. Waits are measured on the fake
// clock, so the expected milliseconds are exact.
const std::string Rule79(79, '\xC4');

using DownloadBasketTest = CatalogueTest;

// With marked set, WriteCatalogue sets the entry's flag and gives the call its mark; tests that
// want a particular marks file write it separately.
TestEntry Named(const std::string& name, bool marked = false) {
  TestEntry entry;
  entry.Name = name;
  entry.Marked = marked;
  return entry;
}

// Makes these names the basket at positions 0, 1...; an empty name is a free slot.
void WriteMarks(const std::vector<std::string>& names) {
  ResetMarks({});
  for (size_t i = 0; i < names.size(); ++i) {
    // Positions count from 0 here, while ReadMarkEntry counts from 1: the first name has RecordNo
    // 0 and is read back as entry 1.
    DefaultMarkEntry(static_cast<int32_t>(i));
    Records.CurrentMark.FileName = names[i];
    Records.CurrentMark.Deleted = names[i].empty();
    WriteMarkEntry(Records.CurrentMark);
  }
}

// With a time, the row is 64 characters long. The size ends in column 29 and the time in column
// 64, below the last letters of "Bytes" and "Xfer Time".
std::string BasketLine(const std::string& name, const std::string& size,
                       const std::string& time) {
  return " " + AlignLeft(name, 15) + AlignRight(size, 12) + AlignRight(time, 34);
}

// The expected times work out at baud/16 bytes a second for z and g, baud/18 for y and baud/20 for
// x, with fractions of a second dropped. For z at 2400 that is 150 bytes a second: 100000 / 150 =
// 666.67, so 666 seconds or 11 min. 6 sec. The case of 40000 seconds lies beyond a signed 16-bit
// number. A baud rate of zero or below gives a time of zero instead of a division.
TEST_F(DownloadBasketTest, TransferTimeEstimates) {
  struct Case {
    int32_t Baud;
    char Protocol;
    double Size;
    std::string Expected;
  } cases[] = {
      {2400, 'z', 100000, "[ 11 min. 6 sec. ]"},
      {2400, 'g', 100000, "[ 11 min. 6 sec. ]"},
      {2400, 'y', 100000, "[ 12 min. 30 sec. ]"},
      {2400, 'x', 100000, "[ 13 min. 53 sec. ]"},
      {9600, 'x', 30000, "[ 1 min. 2 sec. ]"},
      {2400, 'z', 6000000, "[ 666 min. 40 sec. ]"},  // 40000 seconds
      {2400, 'z', 9000, "[ 1 min. 0 sec. ]"},
      {9600, 'z', 6000, "[ 0 min. 10 sec. ]"},
      {2400, 'z', 0, "[ 0 min. 0 sec. ]"},
      {0, 'z', 100000, "[ 0 min. 0 sec. ]"},  // a local call
      {-1, 'x', 100000, "[ 0 min. 0 sec. ]"},
  };
  for (const Case& c : cases) {
    CallerInfo.BaudRate = c.Baud;
    Call.CurrentProtocol = c.Protocol;
    EXPECT_EQ(TransferTimeText(c.Size), c.Expected) << c.Baud << c.Protocol << c.Size;
  }
}

// Of the five entries with a flag, the free slot and the one of level 50 stay out, since the
// caller has level 10. D.ZIP comes before C.ZIP because the order is that of the catalogue, not of
// the names.
TEST_F(DownloadBasketTest, RebuildTakesTheMarkedVisibleEntriesInCatalogueOrder) {
  TestEntry deletedButMarked = FreeSlot("OLD.ZIP");
  deletedButMarked.Marked = true;
  TestEntry tooHigh = Named("HIGH.ZIP", true);
  tooHigh.SecLevel = 50;
  WriteCatalogue({Named("B.ZIP", true), Named("A.ZIP"), deletedButMarked, tooHigh,
                  Named("D.ZIP", true), Named("C.ZIP", true)});
  // Four old slots against three new marks: a rebuild that merely wrote over the front of the file
  // would leave STALE3.ZIP behind and a count of 4.
  WriteMarks({"", "STALE1.ZIP", "STALE2.ZIP", "STALE3.ZIP"});
  RebuildMarks();
  CountMarkEntries();
  ASSERT_EQ(Records.MarkCount, 3);
  const char* expected[] = {"B.ZIP", "D.ZIP", "C.ZIP"};
  for (int32_t i = 1; i <= 3; ++i) {
    MarkEntry mark;
    ReadMarkEntry(i, mark);
    EXPECT_EQ(mark.RecordNo, i - 1);
    EXPECT_EQ(mark.FileName, expected[i - 1]);
    EXPECT_FALSE(mark.Deleted);
  }
  EXPECT_EQ(Row(1), "Please hold...  scanning for marked files");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x04);
}

// Flags set by callers on other nodes are not this caller's marks: they stay out of the
// basket and are left alone by the clearing. A mark whose slot another node has given to
// another file, or whose entry has got a password since, no longer holds.
TEST_F(DownloadBasketTest, OnlyThisCallersMarksCountAndAreCleared) {
  TestEntry elsewhere = Named("B.ZIP");
  elsewhere.MarkedElsewhere = true;
  WriteCatalogue({Named("A.ZIP", true), elsewhere, Named("C.ZIP", true), Named("D.ZIP", true)});
  // Entry counts from 1, so this is C.ZIP's record. It is written back with its flag still set;
  // the changed name alone has to make the mark invalid.
  FileEntry replaced = Entry(3);
  replaced.FileName = "OTHER.ZIP";
  PutFileEntry(replaced);
  FileEntry protectedSince = Entry(4);
  protectedSince.Password = "NEW";
  PutFileEntry(protectedSince);
  RebuildMarks();
  EXPECT_EQ(MarkNames(), std::vector<std::string>{"A.ZIP"});
  // After the first four bytes the record holds the name as a length byte and its letters, here 5
  // and "A.ZIP".
  EXPECT_EQ(ReadTestFile("data/Stats3.Dat").substr(4, 6), "\x05" "A.ZIP");
  ClearMarks();
  // Just A.ZIP is cleared. B.ZIP's flag belongs to another caller, and the third and fourth
  // records no longer match what this caller marked.
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, true, true, true}));
}

TEST_F(DownloadBasketTest, RebuildWithoutMarksLeavesOneFreeSlot) {
  WriteCatalogue({Named("A.ZIP")});
  // The old mark has no flag behind it in the catalogue, so the rebuild must drop it. What remains
  // is a file with one free slot, not an empty file.
  WriteMarks({"A.ZIP"});
  RebuildMarks();
  CountMarkEntries();
  EXPECT_EQ(Records.MarkCount, 1);
  EXPECT_TRUE(MarkNames().empty());
  std::remove("data/Stats3.Dat");  // and a missing marks file is made again
  RebuildMarks();
  CountMarkEntries();
  EXPECT_EQ(Records.MarkCount, 1);
}

TEST_F(DownloadBasketTest, BasketShowsSizesTimesAndTotals) {
  AddFile("GAME.ZIP", 100000);
  AddFile("DOC.TXT", 30000);
  // No catalogue is written, as the rows come from the marks file and the sizes from files\. The
  // free slot takes no row, so DOC.TXT follows GONE.ZIP directly.
  WriteMarks({"GAME.ZIP", "GONE.ZIP", "", "DOC.TXT"});
  CallerInfo.BaudRate = 2400;
  ShowBasket();
  EXPECT_EQ(Row(1), " Download files");
  EXPECT_EQ(Row(2), Rule79);
  EXPECT_EQ(Row(3), " Name" + std::string(19, ' ') + "Bytes" + std::string(26, ' ') + "Xfer Time");
  EXPECT_EQ(Row(4), Rule79);
  EXPECT_EQ(Row(5), BasketLine("GAME.ZIP", "[100000]", "[ 11 min. 6 sec. ]"));
  EXPECT_EQ(Row(6), " " + AlignLeft("GONE.ZIP", 15) + AlignRight("[OFFLINE]", 12));
  EXPECT_EQ(Row(7), BasketLine("DOC.TXT", "[30000]", "[ 3 min. 20 sec. ]"));
  EXPECT_EQ(Row(8), Rule79);
  // The offline file adds nothing to either total. 130000 bytes at 150 a second are 866 seconds,
  // 14 min. 26 sec., which is also the sum of the two rows.
  EXPECT_EQ(Row(9), " Total Download Bytes : [130000]");
  EXPECT_EQ(Row(10), " Total Download Time  : [ 14 min. 26 sec. ]");
  EXPECT_EQ(Row(11), "");
  EXPECT_EQ(Row(5).size(), 64u);
  EXPECT_EQ(ScreenAttrAt(2, 1), 0x0E);
  EXPECT_EQ(ScreenAttrAt(2, 3), 0x0F);
  EXPECT_EQ(ScreenAttrAt(1, 4), 0x08);
  EXPECT_EQ(ScreenAttrAt(2, 5), 0x09);
  EXPECT_EQ(ScreenAttrAt(29, 5), 0x0B);
  EXPECT_EQ(ScreenAttrAt(64, 5), 0x0E);
  EXPECT_EQ(ScreenAttrAt(2, 9), 0x02);
  EXPECT_EQ(ScreenAttrAt(23, 9), 0x0F);
  // " Total Download Bytes : " is 24 characters long, so column 25 holds the opening bracket of
  // the figure.
  EXPECT_EQ(ScreenAttrAt(25, 9), 0x0A);
  EXPECT_EQ(ScreenAttrAt(25, 10), 0x0A);
}

// The fixture's baud rate is 0, so the time is zero as well. With no files, the closing rule
// follows the heading's rule at once, and the totals are still shown.
TEST_F(DownloadBasketTest, EmptyBasketOnALocalCall) {
  ShowBasket();
  EXPECT_EQ(Row(5), Rule79);
  EXPECT_EQ(Row(6), " Total Download Bytes : [0]");
  EXPECT_EQ(Row(7), " Total Download Time  : [ 0 min. 0 sec. ]");
}

TEST_F(DownloadBasketTest, ChangedProtocolChangesEveryTime) {
  AddFile("GAME.ZIP", 100000);
  WriteMarks({"GAME.ZIP"});
  Keys("x");
  ChooseProtocol();
  EXPECT_EQ(Row(1), " [Z]Modem [Y]Modem [X]Modem YModem-[G] : XModem");
  EXPECT_EQ(ScreenAttrAt(3, 1), 0x09);
  EXPECT_EQ(ScreenAttrAt(5, 1), 0x02);
  EXPECT_EQ(ScreenAttrAt(42, 1), 0x0B);
  EXPECT_EQ(Call.CurrentProtocol, 'x');
  CallerInfo.BaudRate = 2400;
  ShowBasket();
  // At 2400 baud, Xmodem takes 100000 / 120 = 833 seconds, 13 min. 53 sec. The key press has to
  // change both the row and the total.
  EXPECT_EQ(Row(5), BasketLine("GAME.ZIP", "[100000]", "[ 13 min. 53 sec. ]"));
  EXPECT_EQ(Row(8), " Total Download Time  : [ 13 min. 53 sec. ]");
  EXPECT_FALSE(KeysLeft());
}

TEST_F(DownloadBasketTest, ProtocolKeys) {
  struct Case {
    char Key, Protocol;
    const char* Name;
  } cases[] = {{'z', 'z', "ZModem"}, {'Y', 'y', "YModem"}, {'x', 'x', "XModem"},
               {'g', 'g', "YModem-G"}};
  for (const Case& c : cases) {
    ResetLocalScreen();
    // Not one of the four protocols, so a choice that failed to be stored would be noticed. The
    // stored letter is lower case even when "Y" is typed.
    Call.CurrentProtocol = '?';
    Keys(std::string("q") + c.Key);  // keys outside the set are ignored
    ChooseProtocol();
    EXPECT_EQ(Call.CurrentProtocol, c.Protocol);
    // The prompt takes 41 characters, so the echoed name starts at offset 41, which is screen
    // column 42.
    EXPECT_EQ(Row(1).substr(41), c.Name);
    EXPECT_EQ(ProtocolName(c.Protocol), c.Name);
  }
}

TEST_F(DownloadBasketTest, MenuShowsProtocolAndReturnsOnQuit) {
  Call.CurrentProtocol = 'g';
  Keys("Q");
  DownloadBasket();
  // An empty basket ends with its totals on rows 6 and 7. A blank row follows, then the protocol
  // and the menu.
  EXPECT_EQ(Row(8), "");
  EXPECT_EQ(Row(9), " [ Current protocol : YModem-G ]");
  EXPECT_EQ(ScreenAttrAt(4, 9), 0x09);
  EXPECT_EQ(ScreenAttrAt(23, 9), 0x0B);
  EXPECT_EQ(Row(10), " [C]ontinue [D]elete files [A]dd files [P]rotocol [Q]uit : Quit");
  EXPECT_EQ(ScreenAttrAt(3, 10), 0x09);
  EXPECT_EQ(ScreenAttrAt(5, 10), 0x02);
  EXPECT_FALSE(KeysLeft());
}

// "Continue" goes on to the sending; the question, when asked, takes one more key, and
// its answer reaches the sending, which logs a chosen logoff.
TEST_F(DownloadBasketTest, ContinueAsksForLogoffOnlyWhenAllowed) {
  struct Case {
    bool Allowed;
    std::string Keys;
    bool Logoff;
  } cases[] = {{true, "CY", true}, {true, "Cn", false}, {false, "C", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    // The log would otherwise keep the logoff line of the first case, and the two cases that
    // expect none would fail.
    std::remove("activity.log");
    ResetLocalScreen();
    Records.Settings.LogoffToggle = c.Allowed;
    Records.Settings.DriverName = "nodriver";  // the sending fails at once, whatever is installed
    Keys(c.Keys);
    DownloadBasket();
    EXPECT_FALSE(KeysLeft());
    bool loggedOff =
        ReadTestFile("activity.log").find("Logged off after transfer") != std::string::npos;
    EXPECT_EQ(loggedOff, c.Logoff);
  }
}

// Catalogue for adding: online, offline, hidden, deleted and protected entries.
void WriteAddingCatalogue() {
  // HIGH.ZIP and OLD.ZIP get files too, so they can be refused only for their level or their
  // deletion. GONE.ZIP gets none and is thus offline. The basket starts as one free slot, and
  // everything is written anew so that one case's mark does not reach the next.
  CatalogueTest::AddFile("A.ZIP", 1);
  CatalogueTest::AddFile("HIGH.ZIP", 1);
  CatalogueTest::AddFile("OLD.ZIP", 1);
  CatalogueTest::AddFile("SECRET.ZIP", 1);
  TestEntry high = Named("HIGH.ZIP");
  high.SecLevel = 11;
  TestEntry secret = Named("SECRET.ZIP");
  secret.Password = "Swordfish";
  CatalogueTest::WriteCatalogue(
      {Named("A.ZIP"), Named("GONE.ZIP"), high, FreeSlot("OLD.ZIP"), secret});
  WriteMarks({""});
}

// A hidden or deleted entry gets the same answer as an unknown name. Passwords match whatever
// their case: "SWORDFISH" opens "Swordfish". An empty password gives up without a message or a
// wait.
TEST_F(DownloadBasketTest, AddingAFile) {
  struct Case {
    std::string Typed;
    std::string Message;  // the line the dialogue ends with, empty for none
    int64_t WaitMs;
    std::vector<bool> Marked;
  } cases[] = {
      {"a.zip\r", "", 0, {true, false, false, false, false}},
      {"secret.zip\rSWORDFISH\r", "", 0, {false, false, false, false, true}},
      {"secret.zip\rfish\r", "Sorry, that's not the password!", 1000, {false, false, false, false, false}},
      {"secret.zip\r\r", "", 0, {false, false, false, false, false}},
      {"gone.zip\r", "This file is offline", 1500, {false, false, false, false, false}},
      {"high.zip\r", " Filename not found!", 1000, {false, false, false, false, false}},
      {"old.zip\r", " Filename not found!", 1000, {false, false, false, false, false}},
      {"none.zip\r", " Filename not found!", 1000, {false, false, false, false, false}},
      {"\r", " Filename not found!", 1000, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    WriteAddingCatalogue();
    ResetLocalScreen();
    // The fake clock runs on from case to case, so the wait is taken as a difference.
    int64_t before = ElapsedMs();
    Keys(c.Typed);
    AddMark();
    EXPECT_EQ(MarkedFlags(), c.Marked);
    EXPECT_EQ(ElapsedMs() - before, c.WaitMs);
    if (!c.Message.empty()) {
      EXPECT_NE(RowStarting(c.Message), 0);
    }
    bool added = c.Marked != std::vector<bool>(5, false);
    CountMarkEntries();
    // The free slot is not reused: an accepted file makes a second record, and a refused one
    // leaves the count at 1.
    EXPECT_EQ(Records.MarkCount, added ? 2 : 1);
    if (added) {
      MarkEntry mark;
      ReadMarkEntry(2, mark);  // appended behind the free slot
      EXPECT_EQ(mark.RecordNo, 1);
      EXPECT_FALSE(mark.Deleted);
      EXPECT_EQ(mark.FileName, c.Typed.substr(0, 1) == "a" ? "A.ZIP" : "SECRET.ZIP");
    }
    EXPECT_FALSE(KeysLeft());
  }
}

TEST_F(DownloadBasketTest, AddingAMarkedFileAgainIsRefused) {
  AddFile("A.ZIP", 1);
  WriteCatalogue({Named("A.ZIP", true)});
  WriteMarks({"A.ZIP"});
  Keys("a.zip\r");
  AddMark();
  EXPECT_EQ(Row(3), "This file is already marked");
  EXPECT_EQ(ScreenAttrAt(1, 3), 0x04);
  EXPECT_EQ(ElapsedMs(), 1500);
  EXPECT_EQ(MarkNames(), std::vector<std::string>{"A.ZIP"});
}

TEST_F(DownloadBasketTest, DeletingAFile) {
  AddFile("A.ZIP", 1);
  AddFile("B.ZIP", 1);
  WriteCatalogue({Named("A.ZIP", true), Named("B.ZIP", true), Named("C.ZIP")});
  WriteMarks({"A.ZIP", "B.ZIP"});
  Keys("b.zip\r");
  DeleteMark();
  EXPECT_EQ(MarkNames(), std::vector<std::string>{"A.ZIP"});
  CountMarkEntries();
  EXPECT_EQ(Records.MarkCount, 2);  // the slot stays, free
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(ElapsedMs(), 0);

  // C.ZIP is in the catalogue but not in the basket. The empty answer must match nothing, not even
  // the slot that deleting B.ZIP has just freed.
  for (const char* typed : {"c.zip\r", "\r"}) {
    SCOPED_TRACE(typed);
    ResetLocalScreen();
    int64_t before = ElapsedMs();
    Keys(typed);
    DeleteMark();
    EXPECT_EQ(Row(4), " Filename not found!");
    EXPECT_EQ(ElapsedMs() - before, 1000);
    EXPECT_EQ(MarkNames(), std::vector<std::string>{"A.ZIP"});
    EXPECT_EQ(MarkedFlags(), (std::vector<bool>{true, false, false}));
  }
}

TEST_F(DownloadBasketTest, FileRemovedAndAddedAgainInOneVisit) {
  AddFile("A.ZIP", 1234);
  AddFile("B.ZIP", 1);
  WriteCatalogue({Named("A.ZIP", true), Named("B.ZIP", true)});
  RebuildMarks();
  // The strings are split by step: a menu key, then the name typed at its question. "A.zip" and
  // "a.zip" both find A.ZIP.
  Keys("D" "a.zip\r" "A" "A.zip\r" "Q");
  DownloadBasket();
  // A.ZIP's old slot stays free and the new mark goes to the end, so the order is now B.ZIP,
  // A.ZIP.
  EXPECT_EQ(MarkNames(), (std::vector<std::string>{"B.ZIP", "A.ZIP"}));
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{true, true}));
  EXPECT_EQ(Row(5).substr(0, 16), " B.ZIP          ");
  EXPECT_EQ(Row(6).substr(0, 29), " " + AlignLeft("A.ZIP", 15) + AlignRight("[1234]", 12));
  EXPECT_EQ(Row(8), " Total Download Bytes : [1235]");
  EXPECT_FALSE(KeysLeft());
}

TEST_F(DownloadBasketTest, ClearingMarksShowsProgressAndKeepsTheMarksFile) {
  TestEntry freeMarked = FreeSlot("B.ZIP");
  freeMarked.Marked = true;
  WriteCatalogue({Named("A.ZIP", true), freeMarked, Named("C.ZIP", true), Named("D.ZIP")});
  WriteMarks({"A.ZIP", "C.ZIP"});
  ClearMarks();
  // Four blocks for four catalogue records, although just two are this caller's marks: the
  // progress follows the records gone through.
  EXPECT_EQ(Row(2), "Clearing marked files \xFE\xFE\xFE\xFE");
  EXPECT_EQ(ScreenAttrAt(1, 2), 0x04);
  EXPECT_EQ(ScreenAttrAt(23, 2), 0x03);
  EXPECT_EQ(WhereY(), 3);
  // The free slot keeps its flag, because WriteCatalogue gives the call no mark for a deleted
  // entry. Clearing works on the catalogue's flags; the names in the marks file stay.
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(MarkNames(), (std::vector<std::string>{"A.ZIP", "C.ZIP"}));
}

}  // namespace
