// The installed door, from the tree cmake --install made and from the unpacked Debian
// package: a local logon, and a remote ZModem download through the installed stdio-door
// example, whose protocol driver the door finds in libexec/quarrybox, not in bin/.
#include <filesystem>

#include "e2e/download_fixture.h"

namespace e2e {
namespace {

struct Tree {
  const char* Name;
  const char* Root;  // holds bin/, libexec/ and share/
};

void PrintTo(const Tree& t, std::ostream* os) { *os << t.Name; }

const Tree Trees[] = {{"Installed", INSTALL_TREES "/prefix"}, {"Unpacked", INSTALL_TREES "/deb/usr"}};

struct InstalledDoor : DownloadCall, testing::WithParamInterface<Tree> {
  std::string Root() const { return GetParam().Root; }

  // Only the tree's bin/ and the host's own programs on PATH.
  DoorOptions FromTree() const {
    DoorOptions options;
    options.Program = Root() + "/bin/quarrybox";
    options.Env = {"PATH=" + Root() + "/bin:/usr/bin:/bin"};
    return options;
  }
};

TEST_P(InstalledDoor, ALocalLogonIsTheSysop) {
  ASSERT_TRUE(ToMainMenu("Ada Lovelace", FromTree()));
  door.Type("s");
  ASSERT_TRUE(door.WaitForText("Sysop SecLevel"));
}

TEST_P(InstalledDoor, ARemoteCallDownloadsWithZModem) {
  WriteCatalogue();
  std::string node = At("node1");
  std::filesystem::create_directory(node);
  WriteTestFile(node + "/DOOR.SYS", RemoteDoorSys("Grace Hopper", 100, 60));
  DoorOptions options = FromTree();
  options.Program = Root() + "/share/doc/quarrybox/examples/stdio-door";
  options.Args = {dir.Path, node};
  options.CallerLine = true;
  options.CallerIsTerminal = false;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(ToMenu());
  DownloadBatchWithZModem();
  EXPECT_EQ(LogAfterEntry(), BatchLog("ZModem"));
}

INSTANTIATE_TEST_SUITE_P(, InstalledDoor, testing::ValuesIn(Trees),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
