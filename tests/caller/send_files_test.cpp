// Sending the marked files through a stand-in protocol driver: a script named dsz on a
// temporary PATH that notes its arguments and what it found staged.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "caller/catalogue_fixture.h"
#include "caller/send_files.h"
#include "caller/transfer_guard.h"
#include "door/activity_log.h"
#include "door/call_state.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/idle.h"
#include "platform/signals.h"
#include "runner/runner.h"
#include "support/captured_line.h"

namespace {

// Drives the copying and sending of marked files in a temporary directory and compares the traces
// they leave: the driver's log, the activity log, the marks, the screen and the staging directory.
// MarkThree builds the usual starting state, Send stages and then sends, and DriverRuns, Log and
// ScreenShows read the result back. Both logs grow with each run, so a test that sends more than
// once deletes them in between when it compares them whole. The tests that end the door do so in a
// child process and judge it by its exit code and the files it leaves.
const std::string Separator(78, '\xC4');

// Its arguments, then the names in the staging directory, one line per run.
const char* const RecordingDriver =
    "#!/bin/sh\n"
    "printf '%s |' \"$*\" >> driver.log\n"
    "for f in files/node1/*; do [ -e \"$f\" ] && printf ' %s' \"${f##*/}\" >> driver.log; done\n"
    "echo >> driver.log\n";

// Drops the CR of a DOS line end, so expected lines are written without it. A final newline adds
// no element, but a blank line counts: "a\r\n\r\n" gives {"a", ""}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Set as exit handler in the child processes, so that whatever they log or remove on the way out
// is not the handler's doing.
void NoExitHandler() {}

TestEntry Named(const std::string& name, bool marked) {
  TestEntry entry;
  entry.Name = name;
  entry.Marked = marked;
  return entry;
}

class SendFilesTest : public CatalogueTest {
 protected:
  // PATH belongs to the whole process, so TearDown must put it back or later tests would look for
  // programs in this test's directory.
  std::string SavedPath;

  void SetUp() override {
    CatalogueTest::SetUp();
    SavedPath = std::getenv("PATH");
    mkdir("bin", 0755);
    setenv("PATH", (Dir.Path + "/bin:/usr/bin:/bin").c_str(), 1);
    InstallDriver("dsz", RecordingDriver);
    // Both numbers show up in the expected driver runs: "port 2" and the staging directory
    // files\node1.
    CallerInfo.ComPort = 2;
    CallerInfo.NodeNumber = 1;
  }

  void TearDown() override { setenv("PATH", SavedPath.c_str(), 1); }

  // Replaces a driver already installed under that name. A script that does not write driver.log
  // itself leaves DriverRuns with nothing new.
  static void InstallDriver(const std::string& name, const std::string& script) {
    WriteTestFile("bin/" + name, script);
    chmod(("bin/" + name).c_str(), 0755);
  }

  // A.ZIP, B.ZIP and C.ZIP marked (in this order in the marks file), D.ZIP not.
  static void MarkThree() {
    // D.ZIP gets a file like the others, so its absence from a run can only come from its missing
    // mark.
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}) AddFile(name, 100);
    WriteCatalogue({Named("A.ZIP", true), Named("B.ZIP", true), Named("C.ZIP", true),
                    Named("D.ZIP", false)});
    ResetMarks({});
    int32_t position = 0;
    // The empty name makes slot 1 a deleted mark between A.ZIP in slot 0 and B.ZIP in slot 2, so
    // each sending must also step over a freed slot.
    for (const char* name : {"A.ZIP", "", "B.ZIP", "C.ZIP"}) {
      DefaultMarkEntry(position++);
      Records.CurrentMark.FileName = name;
      Records.CurrentMark.Deleted = *name == '\0';
      WriteMarkEntry(Records.CurrentMark);
    }
  }

  // The order matters: the driver is pointed at the staging directory, which has to be filled
  // before the sending starts.
  static void Send(bool logoff = false) {
    CopyMarkedFiles();
    SendMarkedFiles(logoff);
  }

  static std::vector<std::string> DriverRuns() { return Lines(ReadTestFile("driver.log")); }
  static std::vector<std::string> Log() { return Lines(ReadTestFile("activity.log")); }

  // Looks at the local screen row by row, so a text that wraps onto a second row is not found.
  static bool ScreenShows(const std::string& text) {
    for (int y = 1; y <= 23; ++y)
      if (ScreenRowText(y).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SendFilesTest, ABatchIsOneDriverRunOverTheStagingDirectory) {
  struct Case {
    char Protocol;
    std::string Command;
    std::string ProtocolLine;
  } cases[] = {
      {'z', "sz", "Protocol ZModem"},
      {'y', "sb", "Protocol YModem"},
      {'g', "sb -g", "Protocol YModem-G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Protocol);
    // A successful send clears the catalogue's marks, so each protocol needs them set again.
    MarkThree();
    std::remove("driver.log");
    std::remove("activity.log");
    Call.CurrentProtocol = c.Protocol;
    Send();
    // The wildcard reaches the driver unexpanded and in DOS spelling. After the bar come the names
    // the script itself found staged.
    EXPECT_EQ(DriverRuns(), std::vector<std::string>{"port 2 " + c.Command +
                                                     " files\\node1\\*.* | A.ZIP B.ZIP C.ZIP"});
    std::vector<std::string> expected = {"Successful transfer", "Downloaded : ",
                                         "             A.ZIP", "             B.ZIP",
                                         "             C.ZIP", c.ProtocolLine};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(MarkNames(), (std::vector<std::string>{"A.ZIP", "B.ZIP", "C.ZIP"}))
        << "the marks file is the sending's list and stays";
    // Only the staged copies go; the original in "files" must survive the clean-up.
    EXPECT_FALSE(Exists("files/node1"));
    EXPECT_TRUE(Exists("files/A.ZIP"));
    EXPECT_TRUE(ScreenShows("Transfer Successful!"));
  }
}

TEST_F(SendFilesTest, XModemRunsTheDriverOncePerFile) {
  MarkThree();
  CallerInfo.BaudRate = 38400;
  Call.CurrentProtocol = 'x';
  StartCapture();
  Send();
  // The three files are staged together and stay until the last run, so each run lists all of them
  // although its argument names just one.
  EXPECT_EQ(DriverRuns(), (std::vector<std::string>{
                              "port 2 sx files\\node1\\A.ZIP | A.ZIP B.ZIP C.ZIP",
                              "port 2 sx files\\node1\\B.ZIP | A.ZIP B.ZIP C.ZIP",
                              "port 2 sx files\\node1\\C.ZIP | A.ZIP B.ZIP C.ZIP",
                          }));
  // XModem logs a result and a protocol line for each file, where a batch logs one result, the
  // list of names and one protocol line.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Downloaded A.ZIP", "Protocol XModem",
                                             "Downloaded B.ZIP", "Protocol XModem",
                                             "Downloaded C.ZIP", "Protocol XModem"}));
  std::string sent = TakeCaptured();
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
    std::string message = std::string("Sending ") + name + ", prepare for download";
    EXPECT_NE(sent.find(message), std::string::npos) << message;
  }
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(Exists("files/node1"));
}

// Marks that name no readable file in "files" (whoever set them) are passed over: only
// the read-only A.ZIP is staged, sent and logged, whatever the protocol.
TEST_F(SendFilesTest, MarksOfOfflineFilesAreNeitherStagedNorSent) {
  // Lies one level above "files", exactly where the mark "..\\DOOR.SYS" would lead if it were
  // followed.
  WriteTestFile("DOOR.SYS", "the caller's data");
  AddFile("A.ZIP", 100);
  chmod("files/A.ZIP", 0444);
  mkdir("files/ADIR", 0755);
  // In order: a path out of "files", a wildcard, a missing file, a directory, and the one file
  // that may be sent.
  ResetMarks({"..\\DOOR.SYS", "*.*", "GONE.ZIP", "ADIR", "A.ZIP"});
  Send();
  EXPECT_EQ(DriverRuns(), std::vector<std::string>{"port 2 sz files\\node1\\*.* | A.ZIP"});
  EXPECT_EQ(Log(), (std::vector<std::string>{"Successful transfer", "Downloaded : ",
                                             "             A.ZIP", "Protocol ZModem"}));
  std::remove("driver.log");
  std::remove("activity.log");
  Call.CurrentProtocol = 'x';
  // No marks are set again: a sending leaves the marks file as it was, so the second protocol
  // meets the same five names.
  Send();
  EXPECT_EQ(DriverRuns(), std::vector<std::string>{"port 2 sx files\\node1\\A.ZIP | A.ZIP"});
  EXPECT_EQ(Log(), (std::vector<std::string>{"Downloaded A.ZIP", "Protocol XModem"}));
  EXPECT_EQ(ReadTestFile("DOOR.SYS"), "the caller's data");
  EXPECT_FALSE(Exists("files/node1"));
}

// A driver that cannot be started, one that fails and one that is killed: the same
// failed transfer, batch or one run per file.
TEST_F(SendFilesTest, AFailedDriverRunLeavesTheMarks) {
  struct Case {
    std::string Driver;  // the script installed as dsz; empty: none at all
    std::string Shown;
  } cases[] = {
      {"", "Program file not found"},
      {"#!/bin/sh\necho 'dsz: transfer failed: sz ended with exit code 128' >&2\nexit 128\n",
       "dsz: transfer failed: sz ended with exit code 128"},
      {"#!/bin/sh\nkill -KILL $$\n", "Program ended by signal 9"},
  };
  std::string indent(23, ' ');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    // Without this the case with no driver would find the script of the fixture and succeed.
    std::remove("bin/dsz");
    if (!c.Driver.empty()) InstallDriver("dsz", c.Driver);
    MarkThree();
    std::remove("activity.log");
    Call.CurrentProtocol = 'z';
    // Clears the messages of the case before, which would otherwise satisfy the checks below.
    ResetLocalScreen();
    Send();
    EXPECT_TRUE(ScreenShows(c.Shown));
    EXPECT_TRUE(ScreenShows("Error on Transfer!"));
    // The indent of 23 is the 22 characters of "Error in transfer of :" and one blank, which puts
    // the names in a column after the colon.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Error in transfer of :", indent + "A.ZIP",
                                               indent + "B.ZIP", indent + "C.ZIP",
                                               "Protocol ZModem"}));
    EXPECT_EQ(MarkedFlags(), (std::vector<bool>{true, true, true, false}));
    EXPECT_FALSE(Exists("files/node1"));

    std::remove("activity.log");
    Call.CurrentProtocol = 'x';
    // Works on the marks the failed batch left behind. A failure does not stop the series: B.ZIP
    // and C.ZIP are still tried after A.ZIP.
    Send();
    EXPECT_EQ(Log(), (std::vector<std::string>{"Error in transfer of A.ZIP", "Protocol XModem",
                                               "Error in transfer of B.ZIP", "Protocol XModem",
                                               "Error in transfer of C.ZIP", "Protocol XModem"}));
    EXPECT_EQ(MarkedFlags(), (std::vector<bool>{true, true, true, false}));
  }
}

TEST_F(SendFilesTest, EachXModemFileHasItsOwnVerdict) {
  MarkThree();
  // The file name ends the argument list, so only the run for B.ZIP matches and exits with 1; a
  // case without a match leaves status 0.
  InstallDriver("dsz", "#!/bin/sh\ncase \"$*\" in *B.ZIP) exit 1;; esac\n");
  Call.CurrentProtocol = 'x';
  Send();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Downloaded A.ZIP", "Protocol XModem",
                                             "Error in transfer of B.ZIP", "Protocol XModem",
                                             "Downloaded C.ZIP", "Protocol XModem"}));
}

TEST_F(SendFilesTest, AnEmptyBatchStillRunsTheDriver) {
  WriteCatalogue({Named("A.ZIP", false)});
  CallerInfo.NodeNumber = 7;
  CallerInfo.ComPort = 0;
  Send();
  // Nothing follows the bar: in an empty directory the script's pattern stays as it is, and its -e
  // test drops it.
  EXPECT_EQ(DriverRuns(), std::vector<std::string>{"port 0 sz files\\node7\\*.* |"});
  EXPECT_EQ(Log(), (std::vector<std::string>{"Successful transfer", "Downloaded : ",
                                             "Protocol ZModem"}));
  EXPECT_FALSE(Exists("files/node7"));
}

// What a door that was killed in the middle of a transfer left behind is not this
// caller's to receive.
TEST_F(SendFilesTest, LeftoversInTheStagingDirectoryAreNotSent) {
  MarkThree();
  mkdir("files/node1", 0755);
  // A subdirectory with a file in it makes sure the old contents are cleared at every depth, not
  // just the plain files.
  mkdir("files/node1/sub", 0755);
  WriteTestFile("files/node1/OLD.TXT", "left from an earlier call");
  WriteTestFile("files/node1/sub/X", "x");
  Send();
  EXPECT_EQ(DriverRuns().front(), "port 2 sz files\\node1\\*.* | A.ZIP B.ZIP C.ZIP");
  EXPECT_FALSE(Exists("files/node1"));
}

TEST_F(SendFilesTest, LoggingOffOnALocalCallOnlyLogsIt) {
  MarkThree();
  CallerInfo.ComPort = 0;
  Send(true);
  std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Logged off after transfer");
  // The closing screen carries this word, so its absence shows that the call was not closed.
  EXPECT_FALSE(ScreenShows("Compiled"));
}

TEST_F(SendFilesTest, LoggingOffOnASerialCallClosesTheCall) {
  MarkThree();
  Send(true);
  std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 3u);
  // The last element is a blank line in the log, which Lines keeps as an empty string.
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"Logged off after transfer", Separator, ""}));
  EXPECT_TRUE(ScreenShows("Compiled"));  // the closing screen

  Call.KillLogPending = true;
  // The first sending succeeded and cleared the marks. Its activity.log is still there, so the
  // check below shows a real deletion.
  MarkThree();
  Send(true);
  EXPECT_FALSE(Exists("activity.log")) << "the sysop's pending deletion ends the call";
}

// The stop request ends the door at its next wait, so it is tried in a process of its
// own; the transfer is on record by then.
TEST_F(SendFilesTest, AStopRequestEndsTheDriverAtOnceAndTheTransferFails) {
  MarkThree();
  // The script signals its parent, the door, and then becomes the sleep through exec, so that
  // ending the driver's process ends the sleep too and leaves nothing running.
  InstallDriver("dsz", "#!/bin/sh\nkill -TERM $PPID\nexec sleep 30\n");
  // Exit code 3 means that Send took over ten seconds, as when it waits out the sleep of 30; 4
  // means that Idle came back despite the stop request. Only 0, the door's own end, passes.
  EXPECT_EXIT(
      {
        SetExitHandler(NoExitHandler);
        CatchStopSignals();
        auto start = std::chrono::steady_clock::now();
        Send();
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) _exit(3);
        Idle();
        _exit(4);
      },
      testing::ExitedWithCode(0), "");
  std::string indent(23, ' ');
  // Read by the parent process from the files the child left, so the failure must have reached the
  // disk before the door ended.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Error in transfer of :", indent + "A.ZIP",
                                             indent + "B.ZIP", indent + "C.ZIP",
                                             "Protocol ZModem"}));
  EXPECT_EQ(MarkedFlags(), (std::vector<bool>{true, true, true, false}));
  EXPECT_FALSE(Exists("files/node1"));
}

// A call may end in the middle of a transfer at any wait, even one inside "files".
TEST_F(SendFilesTest, AnEndMidTransferLogsWhatWasNotLoggedAndRemovesTheDirectory) {
  mkdir("files/node1", 0755);
  WriteTestFile("files/node1/A.ZIP", "staged");
  // The child halts while its current directory is "files". The log and the staging path are
  // relative to the starting directory, so the clean-up has to return there first; otherwise the
  // log would land in files/activity.log.
  EXPECT_EXIT(
      {
        SetExitHandler(NoExitHandler);
        BeginTransfer("files\\node1");
        SetUnloggedFailure({"Error in transfer of A.ZIP", "Protocol XModem"});
        ASSERT_EQ(DosChangeDir("files"), DosOk);
        Halt(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Log(), (std::vector<std::string>{"Error in transfer of A.ZIP", "Protocol XModem"}));
  EXPECT_FALSE(Exists("files/node1"));
  EXPECT_FALSE(Exists("files/activity.log"));

  // Once the transfer is over, an end leaves everything as it is.
  mkdir("files/node1", 0755);
  // EndTransfer withdraws both the directory and the unlogged lines. The log therefore keeps the
  // two lines of the first part, and the directory made again above stays.
  EXPECT_EXIT(
      {
        SetExitHandler(NoExitHandler);
        BeginTransfer("files\\node1");
        SetUnloggedFailure({"not this"});
        EndTransfer();
        Halt(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Log().size(), 2u);
  EXPECT_TRUE(Exists("files/node1"));
}

}  // namespace
