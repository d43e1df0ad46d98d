// The README's hook-ups, run as a BBS runs them with the scripts of examples/: a stdio
// door started for the call, a socket door handed the caller's socket in DOOR32.SYS,
// and a connect-back door that connects to the port the BBS opened for the call. Each
// script writes the node's door configuration in the node's directory and becomes the
// door in the door's directory; the quarrybox it runs is found on PATH.
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "e2e/download_fixture.h"
#include "support/loopback.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* CarrierMessage = "Loss of Carrier Detected!  Returning to BBS!";
constexpr const char* ClosingText = "Compiled : 07/05/94";
// The socket handle the BBS names in DOOR32.SYS.
constexpr int SocketHandle = 7;

std::string Example(const std::string& name) { return QUARRYBOX_SOURCE_DIR "/examples/" + name; }

struct HookUp : DownloadCall {
  void SetUp() override {
    DownloadCall::SetUp();
    WriteCatalogue();
    std::filesystem::create_directory(Node());
  }
  void TearDown() override {
    Client.reset();  // before the connection it serves closes
    for (int fd : {Listener, Connection})
      if (fd >= 0) close(fd);
    DownloadCall::TearDown();
  }

  std::string Node() const { return At("node1"); }

  // The example run as the BBS runs it: in a session of its own, the built door first
  // on PATH.
  DoorOptions Run(const std::string& script, std::vector<std::string> args) {
    DoorOptions options;
    options.Program = Example(script);
    options.Args = std::move(args);
    options.CallerIsTerminal = false;
    std::string bin = std::filesystem::path(QUARRYBOX_BINARY).parent_path().string();
    options.Env = {"PATH=" + bin + ":" + std::getenv("PATH")};
    return options;
  }

  // A port on the loopback for the caller's connection; its number.
  std::string Listen() {
    std::string port;
    Listener = ListenOnLoopback(port);
    EXPECT_GE(Listener, 0);
    return port;
  }

  // Takes the connection on the port and shows it on the caller's terminal, through a
  // telnet client when the door speaks telnet on it.
  testing::AssertionResult Answer(bool telnet) {
    pollfd waiting{Listener, POLLIN, 0};
    if (poll(&waiting, 1, 15000) != 1) return testing::AssertionFailure() << "nobody connected";
    Connection = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (Connection < 0) return testing::AssertionFailure() << "accept failed";
    termios raw;
    tcgetattr(door.Caller.Slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(door.Caller.Slave, TCSANOW, &raw);
    Client = std::make_unique<Relay>();
    Client->Start(Connection, door.Caller.Slave, telnet);
    door.HasCaller = true;
    Headless = true;
    return testing::AssertionSuccess();
  }

  // The caller's connection ends, and nobody types anything more.
  void HangUp() {
    Client.reset();
    close(Connection);
    Connection = -1;
  }

  void ExpectEndWithin(Millis span) {
    auto from = Clock::now();
    ASSERT_TRUE(door.WaitForExit(span + Millis{5000}));
    EXPECT_LT(Clock::now() - from, span);
    EXPECT_EQ(door.ExitCode(), 0);
  }

  int Listener = -1;
  int Connection = -1;
  std::unique_ptr<Relay> Client;
};

TEST_F(HookUp, AStdioDoorDownloadsAndEndsAtTheCallersHangUp) {
  WriteTestFile(Node() + "/DOOR.SYS", RemoteDoorSys("Grace Hopper", 100, 60));
  DoorOptions options = Run("stdio-door", {dir.Path, Node()});
  options.CallerLine = true;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(ToMenu());
  EXPECT_EQ(ReadTestFile(Node() + "/door.cfg"),
            "GAP\r\n" + std::filesystem::canonical(Node()).string() +
                "\r\nQuarryBOX stdio door\r\n\r\n0\r\n");
  EXPECT_EQ(door.Console.RowText(24, 1, 14), " Grace Hopper ");
  DownloadBatchWithZModem();
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  door.Console.Watch(CarrierMessage);
  close(door.Caller.Master);
  door.Caller.Master = -1;
  door.HasCaller = false;
  ExpectEndWithin(Millis{10000});
  EXPECT_TRUE(door.Console.Seen(CarrierMessage));
}

// Without a sysop's screen, as a BBS on a server starts it.
TEST_F(HookUp, AStdioDoorWithoutAConsoleEndsAtTheCallersHangUp) {
  WriteTestFile(Node() + "/DOOR.SYS", RemoteDoorSys("Grace Hopper", 100, 60));
  DoorOptions options = Run("stdio-door", {dir.Path, Node()});
  options.CallerLine = true;
  options.Console = false;
  Headless = true;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(ToMenu());
  close(door.Caller.Master);
  door.Caller.Master = -1;
  door.HasCaller = false;
  ExpectEndWithin(Millis{10000});
}

TEST_F(HookUp, ASocketDoorSpeaksTelnetAndLeavesTheConnectionToTheBbs) {
  std::string port = Listen();
  WriteTestFile(Node() + "/door32.sys",
                "2\r\n" + std::to_string(SocketHandle) +
                    "\r\n38400\r\nThe BBS\r\n12\r\nGrace Hopper\r\nAmazing Grace\r\n"
                    "100\r\n60\r\n1\r\n1\r\n");
  // The BBS: the caller's connection on the handle, then the door; afterwards it goes
  // on talking to the caller on the same connection.
  std::string fd = std::to_string(SocketHandle);
  DoorOptions options = Run("socket-door", {});
  options.Args = {"-c",
                  "exec " + fd + "<>/dev/tcp/127.0.0.1/" + port + " || exit 126; \"$0\" \"$@\"; " +
                      "rc=$?; printf 'Back at the BBS\\r\\n' >&" + fd + "; exit $rc",
                  Example("socket-door"), dir.Path, Node()};
  options.Program = "/bin/bash";  // /dev/tcp is bash's
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(ToMenu());
  Keys("q");
  ASSERT_TRUE(door.WaitForCallerText(ClosingText));
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  // The BBS has closed the connection too: the relay has passed on all it said.
  Client->Join();
  door.Caller.Drain();
  EXPECT_TRUE(door.Caller.Contains("Back at the BBS")) << "the door left the connection up";
}

// The BBS passes plain bytes on the connection: every byte value of the files arrives
// as it is.
TEST_F(HookUp, AConnectBackDoorDownloadsOverTcpAndEndsWhenTheConnectionDoes) {
  WriteTestFile(Node() + "/DOOR.SYS", RemoteDoorSys("Grace Hopper", 100, 60));
  std::string port = Listen();
  ASSERT_TRUE(door.Start(dir.Path, Run("connect-back-door", {dir.Path, Node(), port})));
  ASSERT_TRUE(Answer(false));
  ASSERT_TRUE(ToMenu());
  EXPECT_EQ(door.Console.RowText(24, 1, 14), " Grace Hopper ");
  DownloadBatchWithZModem();
  ASSERT_TRUE(door.WaitForCallerText(MenuPrompt));
  door.Console.Watch(CarrierMessage);
  HangUp();
  ExpectEndWithin(Millis{10000});
  EXPECT_TRUE(door.Console.Seen(CarrierMessage));
}

TEST_F(HookUp, AConnectBackDoorOnTelnetWithoutAConsoleEndsWhenTheConnectionDoes) {
  WriteTestFile(Node() + "/DOOR.SYS", RemoteDoorSys("Grace Hopper", 100, 60));
  std::string port = Listen();
  DoorOptions options = Run("connect-back-door", {dir.Path, Node(), port, "telnet"});
  options.Console = false;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(ToMenu());
  HangUp();
  ExpectEndWithin(Millis{10000});
}

}  // namespace
}  // namespace e2e
