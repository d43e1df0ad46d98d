// The key wait's watchdog over a whole call: three minutes without a key, the caller's
// time used up. The long waits run under libfaketime at sixty times the speed.
#include "e2e/door_fixture.h"

namespace e2e {
namespace {

constexpr int Speed = 60;
constexpr const char* InactivityMessage = "Keyboard input time has expired!";
constexpr const char* TimeMessage = "Sorry, your time has expired!";

// Real time that the door's clock sees as the given number of seconds.
Millis FakeSeconds(int seconds) { return Millis{seconds * 1000 / Speed}; }

using Watchdog = DoorTest;

TEST_F(Watchdog, ThreeMinutesWithoutAKeyEndTheCall) {
  DoorOptions options;
  options.Env = FastClock(Speed);
  ASSERT_TRUE(ToMainMenu("Ada Lovelace", options));
  auto waitBegan = std::chrono::steady_clock::now();
  for (const char* shown : {"Time On  :   2", "Time On  :   3"}) door.Console.Watch(shown);
  door.Console.Watch(InactivityMessage);
  ASSERT_TRUE(door.WaitForSeen(InactivityMessage, Millis{60000}));
  auto stopped = std::chrono::steady_clock::now() - waitBegan;
  // About 183 seconds: three periods, each ending at the first check past 60 seconds.
  EXPECT_GT(stopped, FakeSeconds(150));
  EXPECT_LT(stopped, FakeSeconds(183 * 4)) << "generous: the machine may be busy";
  EXPECT_TRUE(door.Console.Seen("Time On  :   2"))
      << "the status line is refreshed at the end of every period";
  EXPECT_EQ(door.Console.Seen(InactivityMessage)->Fg, Yellow);
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_FALSE(door.Console.Contains(TimeMessage));
  EXPECT_EQ(door.Console.RowText(24), std::string(80, ' '));
}

TEST_F(Watchdog, TakingMoreTimeThanIsLeftEndsTheCallAtOnce) {
  ASSERT_TRUE(ToMainMenu("Ada Lovelace"));
  for (int i = 0; i < 11; ++i) door.Type(Key::F6);
  ASSERT_TRUE(door.WaitForRow(25, "Time Left :  5"));
  door.Console.Watch(TimeMessage);
  door.Type(Key::F6);  // 0 minutes left
  ASSERT_TRUE(door.WaitForSeen(TimeMessage));
  EXPECT_EQ(door.Console.Seen(TimeMessage)->Fg, Yellow);
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

TEST_F(Watchdog, TheCallEndsWhenTheCallersMinutesAreUsedUp) {
  DoorOptions options;
  options.Env = FastClock(Speed);
  ASSERT_TRUE(StartFromDoorSys("John Smith", 100, 3, options));
  ASSERT_TRUE(PassLogo());
  door.Console.Watch("Time Left :  1");
  door.Console.Watch(TimeMessage);
  // Keys the menu drops keep the inactivity watch from ending the call first.
  auto began = std::chrono::steady_clock::now();
  while (!door.Console.Seen(TimeMessage) && door.Running() &&
         std::chrono::steady_clock::now() - began < Millis{60000}) {
    door.Type("z");
    door.Pump(FakeSeconds(20));
  }
  ASSERT_TRUE(door.WaitForSeen(TimeMessage));
  auto stopped = std::chrono::steady_clock::now() - began;
  EXPECT_GT(stopped, FakeSeconds(60)) << "not before the minutes are used up";
  EXPECT_TRUE(door.Console.Seen("Time Left :  1"));
  EXPECT_FALSE(door.Console.Contains(InactivityMessage));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

// The host's clock is set back an hour while the caller is on (summer time ends): the
// caller's minutes are not counted from the time of day, which the log still shows.
TEST_F(Watchdog, AClockSetBackLeavesTheCallersTimeAlone) {
  std::string offset = At("clock-offset");
  // 12:30 today, so that the hour shown after the step is known.
  auto now = std::chrono::system_clock::now().time_since_epoch();
  long long sinceMidnight = std::chrono::duration_cast<std::chrono::seconds>(now).count() % 86400;
  long long toHalfPastTwelve = 12 * 3600 + 30 * 60 - sinceMidnight;
  auto signedSeconds = [](long long s) { return (s < 0 ? "" : "+") + std::to_string(s) + "\n"; };
  WriteTestFile(offset, signedSeconds(toHalfPastTwelve));
  DoorOptions options;
  options.Env = SteppedClock(offset);
  ASSERT_TRUE(StartLocal("Ada Lovelace", options));
  ASSERT_TRUE(door.WaitForText(PauseText));
  WriteTestFile(offset, signedSeconds(toHalfPastTwelve - 3600));
  door.Console.Watch(TimeMessage);
  door.Type(" ");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  std::string log = ReadTestFile(At("activity.log"));
  EXPECT_NE(log.find("11:3"), std::string::npos) << "logged on the clock as set:\n" << log;
  door.Type("h");  // one more key wait, and its status line
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.Settle();
  EXPECT_FALSE(door.Console.Seen(TimeMessage));
  EXPECT_TRUE(door.Running());
  EXPECT_EQ(door.Console.RowText(24, 66, 14), "Time On  :   0");
  EXPECT_EQ(door.Console.RowText(25, 66, 14), "Time Left : 60");
}

}  // namespace
}  // namespace e2e
