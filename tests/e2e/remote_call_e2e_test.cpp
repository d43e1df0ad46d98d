// Remote calls with the built door: the caller's line on the door's standard input and
// output (a pty, as BBS software starts a door), on a pty opened as a serial device, or
// on a telnet socket handed over in DOOR32.SYS; the caller's terminal and the sysop's
// console both rendered.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/door_fixture.h"
#include "support/loopback.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* CarrierMessage = "Loss of Carrier Detected!  Returning to BBS!";
constexpr const char* InactivityMessage = "Keyboard input time has expired!";
constexpr const char* ClosingText = "Compiled : 07/05/94";
constexpr const char* HelpEcho = "Help!!";
constexpr const char* HelpText = "H - View this help file.";
constexpr const char* AnsiRequest = "\x1b[6n\b \b\b \b\b \b\b \b";
constexpr char Xoff = '\x13', Xon = '\x11';

Millis Since(Clock::time_point from) {
  return std::chrono::duration_cast<Millis>(Clock::now() - from);
}

struct RemoteCall : DoorTest {
  void WriteDropFile(int speed, bool colour) {
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Grace Hopper", 100, 60, speed, colour));
  }

  // The door as BBS software starts it: the caller's line on standard input and
  // output, QUARRYBOX_COM1 at its default.
  testing::AssertionResult StartRemote(int speed = 38400, bool colour = true,
                                       DoorOptions options = {}) {
    WriteDropFile(speed, colour);
    if (options.Program == QUARRYBOX_BINARY) options.Args = {"door.cfg"};
    options.CallerLine = true;
    return door.Start(dir.Path, options);
  }

  // The caller's pty as a serial device the door opens itself: no controlling
  // terminal, so a hang-up is only the carrier going.
  testing::AssertionResult StartOnPtyDevice(int speed = 38400, bool colour = true) {
    WriteDropFile(speed, colour);
    DoorOptions options;
    options.Args = {"door.cfg"};
    options.Env = {"QUARRYBOX_COM1=" + door.Caller.SlavePath};
    if (auto started = door.Start(dir.Path, options); !started) return started;
    door.HasCaller = true;  // the harness serves the caller's side all the same
    return testing::AssertionSuccess();
  }

  testing::AssertionResult CallerPassesLogo() {
    if (auto logo = door.WaitForCallerText(PauseText); !logo) return logo;
    door.TypeCaller(" ");
    if (auto menu = door.WaitForCallerText(MenuPrompt); !menu) return menu;
    return door.WaitForText(MenuPrompt);
  }

  // The caller's terminal goes away: its side of the pty closes.
  void CallerHangsUp() {
    close(door.Caller.Master);
    door.Caller.Master = -1;
    door.HasCaller = false;
  }

  // The caller chose help and at once sent XOFF: the door has the key, has echoed it
  // on the sysop's screen and waits for XON to send the echo on. (Without colour, so
  // that no colour code goes first.)
  testing::AssertionResult HeldInHelp() {
    door.TypeCaller(std::string("h") + Xoff);
    return door.WaitForText(HelpEcho);
  }
};

TEST_F(RemoteCall, TheCallerSeesTheDoorsScreensAndTheSysopAlsoTheStatusLine) {
  ASSERT_TRUE(StartRemote());
  ASSERT_TRUE(door.WaitForCallerText(PauseText));
  door.Settle();
  const Terminal& caller = door.Caller;
  EXPECT_TRUE(SameWindow(caller, door.Console)) << "the logo";
  EXPECT_EQ(caller.FindRow("v1.1"), 20);
  EXPECT_EQ(caller.Fg(16, 20), White);
  EXPECT_EQ(caller.CursorRow(), 22) << "the first screen starts at home";

  ASSERT_TRUE(CallerPassesLogo());
  door.Settle();
  EXPECT_TRUE(SameWindow(caller, door.Console)) << "the main menu";
  int title = caller.FindRow("QuarryBOX v1.1  ");
  ASSERT_GT(title, 0);
  EXPECT_EQ(FirstCellNotIn(caller, title, 1, 80, White, Blue), 0) << "the title bar";
  int dLine = caller.FindRow("[ Download File(s)    ]");
  ASSERT_GT(dLine, title);
  EXPECT_EQ(caller.Fg(7, dLine), DarkGray);
  EXPECT_EQ(caller.Fg(26, dLine), White);
  EXPECT_EQ(caller.Fg(34, dLine), Cyan);

  EXPECT_EQ(door.Console.RowText(24, 1, 14), " Grace Hopper ");
  EXPECT_EQ(door.Console.RowText(25, 1, 20), " Security Level: 100");
  EXPECT_NE(door.Console.RowText(25).find("(38400)"), std::string::npos);
  for (const char* statusText : {"Security Level", "Time Left", "[HOME] For Help", "Grace Hopper"})
    EXPECT_EQ(caller.Received.find(statusText), std::string::npos) << statusText;
}

TEST_F(RemoteCall, KeysFromTheCallerAndFromTheSysopBothWork) {
  ASSERT_TRUE(StartRemote());
  ASSERT_TRUE(CallerPassesLogo());
  door.TypeCaller("h");
  ASSERT_TRUE(door.WaitForCallerText(HelpText));
  ASSERT_TRUE(door.WaitForText(HelpText));
  door.Type(" ");  // the sysop ends the caller's help
  ASSERT_TRUE(door.WaitUntil([&] { return !door.Caller.Contains(HelpText); }));
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  door.Settle();

  // T from the sysop: the caller's menu comes without colour codes.
  size_t before = door.Caller.Received.size();
  door.Type("t");
  ASSERT_TRUE(door.WaitUntil(
      [&] { return door.Caller.Received.find(MenuPrompt, before) != std::string::npos; }));
  door.Settle();
  std::string echo = door.Caller.Received.substr(before);
  size_t clear = echo.find('\f');
  ASSERT_NE(clear, std::string::npos) << "a form feed clears a plain screen";
  EXPECT_NE(echo.substr(0, clear).find("Toggle Color"), std::string::npos) << "the echo";
  EXPECT_EQ(echo.find('\x1b', clear), std::string::npos) << "nothing but text";
  EXPECT_NE(echo.find("[ Download File(s)    ]", clear), std::string::npos);
  EXPECT_EQ(door.Console.Fg(26, door.Console.FindRow("[ D ]")), LightGray);

  // T from the caller: colour again on both screens.
  // The caller's terminal took the form feed as a line feed, so the coloured menu still
  // stands above the plain one; its user clears it.
  door.Caller.Feed("\x1b[H\x1b[2J");
  door.TypeCaller("t");
  ASSERT_TRUE(door.WaitForCallerText("[ Download File(s)    ]"));
  door.Settle();
  EXPECT_EQ(door.Caller.Fg(26, door.Caller.FindRow("[ Download File(s)    ]")), White);
  EXPECT_EQ(door.Console.Fg(26, door.Console.FindRow("[ D ]")), White);
  EXPECT_TRUE(SameWindow(door.Caller, door.Console));
}

TEST_F(RemoteCall, XoffHoldsTheOutputUntilXon) {
  ASSERT_TRUE(StartRemote(38400, false));
  ASSERT_TRUE(CallerPassesLogo());
  door.Settle();
  size_t before = door.Caller.Received.size();
  ASSERT_TRUE(HeldInHelp());
  door.Pump(Millis{1000});
  EXPECT_EQ(door.Caller.Received.size(), before) << "nothing after XOFF";
  EXPECT_FALSE(door.Console.Contains(HelpText)) << "the door itself waits";

  door.TypeCaller(std::string(1, Xon));
  ASSERT_TRUE(door.WaitForCallerText(HelpText));
  ASSERT_TRUE(door.WaitForCallerText(PauseText));
  EXPECT_NE(door.Caller.Received.find(HelpEcho, before), std::string::npos) << "nothing lost";
  // Neither byte was a key: the help screen still waits for one.
  door.TypeCaller(std::string(1, Xoff) + Xon);
  door.Settle(Millis{700});
  EXPECT_TRUE(door.Console.Contains(PauseText));
  EXPECT_TRUE(door.Console.Contains(HelpText));
  door.TypeCaller(" ");
  ASSERT_TRUE(door.WaitUntil([&] { return !door.Console.Contains(HelpText); }));
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
}

// A line the door opened as a device: the carrier goes with the caller's side, and ends
// the XOFF hold and the call.
TEST_F(RemoteCall, ALostCarrierEndsAnXoffHoldAndTheCall) {
  if (door.Caller.SlaveByProc) GTEST_SKIP() << "the caller's pty cannot be opened by name here";
  ASSERT_TRUE(StartOnPtyDevice(38400, false));
  ASSERT_TRUE(CallerPassesLogo());
  ASSERT_TRUE(HeldInHelp());
  door.Console.Watch(CarrierMessage);
  CallerHangsUp();
  ASSERT_TRUE(door.WaitForSeen(CarrierMessage));
  EXPECT_EQ(door.Console.Seen(CarrierMessage)->Col, 1);
  ASSERT_TRUE(door.WaitForExit(Millis{5000})) << "no pause after a lost carrier";
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_EQ(door.Console.RowText(24), Padded(""));
}

// On the door's standard input and output the line is its controlling terminal: the
// caller's hang-up comes as SIGHUP as well, and ends the door at once as a lost carrier.
TEST_F(RemoteCall, AHangUpOfTheDoorsTerminalEndsTheCallAtOnce) {
  ASSERT_TRUE(StartRemote());
  ASSERT_TRUE(CallerPassesLogo());
  door.Settle();
  door.Console.Watch(CarrierMessage);
  auto hungUp = Clock::now();
  CallerHangsUp();
  ASSERT_TRUE(door.WaitForExit(Millis{5000}));
  EXPECT_LT(Since(hungUp), Millis{4000}) << "neither the inactivity watch nor the closing pause";
  EXPECT_EQ(door.TermSignal(), 0);
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_TRUE(door.Console.Seen(CarrierMessage));
  EXPECT_EQ(door.Console.RowText(24), Padded("")) << "through the exit handler";
}

TEST_F(RemoteCall, ThreeMinutesWithoutAKeyEndTheCall) {
  constexpr int Speed = 60;
  DoorOptions options;
  options.Env = FastClock(Speed);
  ASSERT_TRUE(StartRemote(38400, true, options));
  ASSERT_TRUE(CallerPassesLogo());
  auto began = Clock::now();
  door.Console.Watch(InactivityMessage);
  ASSERT_TRUE(door.WaitForCallerText(InactivityMessage, Millis{60000}));
  EXPECT_GT(Since(began), Millis{150 * 1000 / Speed});
  int row = door.Caller.FindRow(InactivityMessage);
  EXPECT_EQ(door.Caller.Fg(1, row), Yellow);
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_TRUE(door.Console.Seen(InactivityMessage));
}

// Leaving through Q keeps the line up for the BBS: the caller reads the closing screen
// and is still connected when the BBS (here a shell around the door) takes over.
TEST_F(RemoteCall, AtANormalEndTheLineStaysUpForTheBbs) {
  DoorOptions options;
  options.Program = "/bin/bash";
  options.Args = {"-c",
                  "\"$0\" door.cfg; rc=$?; printf '\\r\\nBack at the BBS, press a key\\r\\n';"
                  " IFS= read -r -n 1 key; printf 'The BBS got %s\\r\\n' \"$key\"; exit $rc",
                  QUARRYBOX_BINARY};
  ASSERT_TRUE(StartRemote(38400, true, options));
  ASSERT_TRUE(CallerPassesLogo());
  door.TypeCaller("q");
  ASSERT_TRUE(door.WaitForCallerText(ClosingText));
  ASSERT_TRUE(door.WaitForCallerText("Back at the BBS, press a key"));
  int row = door.Caller.FindRow(ClosingText);
  ASSERT_GT(row, 0);
  EXPECT_EQ(door.Caller.RowText(row + 1), Padded(Repeat("─", 50)))
      << "the closing screen is whole";
  door.TypeCaller("x");
  ASSERT_TRUE(door.WaitForCallerText("The BBS got x"));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

struct AnsiCase {
  const char* Name;
  int Speed;
  bool Answered;
  Millis AtLeast, Below;  // from the request to the chat's first screen
};

void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.Name; }

// The chat asks a caller whose drop file says no colour: the cursor-position request,
// the answer awaited six seconds below 2400 bps and three from there on.
struct AnsiDetection : RemoteCall, testing::WithParamInterface<AnsiCase> {};

TEST_P(AnsiDetection, TheChatAsksTheCallersTerminal) {
  const AnsiCase& c = GetParam();
  ASSERT_TRUE(StartRemote(c.Speed, false));
  ASSERT_TRUE(CallerPassesLogo());
  door.Settle();
  if (!c.Answered)  // a terminal that ignores the request
    vterm_output_set_callback(door.Caller.Vt, [](const char*, size_t, void*) {}, nullptr);
  size_t from = door.Caller.Received.size();
  door.Type(Key::F10);
  ASSERT_TRUE(door.WaitUntil(
      [&] { return door.Caller.Received.find(AnsiRequest, from) != std::string::npos; }));
  auto asked = Clock::now();
  const char* chat = c.Answered ? "[ Chat Mode ]" : "Chat mode entered..........";
  ASSERT_TRUE(door.WaitForCallerText(chat));
  Millis waited = Since(asked);
  EXPECT_GE(waited, c.AtLeast);
  EXPECT_LT(waited, c.Below);
  EXPECT_FALSE(door.Caller.Contains("[6n")) << "the request's text is erased where it shows";
  ASSERT_TRUE(door.WaitForText(chat));
  door.Type("\x1b");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
}

INSTANTIATE_TEST_SUITE_P(
    , AnsiDetection,
    testing::Values(AnsiCase{"AnsweredAt1200", 1200, true, Millis{900}, Millis{4000}},
                    AnsiCase{"SilentAt1200", 1200, false, Millis{5500}, Millis{9000}},
                    AnsiCase{"SilentAt2400", 2400, false, Millis{2700}, Millis{5000}},
                    AnsiCase{"SilentAt38400", 38400, false, Millis{2700}, Millis{5000}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- the same call over a telnet socket ----

namespace Telnet {
constexpr uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr uint8_t Binary = 0, Echo = 1, Sga = 3, Status = 5, Ttype = 24, Naws = 31, Tspeed = 32,
                  Lflow = 33, Linemode = 34, NewEnviron = 39;
}  // namespace Telnet

std::string Bytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string Command(uint8_t verb, uint8_t option) { return Bytes({Telnet::Iac, verb, option}); }

// The caller's telnet client on the other end of the door's socket: it takes the
// commands out of what arrives, undoes the doubled 0xFF and shows the data.
struct TelnetClient {
  TelnetClient() { vterm_output_set_callback(Screen.Vt, Reply, this); }
  ~TelnetClient() {
    if (Fd >= 0) close(Fd);
  }

  static void Reply(const char* bytes, size_t len, void* self) {
    std::string escaped;
    for (size_t i = 0; i < len; ++i) {
      escaped += bytes[i];
      if (static_cast<uint8_t>(bytes[i]) == Telnet::Iac) escaped += bytes[i];
    }
    static_cast<TelnetClient*>(self)->Send(escaped);
  }

  void Send(const std::string& bytes) const {
    if (Fd >= 0) (void)!send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  // Reads what has arrived; false once the door's side has closed.
  bool Poll() {
    char buf[4096];
    for (;;) {
      ssize_t n = recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        Raw.append(buf, static_cast<size_t>(n));
        Take(std::string_view(buf, static_cast<size_t>(n)));
      } else {
        if (n == 0) Closed = true;
        return !Closed;
      }
    }
  }

  void Take(std::string_view in) {
    std::string data;
    for (unsigned char b : in) {
      switch (State) {
        case InData:
          if (b == Telnet::Iac) State = AfterIac;
          else data += static_cast<char>(b);
          break;
        case AfterIac:
          if (b == Telnet::Iac) data += static_cast<char>(b);  // a doubled 0xFF
          Verb = b;
          State = b == Telnet::Iac ? InData : b >= Telnet::Will ? AfterVerb
                                            : b == Telnet::Sb   ? InSub
                                                                : InData;
          break;
        case AfterVerb:
          Commands += Command(Verb, b);
          State = InData;
          break;
        case InSub:
          if (b == Telnet::Iac) State = InSubAfterIac;
          break;
        case InSubAfterIac:
          State = b == Telnet::Se ? InData : InSub;
          break;
      }
    }
    Screen.Feed(data);
  }

  enum ParseState { InData, AfterIac, AfterVerb, InSub, InSubAfterIac };
  int Fd = -1;
  bool Closed = false;
  std::string Raw;       // every byte from the door
  std::string Commands;  // the telnet commands among them
  ParseState State = InData;
  uint8_t Verb = 0;
  Terminal Screen{true};
};

// The opening of a real telnet client: its offers and requests, a window size with a
// 0xFF in it, and its agreement to what the door offered.
const std::string ClientOpening =
    Command(Telnet::Do, Telnet::Sga) + Command(Telnet::Will, Telnet::Ttype) +
    Command(Telnet::Will, Telnet::Naws) + Command(Telnet::Will, Telnet::Tspeed) +
    Command(Telnet::Will, Telnet::Lflow) + Command(Telnet::Will, Telnet::Linemode) +
    Command(Telnet::Will, Telnet::NewEnviron) + Command(Telnet::Do, Telnet::Status) +
    Command(Telnet::Do, Telnet::Echo) + Command(Telnet::Do, Telnet::Binary) +
    Command(Telnet::Will, Telnet::Binary) +
    Bytes({Telnet::Iac, Telnet::Sb, Telnet::Naws, 0, 255, 255, 0, 25, Telnet::Iac, Telnet::Se});

// What the door refuses of it; what it had offered itself it takes without a word.
const std::string DoorsRefusals =
    Command(Telnet::Dont, Telnet::Ttype) + Command(Telnet::Dont, Telnet::Naws) +
    Command(Telnet::Dont, Telnet::Tspeed) + Command(Telnet::Dont, Telnet::Lflow) +
    Command(Telnet::Dont, Telnet::Linemode) + Command(Telnet::Dont, Telnet::NewEnviron) +
    Command(Telnet::Wont, Telnet::Status);

const std::string DoorsOffers = Command(Telnet::Will, Telnet::Echo) +
                                Command(Telnet::Will, Telnet::Sga) +
                                Command(Telnet::Will, Telnet::Binary) +
                                Command(Telnet::Do, Telnet::Binary);

// The door's socket descriptor, as the BBS hands it over.
constexpr int SocketHandle = 7;
// 0xFF in code page 437 is a no-break space.
const std::string SpacedDesc = "Caf\xFF" "au lait";

struct TelnetCall : DoorTest {
  ~TelnetCall() override {
    if (Listener >= 0) close(Listener);
  }

  void WriteCatalogue() {
    std::filesystem::create_directory(At("data"));
    std::filesystem::create_directory(At("files"));
    CatalogueSlot slot;
    slot.FileName = "COFFEE.ZIP";
    slot.Desc = SpacedDesc;
    WriteTestFile(At("data/Stats.Dat"), CatalogueRecord(0, slot));
    WriteTestFile(At("files/COFFEE.ZIP"), std::string(2000, 'c'));
  }

  // DOOR32.SYS for a telnet caller on the socket handle, and a BBS (a shell) that
  // connects the socket, runs the door and then, when after is given, goes on talking
  // to the caller.
  testing::AssertionResult StartTelnet(const std::string& after = "", bool colour = true) {
    std::string port;
    Listener = ListenOnLoopback(port);
    if (Listener < 0) return testing::AssertionFailure() << "no listening socket on the loopback";
    WriteTestFile(At("door.cfg"), DoorConfig("DOOR32", "."));
    WriteTestFile(At("door32.sys"), "2\r\n" + std::to_string(SocketHandle) +
                                    "\r\n0\r\nThe BBS\r\n12\r\nGrace Hopper\r\nAmazing Grace\r\n"
                                    "100\r\n60\r\n" + (colour ? "1" : "0") + "\r\n1\r\n");
    std::string fd = std::to_string(SocketHandle);
    std::string script = "exec " + fd + "<>/dev/tcp/127.0.0.1/" + port + " || exit 126; ";
    script += after.empty() ? "exec \"$0\" door.cfg"
                            : "\"$0\" door.cfg; rc=$?; " + after + " >&" + fd + "; exit $rc";
    DoorOptions options;
    options.Program = "/bin/bash";
    options.Args = {"-c", script, QUARRYBOX_BINARY};
    if (auto started = door.Start(dir.Path, options); !started) return started;
    pollfd waiting{Listener, POLLIN, 0};
    if (poll(&waiting, 1, 15000) != 1) return testing::AssertionFailure() << "nobody connected";
    Client.Fd = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (Client.Fd < 0) return testing::AssertionFailure() << "accept failed";
    return testing::AssertionSuccess();
  }

  // Serves the console and the socket until pred holds.
  bool Wait(const std::function<bool()>& pred, Millis timeout = DefaultWait) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
      Client.Poll();
      if (pred()) return true;
      if (Clock::now() > deadline || (door.Ended && Client.Closed)) return false;
      door.Pump(Millis{10});
    }
  }

  testing::AssertionResult WaitForClientText(std::string_view utf8, Millis timeout = DefaultWait) {
    if (Wait([&] { return Client.Screen.Contains(utf8); }, timeout))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no \"" << utf8 << "\" at the telnet client\n"
                                       << Client.Screen.Dump() << door.Dump();
  }

  void Settle() {
    size_t before;
    do {
      before = Client.Raw.size() + door.Console.Received.size();
      Wait([] { return false; }, Millis{300});
    } while (Client.Raw.size() + door.Console.Received.size() != before);
  }

  int Listener = -1;
  TelnetClient Client;
};

TEST_F(TelnetCall, NegotiationNeverReachesTheDoorAndFFIsDoubled) {
  WriteCatalogue();
  ASSERT_TRUE(StartTelnet("printf 'Back at the BBS\\r\\n'"));
  ASSERT_TRUE(WaitForClientText(PauseText));
  EXPECT_EQ(Client.Raw.rfind(DoorsOffers, 0), 0u) << "the door offers first";

  size_t answered = Client.Commands.size();
  Client.Send(ClientOpening);
  Settle();
  EXPECT_EQ(Client.Commands.substr(answered), DoorsRefusals);
  EXPECT_TRUE(door.Console.Contains(PauseText)) << "no byte of it was a key";
  EXPECT_TRUE(Client.Screen.Contains(PauseText));

  size_t agreed = Client.Raw.size();
  Client.Send(std::string("\r\0", 2));  // Enter, as a telnet client sends it
  ASSERT_TRUE(WaitForClientText(MenuPrompt));
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_EQ(door.Console.RowText(24, 1, 14), " Grace Hopper ");
  EXPECT_NE(door.Console.RowText(25).find("(38400)"), std::string::npos);
  Settle();
  EXPECT_EQ(Client.Raw.find(std::string("\r\0", 2), agreed), std::string::npos)
      << "binary both ways: CR goes without NUL";

  Client.Send("l");
  ASSERT_TRUE(WaitForClientText("COFFEE.ZIP"));
  ASSERT_TRUE(WaitForClientText("Caf\u00A0au lait"));
  EXPECT_EQ(Client.Screen.FindRow("Caf\u00A0au lait"), Client.Screen.FindRow("COFFEE.ZIP"));
  EXPECT_NE(Client.Raw.find("Caf\xFF\xFF" "au lait"), std::string::npos);
  ASSERT_TRUE(door.WaitForText("Caf\u00A0au lait"));

  Client.Send("m");
  ASSERT_TRUE(WaitForClientText("Mark which file [1-1], [ENTER] for none : "));
  Client.Send("1\r\n");
  ASSERT_TRUE(Wait([&] { return U8(ReadTestFile(At("data/Stats.Dat")), 482) != 0; }))
      << "CR LF is one Enter";
  ASSERT_TRUE(WaitForClientText("■[ 1] COFFEE.ZIP"));
  Settle();
  Client.Send("n");
  ASSERT_TRUE(WaitForClientText(MenuPrompt));
  Settle();

  Client.Send("q");
  ASSERT_TRUE(WaitForClientText(ClosingText));
  ASSERT_TRUE(WaitForClientText("Back at the BBS")) << "the door left the connection up";
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

// Nobody presses a key after the caller's client closes at the logo: the door notices at
// once, not at its inactivity stop.
TEST_F(TelnetCall, AConnectionClosedAtTheLogoEndsTheCallAtOnce) {
  ASSERT_TRUE(StartTelnet());
  ASSERT_TRUE(WaitForClientText(PauseText));
  Settle();
  door.Console.Watch(CarrierMessage);
  auto closed = Clock::now();
  close(Client.Fd);
  Client.Fd = -1;
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_LT(Since(closed), Millis{10000});
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_TRUE(door.Console.Seen(CarrierMessage));
  EXPECT_EQ(door.Console.RowText(24), Padded(""));
}

// The peak resident memory of a process, in kB, as /proc tells it.
long PeakMemoryKb(pid_t pid) {
  std::string status = ReadTestFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// A caller who floods the door with negotiation and never reads what comes back: the
// answers wait under the same limit as all output, and the door reads no more meanwhile.
TEST_F(TelnetCall, NegotiationFromACallerWhoNeverReadsCannotFillTheDoorsMemory) {
  ASSERT_TRUE(StartTelnet());
  ASSERT_TRUE(WaitForClientText(PauseText));
  Settle();
  // Every option asked for, and one the door takes turned off and on again: each of
  // those is a change the door answers.
  std::string round;
  for (int option = 0; option < 256; ++option) round += Command(Telnet::Do, option);
  for (int i = 0; i < 4096; ++i) round += Command(Telnet::Dont, Telnet::Echo) + Command(Telnet::Do, Telnet::Echo);
  constexpr size_t Flood = 64 << 20;
  size_t sent = 0;
  while (sent < Flood) {
    ssize_t n = send(Client.Fd, round.data(), round.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    pollfd room{Client.Fd, POLLOUT, 0};
    if (poll(&room, 1, 2000) == 0) break;  // the door has stopped reading
  }
  long peak = PeakMemoryKb(door.Pid);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 16 * 1024) << sent << " bytes sent";
  EXPECT_LT(sent, Flood) << "the door read on while its answers waited";
  ASSERT_TRUE(door.Running());
  Client.Send(" ");
  ASSERT_TRUE(WaitForClientText(MenuPrompt, Millis{60000})) << "the call goes on once the caller reads";
  EXPECT_LT(PeakMemoryKb(door.Pid), 16 * 1024);
}

TEST_F(TelnetCall, AClosedConnectionIsALostCarrier) {
  ASSERT_TRUE(StartTelnet("", false));
  ASSERT_TRUE(WaitForClientText(PauseText));
  Client.Send(" ");
  ASSERT_TRUE(WaitForClientText(MenuPrompt));
  Settle();
  Client.Send(std::string("h") + Xoff);
  ASSERT_TRUE(door.WaitForText(HelpEcho));
  door.Console.Watch(CarrierMessage);
  close(Client.Fd);
  Client.Fd = -1;
  ASSERT_TRUE(door.WaitForSeen(CarrierMessage));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

}  // namespace
}  // namespace e2e
