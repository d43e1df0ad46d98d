// What a program started by the door gets: handles 0 to 4 only, the caller's line as
// handle 3, its standard error through the door, a process group of its own, its
// arguments split at blanks and never seen by a shell; and its end when the caller
// hangs up or the door is asked to stop.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>

#include "platform/pc/pc_ports.h"
#include "platform/pc/serial_ports.h"
#include "platform/signals.h"
#include "runner_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class ExecTest : public RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    MakeProbe("bin/probe");
  }
  void TearDown() override {
    unsetenv("QUARRYBOX_COM1");
    ResetPcHardware();
    if (Master >= 0) close(Master);
    RunnerTest::TearDown();
  }

  // A pty as COM1's line, opened as the door opens it: at its first register access.
  void UsePtyLine() {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(grantpt(Master), 0);
    ASSERT_EQ(unlockpt(Master), 0);
    SlavePath = ptsname(Master);
    setenv("QUARRYBOX_COM1", SlavePath.c_str(), 1);
    ResetPcHardware();
    PortIn(0x3FD);
    ASSERT_GE(ComLineFd(1), 0);
    CallerInfo.ComPort = 1;
  }

  int Master = -1;
  std::string SlavePath;
};

TEST_F(ExecTest, OnlyHandlesZeroToFourReachTheProgram) {
  int leaked = open("/dev/zero", O_RDONLY);  // no close-on-exec: DOS would not pass it
  ASSERT_GE(leaked, 0);
  EXPECT_FALSE(RunProgram("probe", "fds fd0 fd2 fd3 fd4 group >out.txt"));
  close(leaked);
  std::string out = ReadFile("out.txt");
  size_t pipe = out.find("fd2:pipe:[");
  ASSERT_NE(pipe, std::string::npos) << out;
  out.erase(pipe + 4, out.find('\n', pipe) - pipe - 4);
  EXPECT_EQ(out,
            "args:[fds][fd0][fd2][fd3][fd4][group]\n"
            "fds:0,1,2,3,4\n"
            "fd0:/dev/null\nfd2:\nfd3:/dev/null\nfd4:/dev/null\n"
            "own group\n");
}

TEST_F(ExecTest, StandardErrorPassesThroughTheDoorUnlessRedirectedOrInteractive) {
  DosExecRequest request;
  request.Program = Dos("bin/probe");
  request.Tail = "stderr stderr exit=3";
  DosExecResult r = DosExec(request);
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.ErrorLines, (std::vector<std::string>{"to stderr", "to stderr"}));
  request.Error = "err.txt";
  EXPECT_TRUE(DosExec(request).ErrorLines.empty());
  EXPECT_EQ(ReadFile("err.txt"), "to stderr\nto stderr\n");
  request.Error.clear();
  request.Interactive = true;
  request.Tail = "fd2";
  request.Output = "out.txt";
  EXPECT_TRUE(DosExec(request).ErrorLines.empty());
  EXPECT_EQ(ReadFile("out.txt"), "args:[fd2]\nfd2:/dev/null\n");
}

TEST_F(ExecTest, HandleThreeIsTheCallersLine) {
  UsePtyLine();
  EXPECT_FALSE(RunProgram("probe", "fds fd3 >out.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "args:[fds][fd3]\nfds:0,1,2,3,4\nfd3:" + SlavePath + "\n");
}

TEST_F(ExecTest, TailIsSplitAtBlanksAndNeverSeenByAShell) {
  EXPECT_FALSE(RunProgram("probe", "  a;b  $(touch pwned)\t'q r' \"x\" *.* `id` & >out.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "args:[a;b][$(touch][pwned)]['q][r'][\"x\"][*.*][`id`][&]\n");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/pwned"));
}

TEST_F(ExecTest, ClosedLineEndsTheProgramsGroup) {
  UsePtyLine();
  // Another process keeps the caller's side of the pty for a moment, then hangs up.
  pid_t caller = fork();
  if (caller == 0) {
    usleep(300 * 1000);
    _exit(0);
  }
  close(Master);
  Master = -1;
  auto start = Clock::now();
  SpawnResult r = SpawnProgram("probe", "sleep=30");
  auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
  waitpid(caller, nullptr, 0);
  EXPECT_TRUE(r.Ran);
  EXPECT_EQ(r.TerminationType, 2);
  EXPECT_EQ(r.ExitCode, 128 + SIGHUP);
  EXPECT_LT(seconds, 10);
}

// A stop signal ends the door afterwards, so each is tried in a process of its own.
TEST_F(ExecTest, StopSignalsEndTheProgramsGroup) {
  for (const char* signal : {"hup-parent", "term-parent", "int-parent"}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          CatchStopSignals();
          auto start = Clock::now();
          SpawnResult r = SpawnProgram("probe", std::string(signal) + " sleep=30");
          auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
          bool ended = r.Ran && r.TerminationType == 2 && r.ExitCode == 128 + SIGHUP;
          bool noted = HangupReceived() == (signal[0] == 'h') && StopRequestPending();
          _exit(ended && noted && seconds < 10 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
