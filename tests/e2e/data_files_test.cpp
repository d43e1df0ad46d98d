// The record files under whole calls: fatal file errors, the busy flag between nodes,
// and two doors writing one catalogue at once.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <tuple>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

constexpr std::string_view Waiting = "Waiting to access data\\Stats.Dat";
constexpr std::string_view WaitingForSettings = "Waiting to access data\\Stats2.Dat";

// A catalogue of count slots, every one marked; every seventh slot free.
std::string MarkedCatalogue(int count) {
  std::string file;
  for (int i = 0; i < count; ++i) {
    CatalogueSlot slot;
    slot.FileName = "FILE" + std::to_string(i) + ".ZIP";
    slot.Desc = "Description of file number " + std::to_string(i);
    slot.Deleted = i % 7 == 3;
    slot.Marked = true;
    slot.SecLevel = i % 5;
    if (i % 3 == 0) slot.Password = "PW" + std::to_string(i);
    file += CatalogueRecord(i, slot);
  }
  return file;
}

// The same catalogue with no marks: what a call must leave behind.
std::string Unmarked(std::string file) {
  for (size_t at = 482; at < file.size(); at += 495) file[at] = 0;
  return file;
}

// Where two catalogues first differ, by record and offset.
std::string FirstDifference(const std::string& want, const std::string& got) {
  if (want.size() != got.size())
    return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size());
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i] != got[i])
      return "record " + std::to_string(i / 495 + 1) + ", offset " + std::to_string(i % 495);
  return "none";
}

struct FatalCase {
  const char* Name;
  const char* DirectoryInTheWay;
};

// Names the case in test listings, in place of its bytes.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.Name; }

struct FatalRecordError : DoorTest, testing::WithParamInterface<FatalCase> {};

// A record file the door cannot open or create: the run-time error report, on standard
// error with the file and the host's reason, and the DOS error number (5, access
// denied) as the exit code.
TEST_P(FatalRecordError, EndsTheDoorWithTheDosErrorNumber) {
  std::filesystem::create_directories(At("data/") + GetParam().DirectoryInTheWay);
  ASSERT_TRUE(StartLocal());
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.Console.Watch("Runtime error 5");
  door.Type(" ");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 5);
  EXPECT_TRUE(door.Console.Seen("Runtime error 5"));
  EXPECT_EQ(door.Stderr, "quarrybox: Runtime error 5: " + At("data/") +
                             GetParam().DirectoryInTheWay + ": Is a directory\n");
  EXPECT_FALSE(door.Console.Contains(MenuPrompt));
  EXPECT_FALSE(Exists(At("data/busy.$$$")));
}

INSTANTIATE_TEST_SUITE_P(, FatalRecordError,
                         testing::Values(FatalCase{"Catalogue", "Stats.Dat"},
                                         FatalCase{"Marks", "Stats3.Dat"}),
                         [](const auto& info) { return std::string(info.param.Name); });

using DataFiles = DoorTest;

TEST_F(DataFiles, SettingsThatCannotBeWrittenAreNotFatal) {
  std::filesystem::create_directories(At("data/Stats2.Dat"));
  ASSERT_TRUE(ToMainMenu());
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

TEST_F(DataFiles, MarksLeftByAnEarlierCallAreClearedAtTheStart) {
  std::filesystem::create_directories(At("data"));
  std::string catalogue = MarkedCatalogue(20);
  WriteTestFile(At("data/Stats.Dat"), catalogue);
  WriteTestFile(At("data/Stats3.Dat"), std::string(22 * 3, '\x01'));
  ASSERT_TRUE(ToMainMenu());
  std::string after = ReadTestFile(At("data/Stats.Dat"));
  EXPECT_EQ(after, Unmarked(catalogue)) << FirstDifference(Unmarked(catalogue), after);
  EXPECT_EQ(ReadTestFile(At("data/Stats3.Dat")).size(), 22u) << "the marks file begins anew";
}

TEST_F(DataFiles, ALeftoverBusyFlagIsDeletedAtStartWithoutAMessage) {
  std::filesystem::create_directories(At("data"));
  WriteTestFile(At("data/busy.$$$"), "BUSY BUSY BUSY\r\n");
  std::filesystem::last_write_time(At("data/busy.$$$"),
                                   std::filesystem::file_time_type::clock::now() -
                                       std::chrono::seconds(10));
  door.Console.Watch("Waiting to access");
  ASSERT_TRUE(StartLocal());
  ASSERT_TRUE(door.WaitForText(PauseText));
  EXPECT_FALSE(Exists(At("data/busy.$$$")));
  door.Type(" ");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_FALSE(door.Console.Seen("Waiting to access"));
}

// A door that starts while another node (or quarrybox-files) holds the flag leaves it to
// its owner, and its first write waits only until the owner gives it back: a remote
// call in a session of its own, with the sysop's console and without. A flag that
// another program spelled in capitals is the same flag.
struct StartWhileAnotherNodeWrites : DoorTest,
                                     testing::WithParamInterface<std::tuple<bool, const char*>> {};

TEST_P(StartWhileAnotherNodeWrites, LeavesTheFlagAndWaitsOnlyUntilItGoes) {
  const auto [console, flagName] = GetParam();
  const std::string flag = At(std::string("data/") + flagName);
  std::filesystem::create_directories(At("data"));
  WriteTestFile(flag, "BUSY BUSY BUSY\r\n");
  WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
  WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", 100, 60, 38400, true));
  DoorOptions options;
  options.Args = {"door.cfg"};
  options.CallerLine = true;
  options.CallerIsTerminal = false;
  options.Console = console;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(door.WaitForCallerText(PauseText));
  EXPECT_TRUE(Exists(flag)) << "the other node's flag taken away";
  door.TypeCaller(" ");
  ASSERT_TRUE(door.WaitForCallerText("Waiting to access data\\Stats.Dat"));
  std::filesystem::remove(flag);
  auto given = std::chrono::steady_clock::now();
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  EXPECT_LT(std::chrono::steady_clock::now() - given, Millis{3000})
      << "waited on for a flag that had gone";
  EXPECT_FALSE(Exists(At("data/busy.$$$")));
  EXPECT_FALSE(Exists(At("data/BUSY.$$$")));
}

INSTANTIATE_TEST_SUITE_P(, StartWhileAnotherNodeWrites,
                         testing::Combine(testing::Bool(), testing::Values("busy.$$$", "BUSY.$$$")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "WithConsole"
                                                                      : "WithoutConsole") +
                                  (std::get<1>(info.param)[0] == 'B' ? "InCapitals" : "");
                         });

// Another node's flag, there when a write comes (here the first write of the call,
// creating the settings): one wait of five seconds, then the flag counts as stale and
// is taken over.
TEST_F(DataFiles, AWriteWaitsFiveSecondsForAnotherNodesFlagAndThenTakesItOver) {
  std::filesystem::create_directories(At("data"));
  std::string catalogue = MarkedCatalogue(1);
  WriteTestFile(At("data/Stats.Dat"), catalogue);
  ASSERT_TRUE(StartLocal());
  ASSERT_TRUE(door.WaitForText(PauseText));
  WriteTestFile(At("data/busy.$$$"), "BUSY BUSY BUSY\r\n");
  door.Console.Watch(WaitingForSettings);
  door.Type(" ");
  ASSERT_TRUE(door.WaitForSeen(WaitingForSettings));
  auto waitBegan = std::chrono::steady_clock::now();
  EXPECT_EQ(door.Console.Seen(WaitingForSettings)->Fg, Red);
  EXPECT_FALSE(Exists(At("data/Stats2.Dat")) && ReadTestFile(At("data/Stats2.Dat")).size() > 0)
      << "nothing written while waiting";
  EXPECT_EQ(ReadTestFile(At("data/Stats.Dat")), catalogue);
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_GE(std::chrono::steady_clock::now() - waitBegan, Millis{4500});
  EXPECT_EQ(ReadTestFile(At("data/Stats2.Dat")).size(), 1797u);
  EXPECT_EQ(ReadTestFile(At("data/Stats.Dat")), Unmarked(catalogue));
  EXPECT_FALSE(Exists(At("data/busy.$$$")));
}

// Two nodes start their calls over one directory at the same moment, and both clear
// the marks of a large catalogue record by record under the busy flag, each waiting in
// turn for the other's. Their clocks run fifty times as fast, so that a flag held for a
// tenth of a second by a node the loaded machine has not run counts as stale and is
// taken over.
TEST(TwoNodes, ClearingOneCatalogueAtOnceLosesAndTearsNoRecord) {
  constexpr int Records = 6000;
  TempDirectory dir;
  std::filesystem::create_directories(dir.Path + "/data");
  std::string catalogue = MarkedCatalogue(Records);
  WriteTestFile(dir.Path + "/data/Stats.Dat", catalogue);
  WriteTestFile(dir.Path + "/data/Stats2.Dat", SettingsRecord(32767));
  WriteTestFile(dir.Path + "/door.cfg", DoorConfig("GAP"));
  DoorOptions options;
  options.Env = FastClock(50);
  Door nodes[2];
  for (Door& node : nodes) {
    node.Console.Watch(Waiting);
    ASSERT_TRUE(node.Start(dir.Path, options));
  }
  for (Door& node : nodes) ASSERT_TRUE(node.WaitForText(NamePrompt));
  nodes[0].Type("First Node\r");
  nodes[1].Type("Second Node\r");
  for (Door& node : nodes) ASSERT_TRUE(node.WaitForText(PauseText));
  nodes[0].Type(" ");
  nodes[1].Type(" ");
  for (Door& node : nodes) {
    ASSERT_TRUE(node.WaitForText(MenuPrompt, Millis{60000}));
    node.Type("q");
  }
  for (Door& node : nodes) {
    ASSERT_TRUE(node.WaitForExit());
    EXPECT_EQ(node.ExitCode(), 0) << node.Dump();
  }
  std::string after = ReadTestFile(dir.Path + "/data/Stats.Dat");
  EXPECT_TRUE(after == Unmarked(catalogue)) << FirstDifference(Unmarked(catalogue), after);
  EXPECT_EQ(ReadTestFile(dir.Path + "/data/Stats2.Dat"), SettingsRecord(32767));
  EXPECT_EQ(ReadTestFile(dir.Path + "/data/Stats3.Dat").size(), 22u);
  EXPECT_FALSE(Exists(dir.Path + "/data/busy.$$$"));
  std::string log = ReadTestFile(dir.Path + "/activity.log");
  EXPECT_NE(log.find("First Node entered"), std::string::npos) << log;
  EXPECT_NE(log.find("Second Node entered"), std::string::npos) << log;
  if (testing::Test::HasFailure())
    for (Door& node : nodes) std::cout << node.Dump();
  std::cout << "the other node's flag met on the catalogue: first node "
            << (nodes[0].Console.Seen(Waiting) ? "yes" : "no") << ", second node "
            << (nodes[1].Console.Seen(Waiting) ? "yes" : "no") << '\n';
}

}  // namespace
}  // namespace e2e
