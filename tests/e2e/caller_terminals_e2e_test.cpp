// Remote callers on the terminals they dial in with: ANSI-BBS terminals and VT100-class
// ones (xterm, PuTTY, the telnet client in a terminal window), in code page 437 or in
// UTF-8, each show every screen where the sysop's window shows it.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

const std::string ListPrompt = "More : [Y]es [N]o [M]ark : ";
const std::string BasketPrompt = "[Q]uit : ";

struct TerminalCase {
  const char* Name;
  bool AnsiBbs;
  bool Utf8;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.Name; }

struct RemoteCaller : DoorTest {
  // Ten entries, the first two marked; a description in accented letters.
  void WriteCatalogue() {
    std::filesystem::create_directory(At("data"));
    std::filesystem::create_directory(At("files"));
    std::string catalogue;
    for (int record = 1; record <= 10; ++record) {
      CatalogueSlot slot;
      slot.FileName = "FILE0" + std::to_string(record - 1) + ".ZIP";
      slot.Desc = "Entry " + std::to_string(record) + (record == 3 ? " \x82t\x82" : "");
      slot.Marked = record <= 2;
      catalogue += CatalogueRecord(record - 1, slot);
      WriteTestFile(At("files/" + slot.FileName), std::string(1000 * record, 'x'));
    }
    WriteTestFile(At("data/Stats.Dat"), catalogue);
  }

  // The call as BBS software starts it, in a session of its own; console false: no
  // sysop's screen at all.
  testing::AssertionResult StartCall(Door& call, std::vector<std::string> env = {},
                                     bool console = true) {
    WriteCatalogue();
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", 100, 60));
    DoorOptions options;
    options.Env = std::move(env);
    options.Console = console;
    options.Args = {"door.cfg"};
    options.CallerLine = true;
    options.CallerIsTerminal = false;
    return call.Start(dir.Path, options);
  }

  // Waits for what both screens end with, then for the door to finish drawing.
  testing::AssertionResult Shows(std::string_view last) {
    if (auto caller = door.WaitForCallerText(last); !caller) return caller;
    if (auto console = door.WaitForText(last); !console) return console;
    door.Settle();
    return SameWindow(door.Caller, door.Console);
  }
};

struct CallerTerminal : RemoteCaller, testing::WithParamInterface<TerminalCase> {
  testing::AssertionResult StartRemote() {
    door.Caller.AnsiBbs = GetParam().AnsiBbs;
    door.Caller.Cp437 = !GetParam().Utf8;
    return StartCall(door);
  }
};

TEST_P(CallerTerminal, EveryScreenStandsWhereTheSysopsWindowShowsIt) {
  ASSERT_TRUE(StartRemote());
  EXPECT_TRUE(Shows(PauseText)) << "the logo";
  door.TypeCaller(" ");
  EXPECT_TRUE(Shows(MenuPrompt)) << "the main menu";
  door.TypeCaller("l");
  EXPECT_TRUE(Shows(ListPrompt)) << "the file list";
  EXPECT_TRUE(door.Caller.Contains("Entry 3 été"));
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

constexpr std::string_view Probe = "\r\xE2\x96\x91\x1b[6n\r       \r";

void Silence(Terminal& terminal) {
  vterm_output_set_callback(terminal.Vt, [](const char*, size_t, void*) {}, nullptr);
}

using CallerCharset = RemoteCaller;

// Waits for bytes to reach the caller, which a terminal reading another character set
// may not show as such.
bool Arrived(Door& call, std::string_view bytes) {
  return call.WaitUntil([&] { return call.Caller.Received.find(bytes) != std::string::npos; });
}

// The logo's bytes, from the start of the call to its pause.
std::string LogoBytes(Door& call) {
  if (!Arrived(call, "PAUSE")) return "";
  call.Settle();
  return call.Caller.Received;
}

TEST_F(CallerCharset, ACodePage437CallerGetsTodaysBytesAfterTheProbe) {
  ASSERT_TRUE(StartCall(door));
  std::string probed = LogoBytes(door);
  Door forced;  // and no sysop's screen, which changes nothing for the caller
  ASSERT_TRUE(StartCall(forced, {"QUARRYBOX_CALLER_CHARSET=cp437"}, false));
  std::string plain = LogoBytes(forced);
  ASSERT_TRUE(probed.starts_with(Probe));
  EXPECT_TRUE(probed.substr(Probe.size()) == plain) << "the same bytes after the probe";
  EXPECT_NE(plain.find('\xDA'), std::string::npos) << "the logo's corners as bytes";
  EXPECT_EQ(plain.find("\x1b[6n"), std::string::npos) << "no probe with the setting";
  DumpOnFailure(forced);
}

// Each setting, whatever the terminal would have answered; neither screen needed.
TEST_F(CallerCharset, ASettingOverridesTheProbe) {
  struct Case {
    const char* Setting;
    bool TerminalUtf8;
    std::string_view Corner;  // as the logo's top left corner arrives
  };
  for (Case c : {Case{"cp437", true, "\xDA"}, Case{"utf8", false, "┌"}}) {
    SCOPED_TRACE(c.Setting);
    Door call;
    call.Caller.Cp437 = !c.TerminalUtf8;
    ASSERT_TRUE(StartCall(call, {std::string("QUARRYBOX_CALLER_CHARSET=") + c.Setting}, false));
    std::string bytes = LogoBytes(call);
    EXPECT_EQ(bytes.find("\x1b[6n"), std::string::npos);
    EXPECT_NE(bytes.find(c.Corner), std::string::npos);
    call.TypeCaller(" ");
    EXPECT_TRUE(Arrived(call, "Which"));
    DumpOnFailure(call);
  }
}

TEST_F(CallerCharset, ASettingItDoesNotKnowEndsTheCallSayingSo) {
  ASSERT_TRUE(StartCall(door, {"QUARRYBOX_CALLER_CHARSET=latin1"}));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_NE(door.Stderr.find("QUARRYBOX_CALLER_CHARSET is not auto, cp437 or utf8!"),
            std::string::npos);
  EXPECT_EQ(door.Caller.Received.find("\x1b[6n"), std::string::npos);
}

// From the logo to the sysop's chat, split in two panes as for a caller with colour.
bool ToSplitChat(Door& call) {
  if (!call.WaitForCallerText(PauseText)) return false;
  call.TypeCaller(" ");
  if (!call.WaitForText(MenuPrompt)) return false;
  call.Type(Key::F10);
  return call.WaitForCallerText("[ Chat Mode ]");
}

TEST_F(CallerCharset, AnAccentedLetterTypedInUtf8ReachesTheChatAsCodePage437) {
  door.Caller.Cp437 = false;
  ASSERT_TRUE(StartCall(door));
  ASSERT_TRUE(ToSplitChat(door));
  door.TypeCaller("Café");
  ASSERT_TRUE(door.WaitForText("Café"));
  EXPECT_EQ(door.Console.Cp437At(4, 12), 0x82);
  ASSERT_TRUE(door.WaitForCallerText("Café")) << "and back to the caller in UTF-8";
  EXPECT_EQ(door.Caller.FindRow("Café"), 12);
  door.Type("\x1b");
  EXPECT_TRUE(door.WaitForCallerText(MenuPrompt));
}

// A terminal that answers nothing is waited for 2 s, once: the chat asks no more.
TEST_F(CallerCharset, ASilentTerminalCostsTwoSecondsOnceAndAHangUpEndsTheWait) {
  Silence(door.Caller);
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(StartCall(door));
  ASSERT_TRUE(door.WaitForCallerText(PauseText));
  EXPECT_GE(std::chrono::steady_clock::now() - started, Millis{1900});
  door.TypeCaller(" ");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  door.TypeCaller("t");  // colour off: the chat would ask the terminal
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  door.Settle();
  auto asked = std::chrono::steady_clock::now();
  door.Type(Key::F10);
  ASSERT_TRUE(door.WaitForCallerText("Chat mode entered.........."));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, Millis{1500}) << "no second wait";
  door.Type("\x1b");
  ASSERT_TRUE(door.WaitForCallerText("Chat mode ended.........."));

  Door hungUp;
  Silence(hungUp.Caller);
  ASSERT_TRUE(StartCall(hungUp));
  ASSERT_TRUE(Arrived(hungUp, "\x1b[6n"));
  close(hungUp.Caller.Master);
  hungUp.Caller.Master = -1;
  hungUp.HasCaller = false;
  EXPECT_TRUE(hungUp.WaitForExit(Millis{5000}));
  EXPECT_EQ(hungUp.ExitCode(), 0);
  DumpOnFailure(hungUp);
}

// A terminal answering the probe only after its wait, the line bringing the answer in
// two pieces: neither piece is taken for the caller's typing and echoed.
TEST_F(CallerCharset, ALateAnswerInPiecesIsNoTyping) {
  Silence(door.Caller);
  ASSERT_TRUE(StartCall(door));
  ASSERT_TRUE(ToSplitChat(door));
  size_t chatStart = door.Caller.Received.size();
  door.TypeCaller("\x1b[24");
  std::this_thread::sleep_for(Millis{30});  // the second piece comes on its own
  door.TypeCaller(";2Rok");
  ASSERT_TRUE(door.WaitForCallerText("ok"));
  std::string echoed = door.Caller.Received.substr(chatStart);
  EXPECT_EQ(echoed.find("[24"), std::string::npos) << echoed;
  EXPECT_EQ(echoed.find(";2R"), std::string::npos) << echoed;
  door.Type("\x1b");
  EXPECT_TRUE(door.WaitForCallerText(MenuPrompt));
}

INSTANTIATE_TEST_SUITE_P(, CallerTerminal,
                         testing::Values(TerminalCase{"Vt100Class", false, false},
                                         TerminalCase{"AnsiBbs", true, false},
                                         TerminalCase{"Vt100ClassUtf8", false, true},
                                         TerminalCase{"AnsiBbsUtf8", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
