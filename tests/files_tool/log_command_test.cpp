// log over a fixture activity.log: code page 437 as UTF-8, plain line ends, the last lines.
#include "files_tool/tool_fixture.h"

namespace {

// Writes raw log bytes, runs the log command and compares the UTF-8 text it prints. Log clears
// earlier output, so one test can ask for several tails.
class LogTest : public ToolTest {
 protected:
  int Log(LogOptions options = {}) {
    ClearOutput();
    return LogCommand(options, Out, Err);
  }
};

TEST_F(LogTest, ShowsTheLogAsUtf8WithPlainLineEnds) {
  // Mixes CRLF, lone LF and lone CR, and leaves the last line unended; the output ends every line
  // with LF.
  WriteTestFile("ACTIVITY.LOG", std::string(3, '\xC4') + "\r\n" +
                                    "Downloaded : Caf\x82.ZIP\r\n\r\nlone LF\nlone CR\rlast");
  EXPECT_EQ(Log(), ExitDone);
  EXPECT_EQ(Out.str(), "───\nDownloaded : Café.ZIP\n\nlone LF\nlone CR\nlast\n");
  EXPECT_EQ(Log({.Tail = 2}), ExitDone);
  EXPECT_EQ(Out.str(), "lone CR\nlast\n");
  EXPECT_EQ(Log({.Tail = 0}), ExitDone);
  EXPECT_EQ(Out.str(), "");
}

TEST_F(LogTest, ControlBytesShowAsTheirGlyphsNeverReachingTheTerminal) {
  // Byte 0x1B is the left arrow in code page 437.
  WriteTestFile("activity.log", "Ada\x1b[2J entered\r\n");
  EXPECT_EQ(Log(), ExitDone);
  EXPECT_EQ(Out.str(), "Ada←[2J entered\n");
}

TEST_F(LogTest, NoLogIsAFileError) {
  EXPECT_EQ(Log(), ExitFileError);
  EXPECT_EQ(Err.str(), "quarrybox-files: activity.log: there is no log to read\n");
}

}  // namespace
