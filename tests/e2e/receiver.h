#pragma once
// The caller's side of a transfer: a receiver run as a terminal program runs it, and the
// relay between the caller terminal and that program (or a telnet client).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/door_fixture.h"

namespace e2e {

// Copies bytes both ways between two descriptors on a thread of its own, until either
// side ends. As the caller's telnet client (Telnet set), it takes the telnet commands
// out of what comes from the door, agreeing to every option offered, and doubles 0xFF
// on the way to the door.
struct Relay {
  int Door = -1;    // towards the door
  int Caller = -1;  // towards the caller's programs
  bool Telnet = false;
  int Stop[2] = {-1, -1};
  std::thread Worker;

  void Start(int door, int caller, bool telnet) {
    Door = door;
    Caller = caller;
    Telnet = telnet;
    if (pipe2(Stop, O_CLOEXEC) != 0) return;
    Worker = std::thread([this] { Run(); });
  }

  // Waits for the end of either side; what arrived before it has been passed on.
  void Join() {
    if (Worker.joinable()) Worker.join();
  }

  ~Relay() {
    if (Worker.joinable()) {
      (void)!write(Stop[1], "x", 1);
      Worker.join();
    }
    for (int fd : Stop)
      if (fd >= 0) close(fd);
  }

  static void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
      } else if (!(n < 0 && errno == EINTR)) {
        return;
      }
    }
  }

  enum State { Data, Iac, Verb, Sub, SubIac };
  State Telnet_ = Data;
  uint8_t Verb_ = 0;

  void FromDoor(const uint8_t* in, size_t n, std::string& data, std::string& answer) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = in[i];
      if (!Telnet) {
        data += static_cast<char>(b);
        continue;
      }
      switch (Telnet_) {
        case Data:
          if (b == 0xFF) Telnet_ = Iac;
          else data += static_cast<char>(b);
          break;
        case Iac:
          if (b == 0xFF) data += '\xFF';
          Telnet_ = b == 0xFF ? Data : b >= 0xFB ? Verb : b == 0xFA ? Sub : Data;
          Verb_ = b;
          break;
        case Verb:  // WILL x is answered DO x, and DO x WILL x
          if (Verb_ == 0xFB || Verb_ == 0xFD) {
            answer += '\xFF';
            answer += static_cast<char>(Verb_ == 0xFB ? 0xFD : 0xFB);
            answer += static_cast<char>(b);
          }
          Telnet_ = Data;
          break;
        case Sub: Telnet_ = b == 0xFF ? SubIac : Sub; break;
        case SubIac: Telnet_ = b == 0xF0 ? Data : Sub; break;
      }
    }
  }

  void Run() {
    uint8_t buf[16384];
    for (;;) {
      pollfd fds[3] = {{Door, POLLIN, 0}, {Caller, POLLIN, 0}, {Stop[0], POLLIN, 0}};
      if (poll(fds, 3, -1) < 0) continue;
      if (fds[2].revents) return;
      if (fds[0].revents) {
        ssize_t n = read(Door, buf, sizeof buf);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) return;
        std::string data, answer;
        FromDoor(buf, static_cast<size_t>(n), data, answer);
        WriteAll(Caller, data);
        WriteAll(Door, answer);
      }
      if (fds[1].revents) {
        ssize_t n = read(Caller, buf, sizeof buf);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) return;
        std::string wire;
        for (ssize_t i = 0; i < n; ++i) {
          wire += static_cast<char>(buf[i]);
          if (Telnet && buf[i] == 0xFF) wire += '\xFF';
        }
        WriteAll(Door, wire);
      }
    }
  }
};

// Runs argv in directory until it ends, its standard input and output a socket that
// the caller terminal's master is relayed to, as a terminal program runs its receiver:
// on the pty itself the receiver's terminal modes would be the sender's too, and its
// flush of them at the end could take the sender's last acknowledgement. Meanwhile the
// sysop's console keeps being served and the caller's bytes are the receiver's alone.
inline testing::AssertionResult Receive(Door& door, const std::vector<std::string>& argv,
                                 const std::string& directory,
                                        Millis timeout = Millis{90000}) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return testing::AssertionFailure() << "socketpair failed";
  door.HasCaller = false;
  std::string log = directory + "/receiver.log";
  pid_t pid = fork();
  if (pid == 0) {
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(directory.c_str()) != 0) _exit(126);
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pair[1]);  // the receiver's end: its exit ends the relay
  Relay relay;
  relay.Start(door.Caller.Master, pair[0], false);
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  bool ended = false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ended = door.WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, Millis{100});
    if (!ended && door.Ended) {  // nothing left to serve: wait for the receiver alone
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, 100);
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(pidfd);
  relay.Join();
  close(pair[0]);
  door.HasCaller = true;
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << argv[0] << (ended ? " failed" : " did not end")
                                     << ", its log:\n"
                                     << ReadTestFile(log);
}

// The file received under name in directory, in whatever letter case the receiver
// chose for it.
inline std::string Received(const std::string& directory, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string found = entry.path().filename().string();
    if (found.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size(); ++i)
      same = same && std::toupper(static_cast<unsigned char>(found[i])) ==
                         std::toupper(static_cast<unsigned char>(name[i]));
    if (same) return ReadTestFile(entry.path().string());
  }
  return "<not received>";
}

}  // namespace e2e
