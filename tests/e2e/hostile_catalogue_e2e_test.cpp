// A catalogue and a door directory as a careless or hostile hand leaves them: entries
// whose names hold paths, wildcards or blanks, files in files\ that cannot be read as
// they are listed, batch files under the names of the door's programs, a damaged
// settings file. The door runs as a BBS starts it, in a session of its own on the
// caller's line; nothing of that ends the call, reaches outside files\ or runs.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/door_fixture.h"
#include "e2e/receiver.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string ListPrompt = "More : [Y]es [N]o [M]ark : ";
const std::string BasketPrompt = "[Q]uit : ";
const std::string Locked = "read-only bytes";
const std::string Secret = "the secret file";

// Would leave a mark if any of them ran: the door's programs are never taken from the
// current directory, whether that is the door's own or files\.
const char* const Impostors[] = {"DSZ.BAT", "PKZIP.BAT", "files/PKUNZIP.BAT"};

struct HostileDoor : DoorTest {
  void SetUp() override {
    if (door.Caller.SlaveByProc) GTEST_SKIP() << "the caller's pty cannot be opened by name here";
    fs::create_directory(At("data"));
    fs::create_directory(At("files"));
    for (const char* impostor : Impostors)
      WriteTestFile(At(impostor), "echo ran > " + At("IMPOSTOR.RAN") + "\n");
  }

  // The caller's line is a device the door opens itself: no controlling terminal, as
  // BBS software that hands the door a serial port or a pty starts it.
  testing::AssertionResult StartCall(int securityLevel, bool console) {
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", securityLevel, 60));
    DoorOptions options;
    options.Args = {"door.cfg"};
    options.Console = console;
    options.Env = {"QUARRYBOX_COM1=" + door.Caller.SlavePath};
    if (auto started = door.Start(dir.Path, options); !started) return started;
    door.HasCaller = true;
    if (auto logo = door.WaitForCallerText(PauseText); !logo) return logo;
    door.TypeCaller(" ");
    return door.WaitForCallerText(MenuPrompt);
  }

  testing::AssertionResult CallerSaw(const std::string& text) {
    if (door.WaitUntil([&] { return door.Caller.Seen(text) != nullptr; }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << text << "\" never reached the caller\n"
                                       << door.Dump();
  }

  void QuitToTheBbs() {
    ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
    door.TypeCaller("q");
    ASSERT_TRUE(door.WaitForExit());
    EXPECT_EQ(door.ExitCode(), 0);
  }

  void ExpectNoImpostorRan() { EXPECT_FALSE(Exists(At("IMPOSTOR.RAN"))); }
};

// Entries 1 to 10 name nothing the door may offer; SHORT.GIF is a byte short of a GIF
// header, LOCKED.ZIP is read-only and SECRET.ZIP has a password.
struct OddCatalogue : HostileDoor, testing::WithParamInterface<bool> {
  void WriteCatalogue() {
    WriteTestFile(At("files/A B.TXT"), "blank in the name");
    WriteTestFile(At("files/LOCKED.ZIP"), Locked);
    chmod(At("files/LOCKED.ZIP").c_str(), 0444);
    WriteTestFile(At("files/SECRET.ZIP"), Secret);
    WriteTestFile(At("files/SHORT.GIF"), "GIF89a" + std::string(6, '\x01'));  // a byte short
    fs::create_directory(At("files/ADIR"));
    fs::create_symlink("NOWHERE.ZIP", At("files/LINK.ZIP"));
    std::string catalogue;
    const std::vector<std::string> names = {"..\\DOOR.SYS", "*.*",      "?.ZIP",    ".",
                                            "..",          "",         "A B.TXT",  "ADIR",
                                            "LINK.ZIP",    "C:DOOR.SYS", "SHORT.GIF", "LOCKED.ZIP",
                                            "SECRET.ZIP"};
    for (size_t i = 0; i < names.size(); ++i) {
      CatalogueSlot slot;
      slot.FileName = names[i];
      slot.Desc = "Entry " + std::to_string(i + 1);
      if (names[i] == "SECRET.ZIP") slot.Password = "Opensesame";
      catalogue += CatalogueRecord(static_cast<int32_t>(i), slot);
    }
    WriteTestFile(At("data/Stats.Dat"), catalogue);
    WriteTestFile(At("data/Stats2.Dat"), SettingsRecord(32767));
  }

  static std::string Label(int number) {
    return (number < 10 ? "[ " : "[") + std::to_string(number) + "] ";
  }

  // Mark, page number, name and size column of a list row on the caller's screen, found
  // by its page number: the caller's terminal need not home its cursor on a clear.
  std::string Row(int number) {
    for (int row = 1; row <= 25; ++row)
      if (door.Caller.RowText(row, 2, 5) == Label(number)) return door.Caller.RowText(row, 1, 30);
    return "<no row " + Label(number) + ">";
  }

  static std::string Listed(int number, const std::string& name, const std::string& size) {
    return " " + Label(number) + name + std::string(12 - name.size(), ' ') +
           std::string(12 - size.size(), ' ') + size;
  }

  // Once the page is drawn again after the last marking.
  void Mark(int number) {
    ASSERT_TRUE(door.WaitUntil([&] { return !door.Caller.Contains("Mark which file"); }));
    ASSERT_TRUE(door.WaitForCallerText(ListPrompt));
    door.TypeCaller("m");
    ASSERT_TRUE(door.WaitForCallerText("Mark which file [1-13], [ENTER] for none : "));
    door.TypeCaller(std::to_string(number) + "\r");
  }

  bool Marked(int record) { return U8(ReadTestFile(At("data/Stats.Dat")), record * 495 + 482) != 0; }
};

TEST_P(OddCatalogue, NothingOfItEndsTheCallReachesOutsideFilesOrRuns) {
  const bool console = GetParam();
  WriteCatalogue();
  ASSERT_TRUE(StartCall(10, console));
  const Terminal& screen = door.Caller;
  door.Caller.Watch("Sorry, that file is offline!");
  door.Caller.Watch("This file is offline");

  // The list: whatever cannot be read is offline, a read-only file has its size, and a
  // GIF too short for its header gets no GIF line.
  door.TypeCaller("l");
  ASSERT_TRUE(door.WaitForCallerText(ListPrompt));
  for (int number = 1; number <= 10; ++number)
    EXPECT_EQ(Row(number).substr(17), "    [OFFLINE]") << Row(number);
  EXPECT_EQ(Row(1), Listed(1, "..\\DOOR.SYS", "[OFFLINE]"));
  EXPECT_EQ(Row(11), Listed(11, "SHORT.GIF", "[12]"));
  EXPECT_EQ(Row(12), Listed(12, "LOCKED.ZIP", "[15]"));
  EXPECT_FALSE(screen.Contains("Version:"));

  Mark(1);
  ASSERT_TRUE(CallerSaw("Sorry, that file is offline!"));
  Mark(12);
  ASSERT_TRUE(door.WaitUntil([&] { return Row(12).rfind("■[12] LOCKED.ZIP", 0) == 0; }));

  // The password is typed, and shows as stars on both screens.
  Mark(13);
  ASSERT_TRUE(door.WaitForCallerText("This file requires a password : "));
  door.TypeCaller("OpenSesame");
  const std::string stars = "This file requires a password : **********";
  ASSERT_TRUE(door.WaitForCallerText(stars));
  if (console) {
    ASSERT_TRUE(door.WaitForText(stars));
  }
  door.TypeCaller("\r");
  ASSERT_TRUE(door.WaitUntil([&] { return Row(13).rfind("■[13] SECRET.ZIP", 0) == 0; }));
  EXPECT_TRUE(Marked(12));
  for (const Terminal* t : {&door.Caller, &door.Console}) {
    EXPECT_EQ(t->Received.find("OpenSesame"), std::string::npos);
    EXPECT_EQ(t->Received.find("OPENSESAME"), std::string::npos);
  }
  ASSERT_TRUE(door.WaitForCallerText(ListPrompt));
  door.TypeCaller("n");
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));

  // The whole-catalogue listing is written to its end, packed and offered.
  door.TypeCaller("x");
  ASSERT_TRUE(door.WaitForCallerText("Send using [Z]modem"));
  EXPECT_TRUE(screen.Contains("Zipping Successful!"));
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  EXPECT_FALSE(Exists(At("node1")));

  // The basket: a name with a path in it is offline there too; the two marked files go.
  door.TypeCaller("d");
  ASSERT_TRUE(door.WaitForCallerText(" Total Download Bytes : [30]"));
  ASSERT_TRUE(door.WaitForCallerText(BasketPrompt));
  door.TypeCaller("a");
  ASSERT_TRUE(door.WaitForCallerText(" Filename : "));
  door.TypeCaller("..\\DOOR.SYS\r");
  ASSERT_TRUE(CallerSaw("This file is offline"));
  ASSERT_TRUE(door.WaitForCallerText(BasketPrompt));
  door.TypeCaller("c");
  ASSERT_TRUE(door.WaitForCallerText(" Logoff after download : "));
  door.TypeCaller("n");
  ASSERT_TRUE(door.WaitForCallerText("Sending marked file(s), prepare for download"));
  std::string incoming = At("incoming");
  fs::create_directory(incoming);
  ASSERT_TRUE(Receive(door, {"rz"}, incoming));
  ASSERT_TRUE(door.WaitForCallerText("Transfer Successful!"));
  EXPECT_EQ(Received(incoming, "LOCKED.ZIP"), Locked);
  EXPECT_EQ(Received(incoming, "SECRET.ZIP"), Secret);
  for (const auto& entry : fs::directory_iterator(incoming)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "receiver.log" || name == "LOCKED.ZIP" || name == "SECRET.ZIP") << name;
  }

  QuitToTheBbs();
  EXPECT_FALSE(Exists(At("files/DOOR.SYS")));
  EXPECT_FALSE(Exists(At("files/node1")));
  ExpectNoImpostorRan();
}

struct DamagedSettings : HostileDoor, testing::WithParamInterface<bool> {};

// Garbage whose sysop level, 5, is below the caller's 10: the caller must not get the
// sysop menu, the sysop is told, and the file stays as it was for the sysop to mend.
TEST_P(DamagedSettings, LeaveTheDefaultsInForceAndSaySo) {
  const bool console = GetParam();
  std::string garbage(1797, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 + 7);
  garbage[2] = 5;
  garbage[3] = 0;
  WriteTestFile(At("data/Stats2.Dat"), garbage);
  const std::string notice =
      "■ data\\Stats2.Dat is damaged: the default settings are in force for this call";
  door.Console.Watch(notice);
  ASSERT_TRUE(StartCall(10, console));
  ASSERT_TRUE(door.WaitUntil([&] { return door.Stderr.find(notice + "\n") != std::string::npos; }))
      << door.Dump();
  if (console) {
    EXPECT_TRUE(door.Console.Seen(notice));
  }
  EXPECT_FALSE(door.Caller.Contains(notice));
  EXPECT_FALSE(door.Caller.Contains("Sysop Menu"));
  door.Caller.Watch("Sysop Menu");
  door.Caller.Watch("Redraw Menu");
  door.TypeCaller("s?");  // S is no command for this caller; ? redraws the menu
  ASSERT_TRUE(CallerSaw("Redraw Menu"));
  EXPECT_FALSE(door.Caller.Seen("Sysop Menu"));
  QuitToTheBbs();
  EXPECT_EQ(ReadTestFile(At("data/Stats2.Dat")), garbage);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutConsole, OddCatalogue, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "SysopConsole" : "NoConsole";
                         });
INSTANTIATE_TEST_SUITE_P(WithAndWithoutConsole, DamagedSettings, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "SysopConsole" : "NoConsole";
                         });

}  // namespace
}  // namespace e2e
