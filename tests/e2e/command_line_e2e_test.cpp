// What the program says of itself: --help and --version at a shell, answered on
// standard output before anything of a call starts, while every other argument keeps
// its meaning.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

struct AboutTheProgram : DoorTest {
  // Runs the door with args, its standard output on the caller's pty, to its end.
  std::string Answer(const std::vector<std::string>& args) {
    DoorOptions options;
    options.Args = args;
    options.CallerLine = true;
    EXPECT_TRUE(door.Start(dir.Path, options));
    EXPECT_TRUE(door.WaitForExit());
    EXPECT_EQ(door.ExitCode(), 0);
    EXPECT_EQ(door.Console.Received, "") << "no screen of the door's was set up";
    EXPECT_FALSE(Exists(At("data"))) << "no call was started";
    std::string text = door.Caller.Received;
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  }
};

std::string SourceFile(const std::string& relative) {
  std::ifstream in(QUARRYBOX_SOURCE_DIR "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The settings the platform reads, as its source names them.
std::set<std::string> SettingNames() {
  std::string text = SourceFile("src/platform/settings.cpp");
  std::set<std::string> names;
  std::regex name("QUARRYBOX_[A-Z0-9_]+");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), name); m != std::sregex_iterator();
       ++m)
    names.insert(m->str());
  return names;
}

TEST_F(AboutTheProgram, HelpTellsTheCommandLineTheConfigurationAndEverySetting) {
  // A configuration file of that name does not make it one.
  WriteTestFile(At("--help"), DoorConfig("GAP"));
  std::string help = Answer({"--help"});
  for (const char* part :
       {"Usage: quarrybox CONFIG [/L | IRQ]\n", "       quarrybox --help | --version\n",
        "The configuration file, five lines:\n", "  5  a locked port speed, 0 for none\n",
        "DOOR32 (DOOR32.SYS)", "tcp:HOST:PORT", "telnet:HOST:PORT", "argN", "default: stdio\n",
        "default: /\n", "COMSPEC\n"})
    EXPECT_NE(help.find(part), std::string::npos) << part << " in:\n" << help;
  std::set<std::string> names = SettingNames();
  EXPECT_GE(names.size(), 3u);
  for (const std::string& name : names) {
    EXPECT_NE(help.find(name), std::string::npos) << name << " is not told";
    EXPECT_NE(SourceFile("README.md").find(name), std::string::npos) << name << " in README.md";
    std::string page = SourceFile("man/quarrybox.1");
    EXPECT_NE(page.find(name), std::string::npos) << name << " in quarrybox(1)";
  }
  for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
}

TEST_F(AboutTheProgram, VersionIsOneLine) {
  EXPECT_EQ(Answer({"--version"}), "QuarryBOX v1.1\n");
}

// The configuration file named "--help", given by a path.
TEST_F(DoorTest, AConfigurationFileNamedHelpIsGivenByItsPath) {
  WriteTestFile(At("--help"), DoorConfig("GAP"));
  DoorOptions options;
  options.Args = {"./--help", "/L"};
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(door.WaitForText(NamePrompt));
  door.Type("Ada Lovelace\r");
  ASSERT_TRUE(PassLogo());
}

}  // namespace
}  // namespace e2e
