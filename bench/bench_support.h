#pragma once
// What the in-process benchmarks share: a working directory of their own, catalogues
// written in one go, the clocks, and the report of a measure against its floor taken in
// the same run. Each benchmark's counters name the door's median, the floor's median,
// their ratio and the goal, in the unit of their suffix (_ms or _ns).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/record_layout.h"
#include "catalogue/records.h"

namespace bench {

// A fresh temporary directory as the current one, removed when the program ends.
inline const std::string& WorkingDirectory() {
  static const std::string path = [] {
    char pattern[] = "/tmp/quarrybox-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::filesystem::current_path(dir);
    std::filesystem::create_directory("data");
    std::filesystem::create_directory("files");
    std::atexit([] {
      std::filesystem::current_path("/tmp");
      std::filesystem::remove_all(path);
    });
    return dir;
  }();
  return path;
}

inline bool WriteAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(fd);
  return bytes;
}

// data\Stats.Dat holding these entries at positions 0, 1, 2..., written in one go.
inline void WriteCatalogue(const std::vector<FileEntry>& entries) {
  std::string bytes;
  bytes.reserve(entries.size() * FileEntrySize);
  for (size_t i = 0; i < entries.size(); ++i) {
    FileEntry entry = entries[i];
    entry.RecordNo = static_cast<int32_t>(i);
    FileEntryBytes record = EncodeFileEntry(entry);
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  int fd = open("data/Stats.Dat", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || !WriteAll(fd, bytes.data(), bytes.size())) std::abort();
  close(fd);
}

inline void WriteFileOfSize(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string bytes(size, 'x');
  if (fd < 0 || !WriteAll(fd, bytes.data(), bytes.size())) std::abort();
  close(fd);
}

inline double Seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
inline double WallSeconds() { return Seconds(CLOCK_MONOTONIC); }
// This thread's CPU time, the kernel's share included.
inline double CpuSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

// The floor of every record scan: the whole file in one sequential read.
inline double SequentialReadSeconds(const std::string& path) {
  double start = WallSeconds();
  std::string bytes = ReadWholeFile(path);
  benchmark::DoNotOptimize(bytes.data());
  return WallSeconds() - start;
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The door's and the floor's samples in seconds, taken in turn in the same iterations.
struct Pairs {
  std::vector<double> Door, Floor;
  void Add(double door, double floor) {
    Door.push_back(door);
    Floor.push_back(floor);
  }
};

// unit is "ms" or "ns"; the goal is given in it.
inline void Report(benchmark::State& state, const std::string& measure, const Pairs& pairs,
                   double goal, const std::string& unit) {
  double perUnit = unit == "ns" ? 1e9 : 1e3;
  double door = Median(pairs.Door), floor = Median(pairs.Floor);
  state.SetLabel(measure);
  state.counters["door_" + unit] = door * perUnit;
  state.counters["floor_" + unit] = floor * perUnit;
  state.counters["ratio"] = floor > 0 ? door / floor : 0;
  state.counters["goal_" + unit] = goal;
}

}  // namespace bench
