// A sysop's console that nobody reads (a stalled terminal) never holds the call up: the
// caller goes on being served, a hang-up or SIGTERM still ends the door, and once the
// console reads again it shows the screen as it is by then.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

constexpr const char* HelpText = "H - View this help file.";

size_t Count(const std::string& text, std::string_view what, size_t from) {
  size_t n = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

struct StalledConsole : DoorTest {
  testing::AssertionResult StartAtTheMenu() {
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", 100, 60));
    DoorOptions options;
    options.Args = {"door.cfg"};
    options.CallerLine = true;
    options.CallerIsTerminal = false;
    if (auto started = door.Start(dir.Path, options); !started) return started;
    if (auto logo = door.WaitForCallerText(PauseText); !logo) return logo;
    door.TypeCaller(" ");
    if (auto menu = door.WaitForCallerText(MenuPrompt); !menu) return menu;
    door.Settle();
    return testing::AssertionSuccess();
  }

  // With the console stalled, the caller reads help screen after help screen, one at a
  // time so that each is drawn on the console too: far more than its terminal holds.
  testing::AssertionResult CallerIsServedWhileTheConsoleStalls() {
    door.ServeConsole = false;
    for (int screen = 1; screen <= 16; ++screen) {
      size_t from = door.Caller.Received.size();
      door.TypeCaller("h");
      if (auto help = door.WaitUntil([&] { return Count(door.Caller.Received, HelpText, from); });
          !help)
        return testing::AssertionFailure() << "help screen " << screen << " never came\n"
                                           << door.Dump();
      door.TypeCaller(" ");
      if (!door.WaitUntil([&] {
            return door.Caller.Contains(MenuPrompt) && !door.Caller.Contains(HelpText);
          }))
        return testing::AssertionFailure() << "no menu after help screen " << screen << "\n"
                                           << door.Dump();
    }
    int unread = 0;
    ioctl(door.Console.Master, FIONREAD, &unread);
    if (unread < 4000)  // all a pty's reading side reports
      return testing::AssertionFailure() << "the console was never full: " << unread << " bytes";
    return testing::AssertionSuccess();
  }
};

TEST_F(StalledConsole, TheCallGoesOnAndTheConsoleCatchesUpOnceItReads) {
  ASSERT_TRUE(StartAtTheMenu());
  ASSERT_TRUE(CallerIsServedWhileTheConsoleStalls());
  door.ServeConsole = true;
  ASSERT_TRUE(door.WaitUntil([&] {
    return door.Console.Contains(MenuPrompt) && !door.Console.Contains(HelpText) &&
           door.Console.RowText(24, 1, 14) == " Grace Hopper ";
  })) << door.Dump();
  door.TypeCaller("h");
  ASSERT_TRUE(door.WaitForText(HelpText)) << "the console follows the call again";
}

struct StopCase {
  const char* Name;
  std::function<void(Door&)> Stop;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

struct StalledConsoleStop : StalledConsole, testing::WithParamInterface<StopCase> {};

TEST_P(StalledConsoleStop, StillEndsTheCall) {
  ASSERT_TRUE(StartAtTheMenu());
  ASSERT_TRUE(CallerIsServedWhileTheConsoleStalls());
  GetParam().Stop(door);
  ASSERT_TRUE(door.WaitForExit(Millis{10000}));
  EXPECT_EQ(door.TermSignal(), 0);
  EXPECT_EQ(door.ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(, StalledConsoleStop,
                         testing::Values(StopCase{"CallerHangsUp",
                                                  [](Door& d) {
                                                    close(d.Caller.Master);
                                                    d.Caller.Master = -1;
                                                    d.HasCaller = false;
                                                  }},
                                         StopCase{"Sigterm", [](Door& d) { d.Kill(SIGTERM); }}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
