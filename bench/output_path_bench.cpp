// The door's output path on a remote call: the CPU time of one file-list page sent to
// the caller through the UART driver, one byte at a time, and of the per-byte send
// alone, each against one write of the same bytes to the same pty in the same
// iteration; and the page to a UTF-8 caller against the same page to a code page 437
// one. The real clock: what reading it costs is part of the path. The local
// screen is headless; the caller's pty is drained by a thread of its own.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "bench_support.h"
#include "caller/file_marking.h"
#include "catalogue/file_list.h"
#include "door/caller_charset.h"
#include "door/caller_info.h"
#include "door/door_start.h"
#include "door/serial/uart.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/pc/serial_ports.h"
#include "term/door_output.h"

namespace {

constexpr int Entries = 120;

// The caller's side of the line: a raw pty whose master is read as fast as it fills.
struct CallerPty {
  int Master = -1;
  int Slave = -1;  // our own descriptor on it, for the floor's writes
  std::string SlavePath;
  std::mutex Lock;  // over what follows
  std::condition_variable Arrived;
  size_t Received = 0;
  std::string Kept;  // what arrived while Keep was set
  bool Keep = false;

  CallerPty() {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) std::abort();
    SlavePath = ptsname(Master);
    Slave = open(SlavePath.c_str(), O_RDWR | O_NOCTTY);
    termios raw;
    tcgetattr(Slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(Slave, TCSANOW, &raw);
    std::thread([this] {
      char buffer[65536];
      for (ssize_t n; (n = read(Master, buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> hold(Lock);
        if (Keep) Kept.append(buffer, static_cast<size_t>(n));
        Received += static_cast<size_t>(n);
        Arrived.notify_all();
      }
    }).detach();  // it ends with the program
  }

  size_t Total() {
    std::lock_guard<std::mutex> hold(Lock);
    return Received;
  }

  void WaitFor(size_t total) {
    std::unique_lock<std::mutex> hold(Lock);
    Arrived.wait(hold, [&] { return Received >= total; });
  }

  // The bytes send puts on the line: all of them have arrived once the line has been
  // quiet for 50 ms after the flush.
  template <typename Send>
  std::string Capture(Send send) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Kept.clear();
      Keep = true;
    }
    send();
    FlushLines();
    std::unique_lock<std::mutex> hold(Lock);
    for (size_t seen = Received + 1; seen != Received;) {
      seen = Received;
      Arrived.wait_for(hold, std::chrono::milliseconds(50), [&] { return Received != seen; });
    }
    Keep = false;
    return Kept;
  }
};

CallerPty& Caller() {
  static CallerPty caller;
  return caller;
}

void WriteCallCatalogue() {
  bench::WorkingDirectory();
  std::vector<FileEntry> entries(Entries);
  for (int n = 1; n <= Entries; ++n) {
    FileEntry& entry = entries[n - 1];
    char name[13];
    std::snprintf(name, sizeof name, "FILE%03d.ZIP", n);
    entry.FileName = name;
    entry.Desc[0] = "Entry " + std::to_string(n) + ", the first line of its description";
    entry.Desc[1] = "and a second line of it, at column 34";
    entry.Desc[2] = "and a third one";
    entry.Deleted = false;
    bench::WriteFileOfSize(std::string("files/") + name, 1000 * n);
  }
  bench::WriteCatalogue(entries);
}

// A remote call with colour on COM1, the line the caller's pty.
void StartRemoteCall() {
  static bool started = false;
  if (started) return;
  started = true;
  ConnectTerm();
  WriteCallCatalogue();
  setenv("QUARRYBOX_COM1", Caller().SlavePath.c_str(), 1);
  setenv("QUARRYBOX_CONSOLE", "none", 1);
  ResetCallerInfo();
  CallerInfo.SecurityLevel = 10;
  CallerInfo.TimeLeft = 600;
  CallerInfo.BaudRate = 38400;
  CallerInfo.AnsiEnabled = true;
  CallerInfo.ComPort = 1;
  DosTime now = GetTime();
  CallerInfo.StartTime = {now.Hour, now.Minute, now.Second, now.Hundredths};
  Startup.Multitasker = HostMultitasker;
  SetRemoteOutput(SendToCaller);
  OpenPort(1);
  SetLineParams(38400, 8, 0, 1);
  SetTextWindow(1, 1, ScreenCols, 23);
}

// The first page's bounds as the file list finds them: drawn once and answered No.
void FirstPageBounds(int32_t& first, int32_t& last) {
  PushTestKeys("N");
  Caller().Capture([] { ShowFileList(MarkFromList); });
  first = ListPage.PageStart;
  last = ListPage.PageEnd;
}

// Sends the bytes as send does and as one write of them, in every iteration; the CPU
// seconds of each.
template <typename Send>
bench::Pairs CpuAgainstWrite(benchmark::State& state, Send send, const std::string& bytes) {
  CallerPty& caller = Caller();
  bench::Pairs pairs;
  for (auto _ : state) {
    size_t total = caller.Total();
    double start = bench::CpuSeconds();
    send();
    FlushLines();
    double door = bench::CpuSeconds() - start;
    caller.WaitFor(total + bytes.size());
    start = bench::CpuSeconds();
    bench::WriteAll(caller.Slave, bytes.data(), bytes.size());
    double floor = bench::CpuSeconds() - start;
    caller.WaitFor(total + 2 * bytes.size());
    state.SetIterationTime(door);
    pairs.Add(door, floor);
  }
  return pairs;
}

void BM_FileListPage(benchmark::State& state) {
  StartRemoteCall();
  int32_t first = 0, last = 0;
  FirstPageBounds(first, last);
  auto page = [&] { ShowPage(first, last); };
  std::string bytes = Caller().Capture(page);
  bench::Pairs pairs = CpuAgainstWrite(state, page, bytes);
  state.counters["page_bytes"] = static_cast<double>(bytes.size());
  bench::Report(state, "CPU per file-list page (in-process, headless screen)", pairs, 0.3, "ms");
}
BENCHMARK(BM_FileListPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The same page to a UTF-8 caller and to a code page 437 one, in turn in every iteration:
// the translation may cost at most a tenth more.
void BM_FileListPageUtf8(benchmark::State& state) {
  StartRemoteCall();
  int32_t first = 0, last = 0;
  FirstPageBounds(first, last);
  auto page = [&](bool utf8) {
    CallerCharset.Utf8 = utf8;
    double start = bench::CpuSeconds();
    ShowPage(first, last);
    FlushLines();
    return bench::CpuSeconds() - start;
  };
  CallerPty& caller = Caller();
  size_t utf8Bytes = caller.Capture([&] { page(true); }).size();
  size_t cp437Bytes = caller.Capture([&] { page(false); }).size();
  bench::Pairs pairs;
  bool utf8First = true;  // the one first in turn, so that neither always finds the caches warm
  for (auto _ : state) {
    size_t total = caller.Total();
    double first = page(utf8First);
    caller.WaitFor(total + (utf8First ? utf8Bytes : cp437Bytes));
    double second = page(!utf8First);
    caller.WaitFor(total + utf8Bytes + cp437Bytes);
    double utf8 = utf8First ? first : second, cp437 = utf8First ? second : first;
    state.SetIterationTime(utf8);
    pairs.Add(utf8, cp437);
    utf8First = !utf8First;
  }
  CallerCharset.Utf8 = false;
  state.counters["page_bytes"] = static_cast<double>(utf8Bytes);
  double cp437Ms = bench::Median(pairs.Floor) * 1e3;
  bench::Report(state, "CPU per file-list page to a UTF-8 caller (floor: a CP437 one)", pairs,
                1.1 * cp437Ms, "ms");
}
BENCHMARK(BM_FileListPageUtf8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The path's own cost per byte, over the write of the same bytes in the same iteration.
constexpr double SendPathGoalNs = 3;

// The bytes of a page through SendString alone, per byte. The door's figure includes the
// flush, one write of the bytes as the floor's: the goal is the floor plus the path's
// own cost, and path_ns is that cost (the median of door minus floor).
void BM_SendPathPerByte(benchmark::State& state) {
  StartRemoteCall();
  int32_t first = 0, last = 0;
  FirstPageBounds(first, last);
  std::string bytes = Caller().Capture([&] { ShowPage(first, last); });
  bench::Pairs pairs = CpuAgainstWrite(state, [&] { SendString(bytes); }, bytes);
  std::vector<double> own;
  for (size_t i = 0; i < pairs.Door.size(); ++i) {
    pairs.Door[i] /= static_cast<double>(bytes.size());
    pairs.Floor[i] /= static_cast<double>(bytes.size());
    own.push_back(pairs.Door[i] - pairs.Floor[i]);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["path_ns"] = bench::Median(own) * 1e9;
  double goal = bench::Median(pairs.Floor) * 1e9 + SendPathGoalNs;
  bench::Report(state, "per-byte send path (goal: at most 3 ns over the floor)", pairs, goal, "ns");
}
BENCHMARK(BM_SendPathPerByte)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
