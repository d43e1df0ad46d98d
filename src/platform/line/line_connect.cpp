// A connection the door makes itself: some BBS software runs a socket door by opening a
// TCP port for the call, passing it in the door's arguments and waiting for the door to
// connect. "tcp:" carries raw bytes (the BBS speaks telnet to the caller), "telnet:"
// the door's own telnet. The carrier is the connection being open.
#include "platform/line/line_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/line/line.h"

namespace {

// The BBS is waiting for us; a host that does not answer in this time is not there.
constexpr int ConnectTimeoutMs = 10000;
// Arguments 1 and 2 are the configuration file and "/L" or the interrupt line.
constexpr size_t FirstFreeArgument = 3;

constexpr LineOps RawOps = {ReadDescriptor, nullptr, ProgramNothing, ShutDownOnDtrDrop,
                            CarrierWhileOpen};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> ProgramArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  return args;
}

// "argN" as the argument it names.
bool PortFromArgument(const std::string& word, const std::vector<std::string>& args,
                      std::string& port, std::string& why) {
  std::string number = word.substr(3);
  if (!AllDigits(number) || std::stoul(number) < FirstFreeArgument) {
    why = "\"" + word + "\" names no argument after the first two";
    return false;
  }
  size_t n = std::stoul(number);
  if (n >= args.size()) {
    why = "no argument " + number + " on the command line";
    return false;
  }
  port = args[n];
  return true;
}

bool SplitHostPort(const std::string& address, std::string& host, std::string& port) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  host = address.substr(0, colon);
  port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return !host.empty();
}

// Waits for a connection under way; the error it ended with, 0 when it is made.
int FinishConnect(int fd) {
  pollfd p{fd, POLLOUT, 0};
  int ready;
  while ((ready = poll(&p, 1, ConnectTimeoutMs)) < 0 && errno == EINTR) {
  }
  if (ready == 0) return ETIMEDOUT;
  int err = 0;
  socklen_t size = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) return errno;
  return err;
}

// A connected socket, blocking as an inherited one would be (an outside program takes
// it over); -1, and why, when no address of the host took the connection.
int Connect(const ConnectTarget& target, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string port = std::to_string(target.Port);
  if (int err = getaddrinfo(target.Host.c_str(), port.c_str(), &hints, &found)) {
    why = gai_strerror(err);
    return -1;
  }
  int fd = -1;
  int err = 0;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    err = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (err == EINPROGRESS) err = FinishConnect(fd);
    if (err != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    why = std::strerror(err);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool IsConnectSetting(const std::string& setting) {
  return StartsWith(setting, "tcp:") || StartsWith(setting, "telnet:");
}

bool ParseConnectSetting(const std::string& setting, const std::vector<std::string>& args,
                         ConnectTarget& target, std::string& why) {
  target = ConnectTarget{};
  target.Telnet = StartsWith(setting, "telnet:");
  std::string host, port;
  if (!SplitHostPort(setting.substr(setting.find(':') + 1), host, port)) {
    why = "not HOST:PORT";
    return false;
  }
  if (StartsWith(port, "arg") && !PortFromArgument(port, args, port, why)) return false;
  if (!AllDigits(port) || std::stoul(port) == 0 || std::stoul(port) > 65535) {
    why = "\"" + port + "\" is no port number";
    return false;
  }
  target.Host = host;
  target.Port = static_cast<uint16_t>(std::stoul(port));
  return true;
}

bool OpenConnectLine(Line& line, const std::string& setting) {
  ConnectTarget target;
  if (!ParseConnectSetting(setting, ProgramArguments(), target, line.Failure)) return false;
  int fd = Connect(target, line.Failure);
  if (fd < 0) return false;
  line.Owned.push_back(fd);
  if (target.Telnet) return OpenSocketLine(line, fd);
  line.Ops = &RawOps;
  TakeSocket(line, fd);
  return true;
}
