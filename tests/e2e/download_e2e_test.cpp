// Downloads received the way a caller's terminal program receives them: the door on a
// remote call marks files, stages them and runs the protocol driver, and lrzsz's
// receivers take the transfer on the caller's side of the line, over a pty or over a
// telnet connection. Also the whole-catalogue listing received and unpacked, and a
// driver that cannot be found.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/download_fixture.h"
#include "support/loopback.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// ---- the door on a telnet connection ----
//
// The harness starts the door with only its standard handles and the console. A test
// that needs the door on a socket starts this test program instead, with these two
// variables: before any test runs it connects to the port, puts the socket at
// TelnetLineFd and becomes the door, as a BBS hands a telnet caller to a door (the
// handle named in DOOR32.SYS).
constexpr int TelnetLineFd = 5;
constexpr const char* ConnectVariable = "QUARRYBOX_E2E_CONNECT";

std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

const bool BecameTheDoor = [] {
  const char* port = std::getenv(ConnectVariable);
  if (!port) return false;
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(126);
  dup2(s, TelnetLineFd);
  close(s);
  unsetenv(ConnectVariable);
  std::vector<std::string> args = OwnArguments();
  args.at(0) = QUARRYBOX_BINARY;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(QUARRYBOX_BINARY, argv.data());
  _exit(127);
}();

std::string TestProgram() { return fs::read_symlink("/proc/self/exe").string(); }


int RunHere(const std::vector<std::string>& argv, const std::string& directory) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DownloadCall, ZModemBatchOverAPty) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote());
  // lrzsz's status lines reach the sysop a few times a second; the last one and its end
  // message always do.
  const std::string lastStatus = "Bytes Sent:" + std::to_string(Files()[1].Bytes.size());
  for (const std::string& shown : {lastStatus, std::string("Transfer complete")})
    door.Console.Watch(shown);
  DownloadBatchWithZModem();
  EXPECT_TRUE(door.Console.Seen(lastStatus));
  EXPECT_TRUE(door.Console.Seen("Transfer complete"));
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_EQ(LogAfterEntry(), BatchLog("ZModem"));
  EXPECT_FALSE(Exists(At("files/node1")));
  for (int record = 0; record < 3; ++record) EXPECT_FALSE(Marked(record));
  ExpectEmptyBasketNext();
}

// The caller's terminal decodes UTF-8: the screens come in UTF-8, the files as they are.
TEST_F(DownloadCall, ZModemBatchToAUtf8Caller) {
  door.Caller.Cp437 = false;
  WriteCatalogue();
  ASSERT_TRUE(StartRemote());
  EXPECT_TRUE(door.WaitForCallerText("[ D ]───[ Download File(s)    ]"));
  DownloadBatchWithZModem();
  EXPECT_TRUE(door.WaitForCallerText("Transfer Successful!"));
}

TEST_F(DownloadCall, YModemBatchAndLogOff) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote());
  ChooseProtocol("y", "YModem");
  FillBasket();
  Continue(true);
  ASSERT_TRUE(door.WaitForCallerText("Sending marked file(s), prepare for download"));
  ASSERT_TRUE(door.WaitForSeen(DriverStarts));
  ASSERT_TRUE(Receive(door, {"rb"}, Incoming));
  ExpectAllReceived();
  // The closing screen, the hang-up, and the door ends on the lost carrier.
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  std::vector<std::string> expected = BatchLog("YModem");
  for (const std::string& line : {std::string("Logged off after transfer"), Separator,
                                  std::string("")})
    expected.push_back(line);
  EXPECT_EQ(LogAfterEntry(), expected);
  EXPECT_FALSE(Exists(At("files/node1")));
  for (int record = 0; record < 3; ++record) EXPECT_FALSE(Marked(record));
}

TEST_F(DownloadCall, XModemOneRunPerFile) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote());
  ChooseProtocol("x", "XModem");
  FillBasket();
  Continue(false);
  std::vector<std::string> expected;
  for (const TestFile& file : Files()) {
    ASSERT_TRUE(door.WaitForCallerText("Sending " + file.Name + ", prepare for download"));
    ASSERT_TRUE(door.WaitForSeen("sx files/node1/" + file.Name));
    ASSERT_TRUE(Receive(door, {"rx", "-c", file.Name}, Incoming));
    expected.push_back("Downloaded " + file.Name);
    expected.push_back("Protocol XModem");
  }
  ExpectAllReceived();
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_EQ(LogAfterEntry(), expected);
  EXPECT_FALSE(Exists(At("files/node1")));
  ExpectEmptyBasketNext();
}

// A telnet call as current BBS software hands it over: DOOR32.SYS with comm type 2 and
// the socket's handle.
TEST_F(DownloadCall, ZModemOverTelnet) {
  WriteCatalogue();
  WriteTestFile(At("door.cfg"), DoorConfig("DOOR32", "."));
  std::string door32;
  for (const std::string& line :
       {std::string("2"), std::to_string(TelnetLineFd), std::string("38400"),
        std::string("Test BBS"), std::string("1"), std::string("Grace Hopper"),
        std::string("Grace"), std::string("100"), std::string("60"), std::string("1"),
        std::string("1")})
    door32 += line + "\r\n";
  WriteTestFile(At("door32.sys"), door32);
  std::string port;
  int listener = ListenOnLoopback(port);
  ASSERT_GE(listener, 0);

  DoorOptions options;
  options.Program = TestProgram();
  options.Args = {"door.cfg"};
  options.Env = {std::string(ConnectVariable) + "=" + port};
  ASSERT_TRUE(door.Start(dir.Path, options));
  pollfd waiting{listener, POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 15000), 1) << "the door did not connect";
  int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(connection, 0);
  termios raw;
  tcgetattr(door.Caller.Slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(door.Caller.Slave, TCSANOW, &raw);
  struct Closer {
    int Fd;
    ~Closer() { close(Fd); }
  } closeConnection{connection};  // after the client has stopped
  Relay client;  // the caller's telnet client, its screen the caller terminal
  client.Start(connection, door.Caller.Slave, true);
  door.HasCaller = true;

  ASSERT_TRUE(ToMenu());
  DownloadBatchWithZModem();
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_EQ(LogAfterEntry(), BatchLog("ZModem"));
  EXPECT_FALSE(Exists(At("files/node1")));
  ExpectEmptyBasketNext();
}

TEST_F(DownloadCall, TheListingReceivedAndUnpacked) {
  WriteCatalogue();
  ASSERT_TRUE(StartRemote());
  door.TypeCaller("x");
  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  door.TypeCaller("z");
  ASSERT_TRUE(door.WaitForCallerText("[Q]uit : Zmodem"));
  ASSERT_TRUE(door.WaitForSeen(DriverStarts));
  ASSERT_TRUE(Receive(door, {"rz"}, Incoming));
  ASSERT_TRUE(door.WaitForText("Transfer Successful!"));
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_FALSE(Exists(At("node1")));
  std::vector<std::string> log = LogAfterEntry();
  EXPECT_EQ(log, (std::vector<std::string>{"Successfully ZIP'd QBOXALL.LST",
                                           "Successful transfer of QBOXALL.ZIP"}));

  std::string archive;
  for (const auto& entry : fs::directory_iterator(Incoming))
    if (entry.path().filename().string() != "receiver.log") archive = entry.path().string();
  ASSERT_EQ(fs::path(archive).filename().string().size(), 11u) << archive;
  ASSERT_EQ(RunHere({"unzip", "-o", archive}, Incoming), 0);
  ASSERT_TRUE(Exists(Incoming + "/QBOXALL.LST")) << "stored under its DOS name";

  auto size = [](const TestFile& f) { return "[" + std::to_string(f.Bytes.size()) + "]"; };
  auto entry = [&](const std::string& name, const std::string& sizeText,
                   const std::string& password, const std::string& desc) {
    return name + std::string(12 - name.size(), ' ') + std::string(13 - sizeText.size(), ' ') +
           sizeText + " " + password + desc;
  };
  std::string rule77(77, '\xC4');
  std::string expected = "\xC9" + rule77 + "\xBB\r\n";
  expected += "\xB3" + std::string(77, ' ') + "\xB3\r\n";
  expected += "\xB3" + std::string(21, ' ') + "FileList created by QuarryBOX v1.1" +
              std::string(22, ' ') + "\xB3\r\n";
  expected += "\xB3" + std::string(77, ' ') + "\xB3\r\n";
  expected += "\xC8" + rule77 + "\xBC\r\n";
  expected += "\xFE" + rule77 + "\xFE\r\n";
  expected += "\xFE" + rule77 + "\xFE\r\n";
  expected += "\r\n";
  for (const TestFile& file : Files())
    expected += entry(file.Name, size(file), "  ", "About " + file.Name) + "\r\n";
  expected += entry("OTHER.ZIP", "[5]", "P ", "Not marked") + "\r\n";
  expected += "\r\n";
  expected += "\xFE" + std::string(28, '\xC4') + "\xFE END OF LIST \xFE" +
              std::string(33, '\xC4') + "\xFE\r\n";
  EXPECT_EQ(ReadTestFile(Incoming + "/QBOXALL.LST"), expected);
}

TEST_F(DownloadCall, ADriverThatCannotBeFoundLeavesTheMarks) {
  WriteCatalogue("nodriver");
  ASSERT_TRUE(StartRemote());
  FillBasket();
  Continue(false);
  ASSERT_TRUE(door.WaitForText("Error on Transfer!"));
  int row = door.Console.FindRow("Program file not found");
  ASSERT_NE(row, 0);
  EXPECT_EQ(door.Console.Fg(1, row), Red);
  EXPECT_EQ(door.Console.Fg(1, door.Console.FindRow("Error on Transfer!")), Red);
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  std::vector<std::string> expected = {"Error in transfer of :"};
  for (const TestFile& file : Files()) expected.push_back(std::string(23, ' ') + file.Name);
  expected.push_back("Protocol ZModem");
  EXPECT_EQ(LogAfterEntry(), expected);
  for (int record = 0; record < 3; ++record) EXPECT_TRUE(Marked(record)) << record;
  EXPECT_FALSE(Marked(3));
  EXPECT_FALSE(Exists(At("files/node1")));
}

// The adapters on their own: the DOS command lines they take, the Linux programs and
// options they run, and their failures.
struct ToolAdapter : testing::Test {
  TempDirectory dir;
  std::string Tool(const std::string& name) const {
    return fs::path(QUARRYBOX_BINARY).parent_path().string() + "/" + name;
  }

  // Runs the tool in dir with handle 3 on a pty and PATH leading to fake lrzsz programs
  // that note their arguments; returns the exit code.
  int Run(const std::string& tool, const std::vector<std::string>& args, std::string& err,
          const std::string& path = "") {
    Terminal line(true);
    return Run(tool, args, err, path, line);
  }

  // The same on a line of the test's own; a fake's script in Fakes takes its place.
  std::map<std::string, std::string> Fakes;
  int Run(const std::string& tool, const std::vector<std::string>& args, std::string& err,
          const std::string& path, Terminal& line) {
    fs::create_directory(dir.Path + "/bin");
    for (const char* fake : {"sz", "sb", "sx"}) {
      std::string file = dir.Path + "/bin/" + fake;
      std::string script = std::string("#!/bin/sh\necho ") + fake + " \"$@\" > ran.txt\nexit 7\n";
      WriteTestFile(file, Fakes.count(fake) ? Fakes[fake] : script);
      fs::permissions(file, fs::perms::owner_all);
    }
    std::string errPath = dir.Path + "/err.txt";
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.Path.c_str()) != 0) _exit(126);
      setenv("PATH", (path.empty() ? dir.Path + "/bin:/usr/bin:/bin" : path).c_str(), 1);
      int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(errFd, 2);
      dup2(line.Slave, 3);
      std::vector<std::string> all = {tool};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    err = ReadTestFile(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(ToolAdapter, DosCommandLinesBecomeLrzszRuns) {
  fs::create_directories(dir.Path + "/files/node1");
  for (const char* name : {"B.ZIP", "a.txt", "C.Dat"}) WriteTestFile(dir.Path + "/files/node1/" + name, "x");
  const std::string staged = dir.Path + "/files/node1/";
  struct Case {
    std::string Tool;
    std::vector<std::string> Args;
    std::string Ran;
  } cases[] = {
      {"dsz", {"port", "2", "sz", "files\\node1\\*.*"},
       "sz " + staged + "B.ZIP " + staged + "C.Dat " + staged + "a.txt"},
      {"gsz", {"port", "1", "SB", "-g", "FILES\\NODE1\\*.ZIP"}, "sb " + staged + "B.ZIP"},
      {"dsz", {"port", "2", "sb", "files/node1/c.dat"}, "sb " + staged + "C.Dat"},
      {"dsz", {"port", "2", "sx", "-k", "files\\node1\\A.TXT"}, "sx -k " + staged + "a.txt"},
      {"dsz", {"port", "2", "speed", "38400", "sz", "C:" + dir.Path + "/files/node1/b.zip"},
       "sz " + staged + "B.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[2]);
    std::string err;
    fs::remove(dir.Path + "/ran.txt");
    EXPECT_EQ(Run(Tool(c.Tool), c.Args, err), 7) << "the transfer's exit code";
    // An absolute DOS path reaches lrzsz as an absolute host path, a relative one as a
    // relative one; both are compared from the door directory on.
    auto relative = [&](std::string text) {
      for (size_t at; (at = text.find(dir.Path + "/")) != std::string::npos;)
        text.erase(at, dir.Path.size() + 1);
      return text;
    };
    std::string ran = relative(ReadTestFile(dir.Path + "/ran.txt"));
    std::string expected = relative(c.Ran);
    EXPECT_EQ(ran, expected + "\n");
    EXPECT_NE(err.find(c.Tool + ": runs "), std::string::npos) << err;
    std::string command = ran.substr(0, 2);
    EXPECT_NE(err.find(c.Tool + ": transfer failed: " + command + " ended with exit code 7\n"),
              std::string::npos)
        << err;
  }
}

// sb holds a pty itself. One that flushes its terminal as lrzsz does and then dies with
// the line in its own modes, after a stream of status lines: what it wrote reaches the
// caller, the modes are put back, and the sysop sees the last status line but not
// every one.
TEST_F(ToolAdapter, SbHoldsAPtyAndLeavesItAsItWas) {
  fs::create_directories(dir.Path + "/files/node1");
  WriteTestFile(dir.Path + "/files/node1/A.ZIP", "x");
  Fakes["sb"] = std::string(
                    "#!/bin/sh\n"
                    "if [ -t 0 ] && [ -t 1 ]; then echo holds > ran.txt; fi\n"
                    "stty 1200 -echo -icanon\n"
                    "i=0; while [ $i -lt 300 ]; do printf 'sent: %d\\r' $i >&2; i=$((i+1)); done\n") +
                FLUSH_LINE_BINARY + " 'last words'\nkill -9 $$\n";
  Terminal line(true);
  termios before{};
  ASSERT_EQ(tcgetattr(line.Slave, &before), 0);
  std::string err;
  EXPECT_EQ(Run(Tool("dsz"), {"port", "1", "sb", "files\\node1\\A.ZIP"}, err, "", line), 137);
  EXPECT_EQ(ReadTestFile(dir.Path + "/ran.txt"), "holds\n") << "on the line itself";
  line.Drain();
  EXPECT_NE(line.Received.find("last words"), std::string::npos) << "not flushed away";
  termios after{};
  ASSERT_EQ(tcgetattr(line.Slave, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_NE(err.find("sent: 299\r"), std::string::npos) << err;
  EXPECT_EQ(err.find("sent: 150\r"), std::string::npos) << err;
  EXPECT_NE(err.find("dsz: transfer failed: sb ended by signal 9"), std::string::npos) << err;
}

TEST_F(ToolAdapter, FailuresAreSaidAndNothingIsSent) {
  fs::create_directories(dir.Path + "/files/node1");
  WriteTestFile(dir.Path + "/files/node1/A.ZIP", "x");
  std::string err;
  EXPECT_EQ(Run(Tool("dsz"), {"port", "2", "sz", "files\\node1\\A.ZIP"}, err, "/nonexistent"), 127);
  EXPECT_NE(err.find("dsz: lrzsz's sz not found"), std::string::npos) << err;
  EXPECT_NE(Run(Tool("dsz"), {"port", "2", "sz", "files\\node2\\*.*"}, err), 0);
  EXPECT_NE(err.find("nothing to send"), std::string::npos) << err;
  EXPECT_NE(Run(Tool("dsz"), {"port", "2", "rz", "files\\node1\\A.ZIP"}, err), 0);
  EXPECT_NE(err.find("unknown command rz"), std::string::npos) << err;
  EXPECT_FALSE(Exists(dir.Path + "/ran.txt"));
}

TEST_F(ToolAdapter, TheArchiverStoresDosNames) {
  fs::create_directories(dir.Path + "/node1");
  WriteTestFile(dir.Path + "/node1/qboxall.lst", "the listing");
  WriteTestFile(dir.Path + "/node1/Other.Txt", "other");
  std::string err;
  ASSERT_EQ(Run(Tool("pkzip"), {"node1\\qboxall", "NODE1\\QBOXALL.LST", "node1\\*.txt"}, err,
                "/usr/bin:/bin"),
            0)
      << err;
  EXPECT_NE(err.find("pkzip: runs "), std::string::npos) << err;
  ASSERT_TRUE(Exists(dir.Path + "/node1/QBOXALL.ZIP")) << "the archive under its DOS name";
  std::string listing = dir.Path + "/names.txt";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    execlp("unzip", "unzip", "-Z1", (dir.Path + "/node1/QBOXALL.ZIP").c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(LogLines(ReadTestFile(listing)), (std::vector<std::string>{"QBOXALL.LST", "OTHER.TXT"}));

  EXPECT_EQ(Run(Tool("pkzip"), {"node1\\qboxall", "node1\\qboxall.lst"}, err, "/nonexistent"),
            127);
  EXPECT_NE(err.find("pkzip: Info-ZIP zip not found"), std::string::npos) << err;
}

}  // namespace
}  // namespace e2e
