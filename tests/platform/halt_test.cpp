// The program end: the cleanup and the exit handler once each, the run-time error
// report, the reports for standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"

namespace {

void HandlerThatHaltsAgain() {
  std::fputs("handler\n", stderr);
  Halt(7);  // a fatal error while closing
}

void CleanupThatHalts() {
  std::fputs("cleanup\n", stderr);
  Halt(9);  // a fatal error while finishing the work
}

void Handler() { std::fputs("handler\n", stderr); }

// Shows the screen row the report went to, as the handler sees it.
void ReportScreenRow() {
  std::string row;
  for (int x = 0; x < 24; ++x) row += static_cast<char>(VideoMemory()[ScreenCols + x].Ch);
  std::fprintf(stderr, "[%s]\n", row.c_str());
}

}  // namespace

TEST(HaltDeathTest, ExitHandlerRunsOnceEvenWhenItHaltsItself) {
  EXPECT_EXIT(
      {
        SetExitHandler(HandlerThatHaltsAgain);
        Halt(3);
      },
      testing::ExitedWithCode(7), "^handler\n$");
}

TEST(HaltDeathTest, RunErrorReportsOnTheLocalScreenAndExitsWithTheErrorNumber) {
  EXPECT_EXIT(
      {
        SetExitHandler(ReportScreenRow);
        SetTextWindow(1, 1, ScreenCols, 23);
        ClearWindow(7);
        GotoXY(5, 2);
        RunError(103);
      },
      testing::ExitedWithCode(103), "\\[    Runtime error 103   \\]");
}

TEST(HaltDeathTest, CleanupRunsBeforeTheHandlerAndAHaltInItStillRunsTheHandler) {
  EXPECT_EXIT(
      {
        SetExitHandler(Handler);
        SetHaltCleanup(CleanupThatHalts);
        Halt(3);
      },
      testing::ExitedWithCode(9), "^cleanup\nhandler\n$");
  EXPECT_EXIT(
      {
        SetExitHandler(Handler);
        SetHaltCleanup(CleanupThatHalts);
        SetHaltCleanup(nullptr);
        Halt(3);
      },
      testing::ExitedWithCode(3), "^handler\n$");
}

// After everything the handler writes, as one plain line each; a file error names the
// host path and the host's reason.
TEST(HaltDeathTest, ReportsGoToStandardErrorAtTheEnd) {
  EXPECT_EXIT(
      {
        SetExitHandler(Handler);
        DosFile file;
        (void)DosOpen("/no-such-file.dat", AccessRead, file);  // fails, for the report
        ReportOnStderr("\a\a\xFE ERROR: C:\\BBS\\DOOR.SYS not found! \xB0\xB1");
        RunError(2);
      },
      testing::ExitedWithCode(2),
      "^handler\n"
      "quarrybox: ERROR: C:\\\\BBS\\\\DOOR.SYS not found! \u2591\u2592 "
      "\\(/no-such-file.dat: No such file or directory\\)\n"
      "quarrybox: Runtime error 2: /no-such-file.dat: No such file or directory\n$");
  EXPECT_EXIT(
      {
        DosFile file;
        (void)DosOpen("/no-such-file.dat", AccessRead, file);  // fails, for the report
        RunError(5);  // not what the last call met: nothing of it is added
      },
      testing::ExitedWithCode(5), "^quarrybox: Runtime error 5\n$");
}
