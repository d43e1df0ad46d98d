// The copy with its progress display.
#include "door/copy_progress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door_test_support.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "support/captured_line.h"
#include "support/local_screen.h"
#include "util/file_helpers.h"

namespace {

namespace fs = std::filesystem;

// Checks a file copy by what it leaves on the screen, in the caller's captured output and on disk.
// WindowRows builds the expected coloured window and ExpectWindow compares it with screen rows 3
// to 12, while WrittenAt digs the intermediate numbers out of the output stream, since the screen
// keeps just the last ones. The plain variants switch AnsiEnabled off before the copy and expect
// text lines and dots. Failures that end the program run in a child process, where DumpScreen, set
// as exit handler, carries the screen to stderr for matching.
std::string Repeat(char c, int n) { return std::string(n, c); }

using CopyTest = ColourCallTest;

using CopyDeathTest = CopyTest;

// The window of a copy in progress, rows 3 to 12 of the screen.
std::vector<std::string> WindowRows(const std::string& from, const std::string& to,
                                    const std::string& total, const std::string& copied,
                                    const std::string& percent) {
  // Eight blanks put the left border in column 9. Between the borders lie 60 characters: a field
  // row is one blank, a 7-character label and 52 for the value, or a 16-character label and 43.
  const std::string In(8, ' ');
  const std::string Line = Repeat('\xC4', 60);
  // The padding is width minus the value's length, so a value must not be longer than its width: a
  // negative count would turn into a huge size in Repeat and throw.
  auto field = [&](const std::string& label, const std::string& value, int width) {
    return In + "\xB3 " + label + value + Repeat(' ', width - int(value.size())) + "\xB3\xDB";
  };
  // The right border falls in column 70 and the shadow in column 71. The top row has no shadow,
  // and the last row is shadow alone, from column 11 to 71. The percentage is not padded here, so
  // callers must pass three characters to keep the bar row 60 wide: 4 + 40 + 1 + 3 + 12.
  return {
      In + "\xC9" + Line + "\xBB",
      field("From : ", from, 52),
      field("To   : ", to, 52),
      In + "\xCC" + Line + "\xB9\xDB",
      field("Bytes to copy : ", total, 43),
      field("Bytes copied  : ", copied, 43),
      In + "\xCC" + Line + "\xB9\xDB",
      In + "\xB3    " + Repeat('\xDB', 40) + " " + percent + " % complete \xB3\xDB",
      In + "\xC8" + Line + "\xBC\xDB",
      In + "  " + Repeat('\xDF', 61),
  };
}

// Row i of the vector belongs to screen row 3 + i. EXPECT_EQ rather than ASSERT_EQ lets one run
// report all the rows that differ.
void ExpectWindow(const std::vector<std::string>& rows) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Row(3 + i), rows[i]) << "row " << 3 + i;
}

TEST_F(CopyTest, SmallFileShowsItsWholeBarAndTotalsWhenDone) {
  fs::create_directory("node1");
  // 5000 bytes are one block of 4096 and a rest of 904, far fewer blocks than the bar has cells.
  // The finished window must show all 40 cells all the same.
  std::string content(5000, 'q');
  WriteTestFile("SMALL.TXT", content);
  CopyFileWithProgress("SMALL.TXT", "node1");

  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "");
  ExpectWindow(WindowRows("SMALL.TXT", "node1\\SMALL.TXT", "5000", "5000", "100"));
  EXPECT_EQ(ReadTestFile("node1/SMALL.TXT"), content);
  EXPECT_EQ(ReadTestFile("SMALL.TXT"), content);
  EXPECT_EQ(WhereY(), 14);
  EXPECT_EQ(WhereX(), 1);

  // The columns follow from the layout in WindowRows: the value after "From : " starts at 11 + 7 =
  // 18, the first bar cell at 9 + 1 + 4 = 14 and the percentage at 14 + 40 + 1 = 55.
  EXPECT_EQ(ScreenAttrAt(9, 3), 8);     // frame
  EXPECT_EQ(ScreenAttrAt(71, 4), 8);    // shadow
  EXPECT_EQ(ScreenAttrAt(11, 4), 3);    // label
  EXPECT_EQ(ScreenAttrAt(18, 4), 15);   // value
  EXPECT_EQ(ScreenAttrAt(14, 10), 3);   // bar
  EXPECT_EQ(ScreenAttrAt(55, 10), 15);  // percentage
  EXPECT_EQ(ScreenAttrAt(60, 10), 3);   // " % complete"
}

// A size of zero leaves nothing to divide by, yet the display must end at 100 percent. The older,
// longer copy at the destination must be emptied, and the backslash already ending "node1\\" must
// not be doubled in the "To" line.
TEST_F(CopyTest, EmptyFileShowsZeroAndAHundredPercent) {
  fs::create_directory("node1");
  WriteTestFile("EMPTY.TXT", "");
  WriteTestFile("node1/EMPTY.TXT", "an older copy");
  CopyFileWithProgress("EMPTY.TXT", "node1\\");
  ExpectWindow(WindowRows("EMPTY.TXT", "node1\\EMPTY.TXT", "0", "0", "100"));
  EXPECT_EQ(ReadTestFile("node1/EMPTY.TXT"), "");
}

// The numbers written at one cursor position in the caller's stream (a colour code
// may come between), in order.
std::vector<std::string> WrittenAt(const std::string& stream, int column, int row) {
  // The cursor sequence carries the row before the column, the reverse of this function's
  // parameters. The group takes blanks as well as digits, so right-aligned numbers keep their
  // padding, as in "  1".
  std::regex at("\x1b\\[" + std::to_string(row) + ";" + std::to_string(column) +
                "H(?:\x1b\\[[0-9;]*m)?([ 0-9]+)");
  std::vector<std::string> values;
  for (std::sregex_iterator m(stream.begin(), stream.end(), at), end; m != end; ++m)
    values.push_back((*m)[1]);
  return values;
}

// BlocksPerCell is the size in whole 4096-byte blocks, divided by the 40 cells and rounded down:
// 1638400 / 4096 = 400 gives 10, and 2000000 / 4096 = 488 gives 12. PercentRises counts the
// percentages written before the closing 100.
struct LargeCase {
  int32_t Size;
  int32_t BlocksPerCell;
  int PercentRises;
};

TEST_F(CopyTest, LargeFileFillsTheBarCellByCellAndCountsUp) {
  for (LargeCase c : {LargeCase{1638400, 10, 100}, LargeCase{2000000, 12, 98}}) {
    SCOPED_TRACE(c.Size);
    ResetLocalScreen();
    fs::remove_all("node1");
    fs::create_directory("node1");
    WriteTestFile("BIG.ZIP", std::string(c.Size, 'b'));
    // Empties the capture, so that the stream taken after the copy holds nothing from the setup or
    // the previous case.
    TakeCaptured();
    CopyFileWithProgress("BIG.ZIP", "node1");
    std::string stream = TakeCaptured();

    // Column 27, row 8 is where the "Bytes copied" value starts. One number is due per bar cell,
    // then the exact size, hence 41. With 12 blocks per cell the fortieth reads 40 * 12 * 4096 =
    // 1966080, and the last must still reach 2000000.
    std::vector<std::string> copied = WrittenAt(stream, 27, 8);
    ASSERT_EQ(copied.size(), 41u);
    for (int k = 1; k <= 40; ++k)
      EXPECT_EQ(copied[k - 1], std::to_string(k * c.BlocksPerCell * 4096));
    EXPECT_EQ(copied[40], std::to_string(c.Size));

    // With 1638400 bytes the count climbs from 1 to 100 and 100 is then written once more, 101
    // values in all. With 2000000 the climb stops at 98, as 1966080 bytes are 98.3 percent, and
    // the closing 100 is the 99th value.
    std::vector<std::string> percent = WrittenAt(stream, 55, 10);
    ASSERT_EQ(percent.size(), size_t(c.PercentRises) + 1);
    EXPECT_EQ(percent[0], "  1");
    EXPECT_EQ(percent[9], " 10");
    EXPECT_EQ(percent[c.PercentRises - 1], c.PercentRises == 100 ? "100" : " 98");
    EXPECT_EQ(percent.back(), "100");

    std::string size = std::to_string(c.Size);
    ExpectWindow(WindowRows("BIG.ZIP", "node1\\BIG.ZIP", size, size, "100"));
    EXPECT_EQ(fs::file_size("node1/BIG.ZIP"), uintmax_t(c.Size));
  }
}

TEST_F(CopyTest, PlainCopyWritesLinesAndARowOfDots) {
  CallerInfo.AnsiEnabled = false;
  fs::create_directory("node1");
  WriteTestFile("SMALL.TXT", "12345");
  CopyFileWithProgress("SMALL.TXT", "node1");
  std::vector<std::string> rows;
  // Stops at row 23 because rows 24 and 25 belong to the status lines, which are no part of the
  // copy's output.
  for (int y = 1; y <= 23; ++y)
    if (!Row(y).empty()) rows.push_back(Row(y));
  std::vector<std::string> expected = {"Copy From : SMALL.TXT", "Copy To   : node1\\SMALL.TXT",
                                       "Filesize  : 5", Repeat('.', 40)};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(Row(6), Repeat('.', 40));
  EXPECT_EQ(ReadTestFile("node1/SMALL.TXT"), "12345");
  // Without colour the caller must not receive a single escape character, be it for cursor moves
  // or colours.
  EXPECT_EQ(TakeCaptured().find('\x1b'), std::string::npos);
}

// 488 whole blocks at 12 per dot make 40 dots with 8 blocks left over. That remainder must not add
// a forty-first dot.
TEST_F(CopyTest, PlainCopyOfALargeFileDrawsOneDotPerCell) {
  CallerInfo.AnsiEnabled = false;
  fs::create_directory("node1");
  WriteTestFile("BIG.ZIP", std::string(2000000, 'b'));
  TakeCaptured();
  CopyFileWithProgress("BIG.ZIP", "node1");
  EXPECT_EQ(Row(6), Repeat('.', 40));
  std::string stream = TakeCaptured();
  // "Filesize  : 2000000" is 19 characters long, so a search starting 20 further on passes the one
  // rightful mention of the size. Finding it again would mean that a running byte count was sent
  // to a plain caller.
  EXPECT_EQ(stream.find("2000000", stream.find("Filesize") + 20), std::string::npos);
}

// A disk that fills up under the copy: the destination leads to /dev/full.
TEST_F(CopyTest, ACopyThatCannotBeCompletedLeavesNothingBehind) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour);
    CallerInfo.AnsiEnabled = colour;
    ResetLocalScreen();
    fs::remove_all("node1");
    fs::create_directory("node1");
    WriteTestFile("BIG.ZIP", std::string(20000, 'b'));
    // Writes to /dev/full fail with "No space left on device", which gives a full disk without
    // filling one.
    fs::create_symlink("/dev/full", "node1/BIG.ZIP");
    TakeCaptured();
    EXPECT_FALSE(CopyFileWithProgress("BIG.ZIP", "node1"));
    // symlink_status looks at the link itself. Following it would find /dev/full, which still
    // exists, and would hide whether the copy removed its own directory entry.
    EXPECT_FALSE(fs::exists(fs::symlink_status("node1/BIG.ZIP")));
    EXPECT_EQ(ReadTestFile("BIG.ZIP"), std::string(20000, 'b'));
    std::string shown = "Copy incomplete: " + fs::current_path().string() +
                        "/node1/BIG.ZIP: No space left on device";
    int row = colour ? 14 : 10;  // four lines below the copy display, as always
    // The message runs over the end of the row, so the first part is taken at its full 80 columns
    // and the rest from the row below.
    EXPECT_EQ(ScreenRowText(row) + Row(row + 1), shown);
    EXPECT_EQ(ScreenAttrAt(1, row), colour ? 4 : 7);
    std::string sent = TakeCaptured();
    EXPECT_EQ(sent.find("Copy incomplete"), std::string::npos) << "the sysop's alone";
    // The file size, 20000, does not contain "100", so a match could not come from the size line.
    EXPECT_EQ(sent.find("100"), std::string::npos) << "no sign of a finished copy";
  }
}

// Shows the local screen where the death test can match it: non-blank rows, with the
// attribute of their first character and code page 437 bytes above 127 as "#".
void DumpScreen() {
  // Writes to stderr because that is the stream a death test matches. Bytes above 127 are replaced
  // so that the patterns can stay plain text.
  for (int y = 1; y <= 23; ++y) {
    std::string row = Row(y);
    if (row.empty()) continue;
    for (char& ch : row)
      if (static_cast<unsigned char>(ch) > 127) ch = '#';
    std::fprintf(stderr, "[%d]%s\n", ScreenAttrAt(1, y), row.c_str());
  }
}

// The statements run in a child process, so the exit handler and the switch to plain text set
// there do not reach the parent or the next check. The first pattern ends in $ and so fixes the
// order too: the screen message, then the "quarrybox:" line with the system's reason, and nothing
// after it.
TEST_F(CopyDeathTest, MissingSourceOrDirectoryStopsWithExitCodeOne) {
  fs::create_directory("node1");
  WriteTestFile("THERE.TXT", "x");
  EXPECT_EXIT(
      {
        SetExitHandler(DumpScreen);
        CopyFileWithProgress("GONE.TXT", "node1");
      },
      testing::ExitedWithCode(1),
      "\\[14\\]# Error : File GONE.TXT does not exist!\n"
      "quarrybox: Error : File GONE.TXT does not exist! \\(/.*/GONE.TXT: No such file or "
      "directory\\)\n$");
  EXPECT_FALSE(fs::exists("node1/GONE.TXT"));
  EXPECT_EXIT(
      {
        SetExitHandler(DumpScreen);
        CopyFileWithProgress("THERE.TXT", "nodir");
      },
      testing::ExitedWithCode(1), "\\[14\\]# Error : Directory nodir\\\\ does not exist!\n");
  EXPECT_EXIT(
      {
        SetExitHandler(DumpScreen);
        CallerInfo.AnsiEnabled = false;
        CopyFileWithProgress("GONE.TXT", "node1");
      },
      testing::ExitedWithCode(1), "\\[7\\]# Error : File GONE.TXT does not exist!\n");
  EXPECT_EQ(ReadTestFile("THERE.TXT"), "x");
}

// The source is only read: a read-only one copies like any other, and stays as it was.
TEST_F(CopyTest, ReadOnlySourceIsCopied) {
  fs::create_directory("node1");
  WriteTestFile("LOCKED.TXT", "locked");
  // Without write permission, opening the source for reading and writing would be refused to an
  // ordinary user. The copy has to ask for reading alone.
  chmod("LOCKED.TXT", 0444);
  CopyFileWithProgress("LOCKED.TXT", "node1");
  EXPECT_EQ(ReadTestFile("node1/LOCKED.TXT"), "locked");
  EXPECT_EQ(ReadTestFile("LOCKED.TXT"), "locked");
  EXPECT_EQ(FileLength("LOCKED.TXT"), 6);
}

}  // namespace
