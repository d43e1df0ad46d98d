// Transfers that do not succeed are told and logged as failed, and the marks stay: a
// caller who cancels, nobody to receive, lrzsz missing, a local call, a full disk while
// the files are staged, the listing's packing and its transfer. A "files" directory the
// door cannot enter ends it with the run-time error report, in its own directory. A stop
// request or a hang-up in the middle of a transfer or of the sysop's shell ends what runs
// at once.
// The door runs as a BBS starts it: in a session of its own, the caller's line on its
// standard input and output but not its terminal.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "e2e/download_fixture.h"

namespace e2e {
namespace {

// What a caller who gives up types: Ctrl-X, again and again, and backspaces.
const std::string Cancel = std::string(8, '\x18') + std::string(8, '\b');

// ZModem's first header from the sender (ZRQINIT): the driver is running.
constexpr std::string_view ZModemHeader = "**\x18" "B00";

const std::string FullDisk = FULL_DISK_LIBRARY;
const std::string RefusedDir = REFUSED_DIR_LIBRARY;

// Processes whose current directory is dir: what the door started and left running.
std::vector<int> ProcessesIn(const std::string& dir) {
  std::vector<int> found;
  std::error_code ec;
  std::filesystem::path wanted = std::filesystem::canonical(dir, ec);
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0 || pid == getpid()) continue;
    std::filesystem::path cwd =
        std::filesystem::read_symlink("/proc/" + std::string(e->d_name) + "/cwd", ec);
    if (!ec && cwd == wanted) found.push_back(pid);
  }
  if (proc) closedir(proc);
  return found;
}

struct FailedTransfer : DownloadCall {
  DoorOptions Options() const {
    DoorOptions options;
    options.CallerIsTerminal = false;
    options.Console = !Headless;
    return options;
  }

  std::string Protocol = "ZModem";

  // From the main menu to the driver's run over the three files.
  void DownloadAll() {
    FillBasket();
    Continue(false);
    ASSERT_TRUE(door.WaitForCallerText("Sending marked file(s), prepare for download"));
    if (Protocol == "ZModem") {
      ASSERT_TRUE(DriverRuns());
    } else {
      // sb says nothing before a receiver's "C", which it may throw away as it starts:
      // asked for again, as a receiver does.
      ASSERT_TRUE(door.WaitForSeen(DriverStarts));
      bool sending = false;
      for (int i = 0; i < 30 && !sending; ++i) {
        door.TypeCaller("C");
        sending = door.WaitForText("Sending: ", Millis{500});
      }
      ASSERT_TRUE(sending) << "sb never began";
    }
  }

  // The sender's first header has reached the caller: sz has started and no longer
  // throws away what the caller sends.
  testing::AssertionResult DriverRuns() {
    auto sent = [&] { return door.Caller.Received.find(ZModemHeader) != std::string::npos; };
    if (door.WaitUntil(sent)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no ZModem header from the driver";
  }

  std::vector<std::string> BatchFailureLog() {
    std::vector<std::string> lines = {"Error in transfer of :"};
    for (const TestFile& file : Files()) lines.push_back(std::string(23, ' ') + file.Name);
    lines.push_back("Protocol " + Protocol);
    return lines;
  }

  bool CallerWasSent(std::string_view text) const {
    return door.Caller.Received.find(text) != std::string::npos;
  }

  // What a failed batch leaves: its verdict, its log lines, the marks, no staging.
  void ExpectFailedBatch() {
    ASSERT_TRUE(WaitFor(MenuPrompt));
    if (!Local) {
      EXPECT_TRUE(CallerWasSent("Error on Transfer!"));
      EXPECT_FALSE(CallerWasSent("Transfer Successful!"));
    }
    EXPECT_EQ(LogAfterEntry(), BatchFailureLog());
    for (int record = 0; record < 3; ++record) EXPECT_TRUE(Marked(record)) << record;
    EXPECT_FALSE(Exists(At("files/node1")));
    EXPECT_FALSE(Exists(At("data/busy.$$$")));
  }
};

// With the sysop's screen (false) and without it (true).
struct WatchedOrNot : FailedTransfer, testing::WithParamInterface<bool> {
  void SetUp() override {
    FailedTransfer::SetUp();
    Headless = GetParam();
  }
};

TEST_P(WatchedOrNot, ACancelledTransferIsAFailureAndKeepsTheMarks) {
  const std::string account = "dsz: transfer failed: sz ended with exit code 128";
  door.Console.Watch(account);
  WriteCatalogue();
  ASSERT_TRUE(StartRemote(Options()));
  DownloadAll();
  door.TypeCaller(Cancel);
  ASSERT_TRUE(door.WaitForCallerText("Error on Transfer!"));
  ExpectFailedBatch();
  // The driver's own account, on the sysop's screen after the door has drawn it again.
  if (!Headless) {
    EXPECT_TRUE(door.Console.Seen(account));
  }
}

TEST_P(WatchedOrNot, WithoutLrzszATransferIsAFailureTheSysopCanRead) {
  door.Console.Watch("dsz: lrzsz's sz not found");
  door.Console.Watch("Program ended with exit code 127");
  TempDirectory empty;
  DoorOptions options = Options();
  options.Env.push_back("PATH=" + empty.Path);
  WriteCatalogue();
  ASSERT_TRUE(StartRemote(options));
  FillBasket();
  Continue(false);
  ASSERT_TRUE(door.WaitForCallerText("Error on Transfer!"));
  ExpectFailedBatch();
  if (Headless) return;
  EXPECT_TRUE(door.Console.Seen("dsz: lrzsz's sz not found"));
  EXPECT_TRUE(door.Console.Seen("Program ended with exit code 127"));
}

INSTANTIATE_TEST_SUITE_P(, WatchedOrNot, testing::Values(false, true), [](const auto& info) {
  return std::string(info.param ? "WithoutASysopScreen" : "Watched");
});

TEST_F(FailedTransfer, WithNobodyToReceiveIsAFailure) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote(Options()));
  DownloadAll();
  ASSERT_TRUE(door.WaitForCallerText("Error on Transfer!", Millis{90000}));
  ExpectFailedBatch();
}

TEST_F(FailedTransfer, OnALocalCallIsAFailure) {
  Local = true;
  door.Console.Watch("dsz: no caller's line on handle 3");
  door.Console.Watch("Error on Transfer!");
  WriteCatalogue();
  ASSERT_TRUE(StartFromDoorSys("Grace Hopper", 100, 60, Options()));
  ASSERT_TRUE(ToMenu());
  FillBasket();
  Continue(false);
  ASSERT_TRUE(door.WaitForSeen("Error on Transfer!"));
  EXPECT_TRUE(door.Console.Seen("dsz: no caller's line on handle 3"));
  ExpectFailedBatch();
}

TEST_F(FailedTransfer, EachXModemFileHasItsOwnVerdict) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote(Options()));
  ChooseProtocol("x", "XModem");
  FillBasket();
  Continue(false);
  std::vector<std::string> expected;
  for (size_t i = 0; i < Files().size(); ++i) {
    const TestFile& file = Files()[i];
    ASSERT_TRUE(door.WaitForCallerText("Sending " + file.Name + ", prepare for download"));
    ASSERT_TRUE(door.WaitForSeen("sx files/node1/" + file.Name));
    if (i == 1) {
      door.TypeCaller(Cancel);
      ASSERT_TRUE(door.WaitForCallerText("Error on Transfer!"));
      expected.push_back("Error in transfer of " + file.Name);
    } else {
      ASSERT_TRUE(Receive(door, {"rx", "-c", file.Name}, Incoming));
      expected.push_back("Downloaded " + file.Name);
    }
    expected.push_back("Protocol XModem");
  }
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_EQ(LogAfterEntry(), expected);
  EXPECT_EQ(Received(Incoming, Files()[1].Name), "<not received>");
  EXPECT_FALSE(Exists(At("files/node1")));
}

// The disk fills up while the second file is copied: nothing goes to the driver.
TEST_F(FailedTransfer, AFullDiskWhileStagingSendsNothing) {
  // One line on the sysop's screen, wrapped at its 80 columns.
  std::string account = "Copy incomplete: " + At("files/node1/LARGE.BIN") +
                        ": No space left on device";
  for (size_t at = 0; at < account.size(); at += 80) door.Console.Watch(account.substr(at, 80));
  WriteCatalogue();
  DoorOptions options = Options();
  options.Env.push_back("LD_PRELOAD=" + FullDisk);
  options.Env.push_back("QUARRYBOX_TEST_FULL_DISK_PATH=/files/node1/");
  options.Env.push_back("QUARRYBOX_TEST_FULL_DISK_BYTES=100000");
  ASSERT_TRUE(StartRemote(options));
  FillBasket();
  Continue(false);
  ASSERT_TRUE(door.WaitForCallerText("Error on Transfer!"));
  ExpectFailedBatch();
  EXPECT_FALSE(door.Console.Seen(DriverStarts));
  EXPECT_EQ(door.Caller.Received.find("Sending marked file(s)"), std::string::npos);
  for (size_t at = 0; at < account.size(); at += 80)
    EXPECT_TRUE(door.Console.Seen(account.substr(at, 80))) << account.substr(at, 80);
}

// Staging goes through "files"; a change into it that fails ends the door as any file
// error it does not test itself does, and the end logs the transfer and removes the
// staging directory.
TEST_F(FailedTransfer, AFilesDirectoryThatCannotBeEnteredWhileStagingEndsTheDoor) {
  door.Console.Watch("Runtime error 5");
  WriteCatalogue();
  DoorOptions options = Options();
  options.Env.push_back("LD_PRELOAD=" + RefusedDir);
  options.Env.push_back("QUARRYBOX_TEST_REFUSED_DIR=files");
  ASSERT_TRUE(StartRemote(options));
  FillBasket();
  Continue(false);
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 5);
  EXPECT_TRUE(door.Console.Seen("Runtime error 5"));
  EXPECT_EQ(door.Stderr, "quarrybox: Runtime error 5: " + At("files") + ": Permission denied\n");
  EXPECT_EQ(LogAfterEntry(), BatchFailureLog());
  for (int record = 0; record < 3; ++record) EXPECT_TRUE(Marked(record)) << record;
  EXPECT_FALSE(Exists(At("files/node1")));
}

// A staging directory left by an earlier call is removed from inside "files" at the
// start. When the door cannot go in, it ends there: removing "node1" and going up to
// ".." from where it stands would touch the door's own directory and its parent. Here
// with nobody at the sysop's screen.
TEST_F(FailedTransfer, ALeftoverStagingBehindARefusedFilesDirectoryEndsTheDoorAtTheStart) {
  WriteCatalogue();
  std::filesystem::create_directories(At("files/node1"));
  std::filesystem::create_directories(At("node1"));
  WriteTestFile(At("node1/KEEP.TXT"), "the door directory's own");
  DoorOptions options = Options();
  options.Console = false;
  options.Env = {"LD_PRELOAD=" + RefusedDir, "QUARRYBOX_TEST_REFUSED_DIR=files"};
  ASSERT_TRUE(StartOnStdio(RemoteDoorSys("Grace Hopper", 100, 60), options));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 5);
  EXPECT_EQ(door.Stderr, "quarrybox: Runtime error 5: " + At("files") + ": Permission denied\n");
  EXPECT_EQ(ReadTestFile(At("node1/KEEP.TXT")), "the door directory's own");
  EXPECT_TRUE(Exists(At("files/node1")));
  EXPECT_FALSE(CallerWasSent(PauseText));
}

TEST_F(FailedTransfer, LeftoversOfAnEarlierCallAreNotSent) {
  WriteCatalogue();
  std::filesystem::create_directories(At("files/node1/sub"));
  WriteTestFile(At("files/node1/SECRET.ZIP"), "for a higher level");
  WriteTestFile(At("files/node1/sub/X"), "x");
  ASSERT_TRUE(StartRemote(Options()));
  EXPECT_FALSE(Exists(At("files/node1"))) << "emptied at the start of the call";
  DownloadAll();
  ASSERT_TRUE(Receive(door, {"rz"}, Incoming));
  ASSERT_TRUE(door.WaitForCallerText("Transfer Successful!"));
  ExpectAllReceived();
  EXPECT_EQ(Received(Incoming, "SECRET.ZIP"), "<not received>");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_EQ(LogAfterEntry(), BatchLog("ZModem"));
  EXPECT_FALSE(Exists(At("files/node1")));
}

TEST_F(FailedTransfer, ACancelledListingIsAFailure) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote(Options()));
  Keys("x");
  ASSERT_TRUE(WaitFor("[Q]uit : "));
  Keys("z");
  ASSERT_TRUE(DriverRuns());
  door.TypeCaller(Cancel);
  ASSERT_TRUE(door.WaitForCallerText("Error on Transfer!"));
  ASSERT_TRUE(WaitFor(MenuPrompt));
  EXPECT_EQ(LogAfterEntry(), (std::vector<std::string>{"Successfully ZIP'd QBOXALL.LST",
                                                       "Error on transfer of QBOXALL.ZIP"}));
  EXPECT_FALSE(Exists(At("node1")));
}

TEST_F(FailedTransfer, AListingThatCannotBePackedIsNotOffered) {
  door.Console.Watch("pkzip: Info-ZIP zip not found");
  WriteCatalogue();
  TempDirectory empty;
  DoorOptions options = Options();
  options.Env.push_back("PATH=" + empty.Path);
  ASSERT_TRUE(StartRemote(options));
  Keys("x");
  ASSERT_TRUE(door.WaitForCallerText("Error Zipping Filelist!  Notify Sysop!"));
  // Back at the menu: the caller's screen, cleared for the listing, says so; the
  // sysop's may still show the menu from before.
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  EXPECT_TRUE(door.WaitForSeen("pkzip: Info-ZIP zip not found"));
  EXPECT_FALSE(CallerWasSent("Send using"));
  EXPECT_EQ(LogAfterEntry(), (std::vector<std::string>{"Error on ZIP'ing QBOXALL.LST"}));
  EXPECT_FALSE(Exists(At("node1")));
}

// The disk fills up while the listing is written: a listing cut short is not offered.
TEST_F(FailedTransfer, AListingCutShortByAFullDiskIsNotOffered) {
  door.Console.Watch("Listing incomplete: ");
  WriteCatalogue();
  DoorOptions options = Options();
  options.Env.push_back("LD_PRELOAD=" + FullDisk);
  options.Env.push_back("QUARRYBOX_TEST_FULL_DISK_PATH=/node1/QBOXALL.LST");
  options.Env.push_back("QUARRYBOX_TEST_FULL_DISK_BYTES=300");
  ASSERT_TRUE(StartRemote(options));
  Keys("x");
  ASSERT_TRUE(door.WaitForCallerText("Error Zipping Filelist!  Notify Sysop!"));
  // Back at the menu: the caller's screen, cleared for the listing, says so; the
  // sysop's may still show the menu from before.
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  EXPECT_TRUE(door.WaitForSeen("Listing incomplete: "));
  EXPECT_FALSE(CallerWasSent("Zipping Successful!"));
  EXPECT_FALSE(CallerWasSent("Send using"));
  EXPECT_EQ(LogAfterEntry(), (std::vector<std::string>{"Error on ZIP'ing QBOXALL.LST"}));
  EXPECT_FALSE(Exists(At("node1")));
}

// ---- stop requests and hang-ups while an outside program runs ----

struct StopCase {
  const char* Name;
  int Signal;  // 0: the caller hangs up
  const char* Protocol = "ZModem";  // sb holds a pty itself, sz is relayed
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

struct StopMidDownload : FailedTransfer, testing::WithParamInterface<StopCase> {
  // A signal goes to the door's process group, as a BBS or the host ends a session.
  void Stop() {
    if (GetParam().Signal) {
      kill(-door.Pid, GetParam().Signal);
      return;
    }
    close(door.Caller.Master);
    door.Caller.Master = -1;
    door.HasCaller = false;
  }
};

// Nobody receives, so the driver would wait half a minute for a receiver on its own.
TEST_P(StopMidDownload, EndsTheDriverAtOnceLogsTheFailureAndRemovesTheStaging) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote(Options()));
  Protocol = GetParam().Protocol;
  if (Protocol == "YModem") ChooseProtocol("y", Protocol);
  DownloadAll();
  size_t before = door.Caller.Received.size();
  Stop();
  ASSERT_TRUE(door.WaitForExit(Millis{20000}));
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_EQ(door.Console.RowText(24), Padded("")) << "through the exit handler";
  if (GetParam().Signal) {
    EXPECT_NE(door.Caller.Received.find("\x18\x18\x18\x18\x18", before), std::string::npos)
        << "the receiver is told that the transfer is off";
  }
  EXPECT_EQ(LogAfterEntry(), BatchFailureLog());
  EXPECT_FALSE(Exists(At("files/node1")));
  EXPECT_TRUE(ProcessesIn(dir.Path).empty()) << "nothing the door started is left";
}

INSTANTIATE_TEST_SUITE_P(, StopMidDownload,
                         testing::Values(StopCase{"Terminate", SIGTERM},
                                         StopCase{"Interrupt", SIGINT},
                                         StopCase{"Hangup", SIGHUP},
                                         StopCase{"CallerHangsUp", 0},
                                         StopCase{"YModemTerminate", SIGTERM, "YModem"},
                                         StopCase{"YModemCallerHangsUp", 0, "YModem"}),
                         [](const auto& info) { return std::string(info.param.Name); });

using StopDuringShell = StopMidDownload;

// The sysop has dropped to the shell and does nothing there: the caller hangs up or the
// door is asked to stop, and the shell goes with the call.
TEST_P(StopDuringShell, EndsTheShellAndTheCall) {
  WriteCatalogue();
  DoorOptions options = Options();
  options.Env.push_back("PS1=qbshell$ ");
  ASSERT_TRUE(StartRemote(options));
  door.Type(Key::AltD);
  ASSERT_TRUE(door.WaitForText("qbshell$ "));
  ASSERT_GE(ProcessesIn(dir.Path).size(), 2u) << "the door and its shell in its directory";
  Stop();
  ASSERT_TRUE(door.WaitForExit(Millis{10000})) << "the sysop is not waited for";
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_TRUE(ProcessesIn(dir.Path).empty()) << "the shell is gone";
}

INSTANTIATE_TEST_SUITE_P(, StopDuringShell,
                         testing::Values(StopCase{"CallerHangsUp", 0},
                                         StopCase{"Terminate", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
