/*
 * Checks the DOS text file layer against real host files: the fixture sets up or reads back the
 * bytes directly, while the layer reaches the same files by DOS name in either letter case. Most
 * read tests go through one helper that opens, collects lines up to the end and closes. The steps
 * of a test share one Text record, so what an earlier step left open decides what the next call
 * returns.
 */
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/text_file.h"
#include "temp_dir_fixture.h"

namespace {

class TextFileTest : public TempDirTest {
 protected:
  TextFile Text;

  void TearDown() override {
    // Fd is -1 when nothing is open. The result is dropped because closing a file on a full disk
    // reports an error.
    if (Text.File.Fd >= 0) (void)TextClose(Text);  // what a test left open
    TempDirTest::TearDown();
  }

  std::vector<std::string> ReadLines(const std::string& content, bool ctrlZEnds = false) {
    MakeFile("t.txt", content);
    std::vector<std::string> lines;
    EXPECT_EQ(TextOpenRead("T.TXT", Text, ctrlZEnds), DosOk);
    // The bound keeps a TextEof that never turns true from hanging the test.
    for (int guard = 0; !TextEof(Text) && guard < 100; ++guard) {
      std::string line;
      EXPECT_EQ(TextReadLine(Text, line), DosOk);
      lines.push_back(line);
    }
    EXPECT_EQ(TextClose(Text), DosOk);
    return lines;
  }

  using Lines = std::vector<std::string>;
};

// A CR directly followed by LF is one line end; any other CR or LF is one by itself. So a CR CR LF
// b LF CR c gives a, an empty line, b, an empty line and c. A line end at the very end starts no
// further line.
TEST_F(TextFileTest, LinesEndAtCrLfLfOrCr) {
  const struct {
    std::string Content;
    Lines Expected;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"a\r\r\nb\n\rc", {"a", "", "b", "", "c"}},
      {"\n\n", {"", ""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLines(c.Content), c.Expected) << c.Content;
}

TEST_F(TextFileTest, LongLineKeeps255Characters) {
  // Characters 256 to 300 are dropped, not returned as a second line.
  std::string longLine(300, 'a');
  EXPECT_EQ(ReadLines(longLine + "\r\nnext"), (Lines{std::string(255, 'a'), "next"}));
}

// The CR ends one read chunk and its LF begins the next.
TEST_F(TextFileTest, CrLfAcrossTheReadBufferIsOneLineEnd) {
  std::string first(4095, 'x');
  EXPECT_EQ(ReadLines(first + "\r\nnext\r\n"), (Lines{std::string(255, 'x'), "next"}));
  // Now the CR opens the second chunk with no LF behind it, so the z must not be swallowed.
  std::string exact(4096, 'y');
  EXPECT_EQ(ReadLines(exact + "\rz"), (Lines{std::string(255, 'y'), "z"}));
}

TEST_F(TextFileTest, CtrlZEndsTheTextOnlyWhenAsked) {
  // The literal is split because a hex escape would take the c and d as further digits.
  EXPECT_EQ(ReadLines("ab\x1A" "cd\r\nef", true), (Lines{"ab"}));
  EXPECT_EQ(ReadLines("ab\r\n\x1A", true), (Lines{"ab"}));
  EXPECT_EQ(ReadLines("ab\x1A" "cd\r\nef", false), (Lines{"ab\x1A" "cd", "ef"}));
}

TEST_F(TextFileTest, CharactersIncludeLineEndsAndStopAtTheEnd) {
  MakeFile("t.txt", "a\r\n\x1Az");
  ASSERT_EQ(TextOpenRead("t.txt", Text, true), DosOk);
  std::string seen;
  char c;
  while (!TextEof(Text)) {
    ASSERT_EQ(TextReadChar(Text, c), DosOk);
    seen += c;
  }
  EXPECT_EQ(seen, "a\r\n");
  EXPECT_EQ(TextReadChar(Text, c), ErrDiskReadError);
  // At the end a character read fails, but a line read succeeds and must empty the string it is
  // given.
  std::string line = "stale";
  EXPECT_EQ(TextReadLine(Text, line), DosOk);
  EXPECT_EQ(line, "");
}

TEST_F(TextFileTest, ReadOnlyFileCanBeRead) {
  MakeFile("ro.txt", "text\r\n", 0444);
  ASSERT_EQ(TextOpenRead("RO.TXT", Text), DosOk);
  std::string line;
  EXPECT_EQ(TextReadLine(Text, line), DosOk);
  EXPECT_EQ(line, "text");
  EXPECT_EQ(TextOpenRead("missing.txt", Text), ErrFileNotFound);
}

TEST_F(TextFileTest, WritesAreBufferedUntilClose) {
  MakeFile("out.txt", "old contents that go away");
  ASSERT_EQ(TextCreate("OUT.TXT", Text), DosOk);
  EXPECT_EQ(TextWrite(Text, "x"), DosOk);
  EXPECT_EQ(TextWriteLine(Text, "line"), DosOk);
  // TextCreate has already cut the old contents, while the seven bytes of xline and its CR LF
  // still wait in memory.
  EXPECT_EQ(ReadFile("out.txt"), "");
  std::string big(5000, 'b');
  EXPECT_EQ(TextWriteLine(Text, big), DosOk);
  EXPECT_EQ(TextClose(Text), DosOk);
  EXPECT_EQ(ReadFile("out.txt"), "xline\r\n" + big + "\r\n");
}

TEST_F(TextFileTest, AppendAddsBehindTheTextAndItsCtrlZ) {
  MakeFile("plain.log", "a\r\n");
  MakeFile("padded.log", "a\r\n\x1A\x1A\x1A");
  for (const char* name : {"PLAIN.LOG", "PADDED.LOG"}) {
    ASSERT_EQ(TextAppend(name, Text), DosOk) << name;
    EXPECT_EQ(TextWriteLine(Text, "b"), DosOk);
    EXPECT_EQ(TextClose(Text), DosOk);
  }
  EXPECT_EQ(ReadFile("plain.log"), "a\r\nb\r\n");
  // The three Ctrl-Z bytes are cut off first; otherwise a reader that stops at Ctrl-Z would miss
  // the new line.
  EXPECT_EQ(ReadFile("padded.log"), "a\r\nb\r\n");
  EXPECT_EQ(TextAppend("missing.log", Text), ErrFileNotFound);
  EXPECT_EQ(Text.File.Fd, -1);
}

// Two nodes logging at the same moment, also the first call of all (one creates the log,
// the other appends): each one's lines go behind the other's, none truncates them.
TEST_F(TextFileTest, AppendsOpenAtOnceKeepEachOthersLines) {
  struct Case {
    const char* Name;
    int (*Open)(const std::string&, TextFile&);
    const char* Before;  // the log as it stands, or null for none
  };
  for (Case c : {Case{"append", TextAppend, "a\r\n"},
                 Case{"append or create, missing", TextAppendOrCreate, nullptr}}) {
    SCOPED_TRACE(c.Name);
    std::remove((Dir + "/activity.log").c_str());
    if (c.Before) MakeFile("activity.log", c.Before);
    TextFile other;
    // Both opens come before the first write. A write position fixed at open would put "second"
    // over "first", and a second open that truncates would lose the log.
    ASSERT_EQ(c.Open("activity.log", Text), DosOk);
    ASSERT_EQ(c.Open("ACTIVITY.LOG", other), DosOk);
    EXPECT_EQ(TextWriteLine(Text, "first"), DosOk);
    EXPECT_EQ(TextClose(Text), DosOk);
    EXPECT_EQ(TextWriteLine(other, "second"), DosOk);
    EXPECT_EQ(TextClose(other), DosOk);
    EXPECT_EQ(ReadFile("activity.log"), std::string(c.Before ? c.Before : "") +
                                            "first\r\nsecond\r\n");
  }
}

TEST_F(TextFileTest, FullDiskIsReportedAtWriteOrClose) {
  // Linux fails writes to /dev/full with "no space left". Five characters and a line end stay
  // buffered, so the error shows at close; 5000 characters overflow the buffer, so the write
  // itself reports it.
  ASSERT_EQ(symlink("/dev/full", (Dir + "/full").c_str()), 0);
  ASSERT_EQ(TextCreate("full", Text), DosOk);
  EXPECT_EQ(TextWriteLine(Text, "small"), DosOk);
  EXPECT_EQ(TextClose(Text), ErrDiskWriteError);

  ASSERT_EQ(TextCreate("full", Text), DosOk);
  EXPECT_EQ(TextWrite(Text, std::string(5000, 'x')), ErrDiskWriteError);
}

TEST_F(TextFileTest, WrongDirectionAndClosedFiles) {
  MakeFile("in.txt", "x");
  char c;
  std::string line;
  EXPECT_EQ(TextReadChar(Text, c), ErrFileNotOpen);
  EXPECT_EQ(TextWrite(Text, "x"), ErrFileNotOpen);
  EXPECT_EQ(TextClose(Text), ErrFileNotOpen);

  ASSERT_EQ(TextOpenRead("in.txt", Text), DosOk);
  EXPECT_EQ(TextWriteLine(Text, "x"), ErrFileNotOpenForOutput);
  EXPECT_EQ(TextClose(Text), DosOk);

  ASSERT_EQ(TextCreate("out.txt", Text), DosOk);
  EXPECT_EQ(TextReadLine(Text, line), ErrFileNotOpenForInput);
  // A file open for output counts as at its end, so a read loop over it stops at once.
  EXPECT_TRUE(TextEof(Text));
}

}  // namespace
