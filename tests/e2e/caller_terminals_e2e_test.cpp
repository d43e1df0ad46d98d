// Remote callers on the terminals they dial in with: ANSI-BBS terminals and VT100-class
// ones (xterm, PuTTY, the telnet client in a terminal window) each show every screen
// where the sysop's window shows it.
#include <filesystem>
#include <string>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

const std::string ListPrompt = "More : [Y]es [N]o [M]ark : ";
const std::string BasketPrompt = "[Q]uit : ";

struct TerminalCase {
  const char* Name;
  bool AnsiBbs;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.Name; }

struct CallerTerminal : DoorTest, testing::WithParamInterface<TerminalCase> {
  // Ten entries, the first two marked.
  void WriteCatalogue() {
    std::filesystem::create_directory(At("data"));
    std::filesystem::create_directory(At("files"));
    std::string catalogue;
    for (int record = 1; record <= 10; ++record) {
      CatalogueSlot slot;
      slot.FileName = "FILE0" + std::to_string(record - 1) + ".ZIP";
      slot.Desc = "Entry " + std::to_string(record);
      slot.Marked = record <= 2;
      catalogue += CatalogueRecord(record - 1, slot);
      WriteTestFile(At("files/" + slot.FileName), std::string(1000 * record, 'x'));
    }
    WriteTestFile(At("data/Stats.Dat"), catalogue);
  }

  testing::AssertionResult StartRemote() {
    WriteCatalogue();
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", 100, 60));
    door.Caller.AnsiBbs = GetParam().AnsiBbs;
    DoorOptions options;
    options.Args = {"door.cfg"};
    options.CallerLine = true;
    options.CallerIsTerminal = false;
    return door.Start(dir.Path, options);
  }

  // Waits for what both screens end with, then for the door to finish drawing.
  testing::AssertionResult Shows(std::string_view last) {
    if (auto caller = door.WaitForCallerText(last); !caller) return caller;
    if (auto console = door.WaitForText(last); !console) return console;
    door.Settle();
    return SameWindow(door.Caller, door.Console);
  }
};

TEST_P(CallerTerminal, EveryScreenStandsWhereTheSysopsWindowShowsIt) {
  ASSERT_TRUE(StartRemote());
  EXPECT_TRUE(Shows(PauseText)) << "the logo";
  door.TypeCaller(" ");
  EXPECT_TRUE(Shows(MenuPrompt)) << "the main menu";
  door.TypeCaller("l");
  EXPECT_TRUE(Shows(ListPrompt)) << "the file list";
  door.TypeCaller("n");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  door.TypeCaller("d");
  EXPECT_TRUE(Shows(BasketPrompt)) << "the download basket";
  door.TypeCaller("q");
  EXPECT_TRUE(Shows(MenuPrompt));

  door.Type(Key::F10);
  EXPECT_TRUE(Shows("[ Chat Mode ]")) << "the chat's panes";
  door.TypeCaller("hello there");
  ASSERT_TRUE(door.WaitForText("hello there"));
  door.Type("good day");
  EXPECT_TRUE(Shows("good day")) << "each pane's text";
  door.Type("\x1b");
  EXPECT_TRUE(Shows(MenuPrompt)) << "the screen put back";
}

INSTANTIATE_TEST_SUITE_P(, CallerTerminal,
                         testing::Values(TerminalCase{"Vt100Class", false},
                                         TerminalCase{"AnsiBbs", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
