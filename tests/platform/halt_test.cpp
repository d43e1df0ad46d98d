// The program end: the exit handler once, the run-time error report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/halt.h"

namespace {

void HandlerThatHaltsAgain() {
  std::fputs("handler\n", stderr);
  Halt(7);  // a fatal error while closing
}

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
