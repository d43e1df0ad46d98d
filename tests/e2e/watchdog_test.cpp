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

}  // namespace
}  // namespace e2e
