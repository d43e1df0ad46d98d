// The whole-catalogue listing with stand-ins for the archiver and the protocol driver:
// scripts on a temporary PATH that note their arguments; the archiver keeps a copy of
// the listing it was given, since the door removes its work directory afterwards.
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "caller/catalogue_fixture.h"
#include "caller/catalogue_listing.h"
#include "door/call_state.h"
#include "runner/runner.h"

namespace {

// Runs BuildListing from the typed key to the finished transfer and compares what it leaves
// behind. SetUp puts two shell scripts first on the PATH, Build queues the keys, runs the listing
// and checks that the keys were used up, and the tests then read listing.copy, the logs and the
// local screen. The archive is a plain copy of the listing, so the two have the same size. The
// scripts append to their logs, so a test that runs several cases removes the logs it compares
// before each one.
const char* const CopyingArchiver =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$*\" >> pkzip.log\n"
    "cp node1/QBOXALL.LST listing.copy\n"
    "cp node1/QBOXALL.LST node1/QBOXALL.ZIP\n";
const char* const RecordingDriver = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> driver.log\n";

// The name and size fill 25 columns, then come a blank, the password mark and a blank, so
// descriptions start after 28 characters and further lines are indented by as many.
const std::string Indent(28, ' ');

// Lines with their CR LF ends checked: a line without one comes back with "<no CR LF>".
std::vector<std::string> CrLfLines(const std::string& text) {
  // "a\r\nb" gives "a" and "b<no CR LF>". A CR LF at the very end adds no empty line, and an empty
  // text gives no lines.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// True for directories too, which the checks on node1 rely on. stat follows links, so a link to
// nothing counts as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Signature, width, height and flags take 11 bytes, and the rest is filled with zeros up to size.
// GIF stores its numbers low byte first: 640 is 0x0280 and goes out as 80 02.
std::string Gif(int width, int height, uint8_t flags, size_t size) {
  std::string bytes = "GIF89a";
  for (int v : {width, height}) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  bytes += static_cast<char>(flags);
  bytes.resize(size, '\0');
  return bytes;
}

// The level stays 0 and the password empty, so the caller sees the entry unless the test changes
// it. Passing {""} as the description brings out "No Description".
TestEntry Listed(const std::string& name, std::vector<std::string> desc = {"A file"}) {
  TestEntry entry;
  entry.Name = name;
  entry.Desc = std::move(desc);
  return entry;
}

class CatalogueListingTest : public CatalogueTest {
 protected:
  std::string SavedPath;

  // The base comes first because it creates the directories and resets the door's state; the port
  // and node set here would not be certain to outlast that reset. Node 1 gives the work directory
  // node1, and port 2 appears in the driver's arguments.
  void SetUp() override {
    CatalogueTest::SetUp();
    SavedPath = std::getenv("PATH");
    mkdir("bin", 0755);
    setenv("PATH", (Dir.Path + "/bin:/usr/bin:/bin").c_str(), 1);
    Install("pkzip", CopyingArchiver);
    Install("dsz", RecordingDriver);
    CallerInfo.ComPort = 2;
    CallerInfo.NodeNumber = 1;
  }

  // The PATH belongs to the whole process, so later tests would otherwise go on searching this
  // test's bin.
  void TearDown() override { setenv("PATH", SavedPath.c_str(), 1); }

  static void Install(const std::string& name, const std::string& script) {
    WriteTestFile("bin/" + name, script);
    chmod(("bin/" + name).c_str(), 0755);
  }

  // The entries are counted afresh because the catalogue may just have been rewritten. The keys
  // are queued before the call since BuildListing reads them while it runs; an empty string
  // therefore states that no question is asked.
  static void Build(const std::string& keys) {
    CountFileEntries();
    Keys(keys);
    BuildListing();
    EXPECT_FALSE(KeysLeft());
  }

  // Splits at LF alone, so a CR stays on the line. That is why the expected activity.log lines end
  // in "\r" and those of the scripts' logs do not.
  static std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadTestFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static bool ScreenShows(const std::string& text) {
    for (int y = 1; y <= 23; ++y)
      if (ScreenRowText(y).find(text) != std::string::npos) return true;
    return false;
  }
};

// Eight lines, the last one empty, so the first entry stands at index 8. The title line is 21 + 34
// + 22 = 77 characters between its two borders, 79 in total.
const std::vector<std::string> Head = {
    "\xC9" + std::string(77, '\xC4') + "\xBB",
    "\xB3" + std::string(77, ' ') + "\xB3",
    "\xB3" + std::string(21, ' ') + "FileList created by QuarryBOX v1.1" + std::string(22, ' ') +
        "\xB3",
    "\xB3" + std::string(77, ' ') + "\xB3",
    "\xC8" + std::string(77, '\xC4') + "\xBC",
    "\xFE" + std::string(77, '\xC4') + "\xFE",
    "\xFE" + std::string(77, '\xC4') + "\xFE",
    "",
};
const std::string Closing =
    "\xFE" + std::string(28, '\xC4') + "\xFE END OF LIST \xFE" + std::string(33, '\xC4') + "\xFE";

TEST_F(CatalogueListingTest, TheListingLineByLine) {
  AddFile("FIRST.ZIP", 1234);
  AddFile("SECRET.ZIP", 10);
  AddFile("HIGH.ZIP", 1);
  AddFile("ABCDEFGH.ZIP", 1048576);
  // The low three bits of the flags are 7, which in GIF means 2^(7+1) = 256 colours, the last
  // figure of "640x480x256".
  WriteTestFile("files/PIC.gif", Gif(640, 480, 0xF7, 100));
  TestEntry first = Listed("FIRST.ZIP", {"First file", "", "Third line"});
  TestEntry secret = Listed("SECRET.ZIP", {""});
  secret.Password = "pw";
  TestEntry high = Listed("HIGH.ZIP");
  high.SecLevel = 11;
  TestEntry picture = Listed("PIC.gif", {"A picture"});
  TestEntry last =
      Listed("ABCDEFGH.ZIP", {"Line 1", "Line 2", "", "", "", "", "", "", "", "Line 10"});
  // Seven records give five listed entries: HIGH.ZIP lies above the caller's level 10 and DEL.ZIP
  // is a free slot. GONE.ZIP has no file on disk, so it is listed as offline.
  WriteCatalogue({first, secret, Listed("GONE.ZIP"), high, FreeSlot("DEL.ZIP"), picture, last});
  Build("Z");

  std::vector<std::string> expected = Head;
  for (const std::string& line : {
           std::string("FIRST.ZIP          [1234]   First file"),
           Indent + "Third line",
           std::string("SECRET.ZIP           [10] P No Description"),
           std::string("GONE.ZIP        [OFFLINE]   A file"),
           std::string("PIC.gif             [100]   A picture"),
           Indent + "Version: GIF89a Res: 640x480x256",
           std::string("ABCDEFGH.ZIP    [1048576]   Line 1"),
           Indent + "Line 2",
           Indent + "Line 10",
           std::string(""),
           Closing,
       })
    expected.push_back(line);
  EXPECT_EQ(CrLfLines(ReadTestFile("listing.copy")), expected);
  EXPECT_EQ(Head[2].size(), 79u);
  EXPECT_EQ(Closing.size(), 78u);
  EXPECT_EQ(ListingHeadLine(3), Head[2]);
  EXPECT_EQ(ListingClosingLine(), Closing);

  // The door passes lower-case names with a backslash. The script just notes them and works on its
  // own fixed paths.
  EXPECT_EQ(FileLines("pkzip.log"), std::vector<std::string>{"node1\\qboxall node1\\qboxall.lst"});
  EXPECT_EQ(FileLines("driver.log"), std::vector<std::string>{"port 2 sz node1\\qboxall.zip"});
  EXPECT_EQ(FileLines("activity.log"),
            (std::vector<std::string>{"Successfully ZIP'd QBOXALL.LST\r",
                                      "Successful transfer of QBOXALL.ZIP\r"}));
  EXPECT_TRUE(ScreenShows("Transfer Successful!"));
  EXPECT_FALSE(Exists("node1"));
  EXPECT_EQ(MarkedFlags(), std::vector<bool>(7, false));
}

// Whatever an entry's name or its file is like, the listing is written to its end: what
// cannot be read is offline, and a GIF too short for its header has no GIF line.
TEST_F(CatalogueListingTest, OddNamesAndFilesAreListedOffline) {
  // The file exists beside files\, so "..\DOOR.SYS" would show a size if the name were followed
  // out of that directory.
  WriteTestFile("DOOR.SYS", "the caller's data");
  WriteTestFile("files/LOCKED.ZIP", "12345");
  chmod("files/LOCKED.ZIP", 0444);
  // 12 bytes is one short of GIF's 13-byte header.
  WriteTestFile("files/SHORT.GIF", Gif(640, 480, 0xF7, 12));
  mkdir("files/ADIR", 0755);
  ASSERT_EQ(symlink("NOWHERE", "files/LINK.ZIP"), 0);
  std::vector<TestEntry> entries;
  for (const char* name :
       {"*.*", "?.ZIP", ".", "..", "", "..\\DOOR.SYS", "ADIR", "LINK.ZIP", "LOCKED.ZIP",
        "SHORT.GIF"})
    entries.push_back(Listed(name, {""}));
  WriteCatalogue(entries);
  Build("Q");

  std::vector<std::string> lines = CrLfLines(ReadTestFile("listing.copy"));
  // 8 head lines, 10 entries, an empty line and the closing line make 20. A GIF line for SHORT.GIF
  // would make it 21.
  ASSERT_EQ(lines.size(), 8u + entries.size() + 2);
  const std::string offline = "    [OFFLINE]   No Description";
  // The last two names, LOCKED.ZIP and SHORT.GIF, can be read and are checked by themselves below.
  // Names are padded to 12 characters, so one added here must not be longer.
  for (size_t i = 0; i + 2 < entries.size(); ++i)
    EXPECT_EQ(lines[8 + i], std::string(entries[i].Name).append(12 - entries[i].Name.size(), ' ') +
                                offline);
  EXPECT_EQ(lines[16], "LOCKED.ZIP            [5]   No Description");
  EXPECT_EQ(lines[17], "SHORT.GIF            [12]   No Description");
  EXPECT_EQ(lines[19], Closing);
  EXPECT_FALSE(Exists("node1"));
}

TEST_F(CatalogueListingTest, AHigherLevelSeesMore) {
  TestEntry high = Listed("HIGH.ZIP");
  high.SecLevel = 11;
  WriteCatalogue({high});
  Build("Q");
  // 8 head lines plus the empty and closing lines: at level 10 the entry of level 11 leaves no
  // trace.
  EXPECT_EQ(CrLfLines(ReadTestFile("listing.copy")).size(), 10u);
  CallerInfo.SecurityLevel = 11;
  Build("Q");
  EXPECT_EQ(CrLfLines(ReadTestFile("listing.copy"))[8], "HIGH.ZIP        [OFFLINE]   A file");
}

TEST_F(CatalogueListingTest, AnEmptyCatalogueIsTheHeadAndTheClosingLine) {
  Build("Q");
  std::vector<std::string> expected = Head;
  expected.push_back("");
  expected.push_back(Closing);
  EXPECT_EQ(CrLfLines(ReadTestFile("listing.copy")), expected);
}

TEST_F(CatalogueListingTest, EachProtocolKeyAndQuit) {
  struct Case {
    std::string Key;
    std::string Echo;
    std::string Command;  // empty: nothing sent
  } cases[] = {
      {"z", "Zmodem", "sz"}, {"y", "Ymodem", "sb"},     {"x", "Xmodem", "sx"},
      {"g", "Ymodem-G", "sb -g"}, {"aq", "Quit", ""},  // keys outside the set are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    std::remove("driver.log");
    std::remove("activity.log");
    ResetLocalScreen();
    // Set to a protocol of its own so that a key such as "z" would show if the listing stored its
    // choice here.
    Call.CurrentProtocol = 'y';
    Build(c.Key);
    if (c.Command.empty()) {
      EXPECT_FALSE(Exists("driver.log"));
      EXPECT_EQ(FileLines("activity.log"),
                std::vector<std::string>{"Successfully ZIP'd QBOXALL.LST\r"});
      EXPECT_TRUE(ScreenShows("uit : Quit"));
    } else {
      EXPECT_EQ(FileLines("driver.log"),
                std::vector<std::string>{"port 2 " + c.Command + " node1\\qboxall.zip"});
    }
    EXPECT_EQ(Call.CurrentProtocol, 'y') << "the basket's protocol is another matter";
    EXPECT_FALSE(Exists("node1"));
  }
}

TEST_F(CatalogueListingTest, TheOfferShowsTheArchiveAndTheQuestion) {
  Build("Q");
  // The row is searched for, and the other lines are then checked relative to it.
  int row = RowStarting("QBOXALL.ZIP [");
  ASSERT_NE(row, 0);
  std::string size = std::to_string(ReadTestFile("listing.copy").size());
  EXPECT_EQ(Row(row - 3), "Zipping Successful!");
  EXPECT_EQ(ScreenAttrAt(1, row - 3), 4);
  EXPECT_EQ(Row(row), "QBOXALL.ZIP [" + size + "]");
  EXPECT_EQ(Row(row + 1), "Send using [Z]modem, [Y]modem, [X]modem, Ymodem[G], [Q]uit : Quit");
  EXPECT_EQ(ScreenAttrAt(1, row), 3);
  // "QBOXALL.ZIP [" is 13 characters long, so column 14 holds the first digit of the size.
  EXPECT_EQ(ScreenAttrAt(14, row), 11);
  EXPECT_EQ(ScreenAttrAt(13, row + 1), 9);
}

TEST_F(CatalogueListingTest, AnArchiverThatFailsOffersNothing) {
  struct Case {
    const char* Name;
    const char* Archiver;  // nullptr: none on the PATH
  } cases[] = {
      {"cannot be started", nullptr},
      {"leaves no archive", "#!/bin/sh\ncp node1/QBOXALL.LST listing.copy\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::remove("bin/pkzip");
    std::remove("activity.log");
    if (c.Archiver) Install("pkzip", c.Archiver);
    StartRunner();
    ResetLocalScreen();
    Build("");
    // The second script runs and ends normally but makes no archive. The error must therefore come
    // from the missing file, while "Program file not found" belongs to the first case alone.
    EXPECT_EQ(ScreenShows("Program file not found"), c.Archiver == nullptr);
    int row = RowStarting("Error Zipping Filelist!  Notify Sysop!");
    EXPECT_NE(row, 0);
    EXPECT_EQ(ScreenAttrAt(1, row), 4);
    EXPECT_EQ(FileLines("activity.log"), std::vector<std::string>{"Error on ZIP'ing QBOXALL.LST\r"});
    EXPECT_FALSE(Exists("driver.log"));
    EXPECT_FALSE(Exists("node1"));
  }
}

TEST_F(CatalogueListingTest, ADriverThatCannotBeFound) {
  // The archiver still works here, so the log has to show the zipping as done and the transfer as
  // failed.
  Records.Settings.DriverName = "nodriver";
  Build("Z");
  EXPECT_TRUE(ScreenShows("Program file not found"));
  EXPECT_TRUE(ScreenShows("Error on Transfer!"));
  EXPECT_EQ(FileLines("activity.log"),
            (std::vector<std::string>{"Successfully ZIP'd QBOXALL.LST\r",
                                      "Error on transfer of QBOXALL.ZIP\r"}));
  EXPECT_FALSE(Exists("node1"));
}

}  // namespace
