// Listing a full catalogue of 32767 entries page by page, and rebuilding the basket
// from it, on a local call with the headless screen and the fake clock (the 250 ms
// pauses after each answer cost nothing here).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "caller/download_basket.h"
#include "caller/file_list.h"
#include "catalogue/caller_marks.h"
#include "catalogue/record_layout.h"
#include "catalogue/records.h"
#include "door/caller_info.h"
#include "main/program.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

constexpr int32_t Entries = 32767;

std::string EntryName(int32_t i) { return "F" + std::to_string(i) + ".ZIP"; }

// A working directory with a full catalogue and a file for every entry; one in every
// markEvery entries is marked.
std::string MakeCatalogue(int32_t markEvery) {
  char pattern[] = "/tmp/quarrybox-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("data");
  std::filesystem::create_directory("files");
  std::ofstream catalogue("data/Stats.Dat", std::ios::binary);
  for (int32_t i = 0; i < Entries; ++i) {
    DefaultFileEntry(i);
    CurrentEntry.FileName = EntryName(i);
    CurrentEntry.Desc[0] = "Benchmark entry number " + std::to_string(i);
    CurrentEntry.Deleted = false;
    FileEntryBytes bytes = EncodeFileEntry(CurrentEntry);
    catalogue.write(reinterpret_cast<const char*>(bytes.data()), FileEntrySize);
    std::ofstream("files/" + EntryName(i)) << "x";
  }
  catalogue.close();
  ForgetCallerMarks();
  for (int32_t i = 0; i < Entries; i += markEvery) {
    ReadFileEntry(i + 1, CurrentEntry);
    MarkForCaller(CurrentEntry);
  }
  return dir;
}

struct CatalogueDir {
  std::string Path;
  explicit CatalogueDir(int32_t markEvery) : Path(MakeCatalogue(markEvery)) {}
  ~CatalogueDir() {
    std::filesystem::current_path("/tmp");
    std::filesystem::remove_all(Path);
  }
};

void StartCall() {
  UseFakeClock((19783LL * 86400 + 10 * 3600) * 1000000);
  CallerInfo = CallerInfoRecord{};
  CallerInfo.SecurityLevel = 10;
  CallerInfo.TimeLeft = 32767;
  CallerInfo.StartTime = {10, 0, 0, 0};
  CurrentProtocol = 'z';
}

void DrainKeys() {
  while (KeyPressed()) ReadKey();
}

void BM_ListWholeCatalogueAnsweringYes(benchmark::State& state) {
  CatalogueDir dir(Entries + 1);
  StartCall();
  // One page holds 13 one-line entries; a few answers to spare are drained afterwards.
  const std::string answers(Entries / 13 + 8, 'Y');
  for (auto _ : state) {
    state.PauseTiming();
    PushTestKeys(answers);
    state.ResumeTiming();
    ShowFileList(true);
    state.PauseTiming();
    if (PageEnd != Entries) state.SkipWithError("the listing stopped before the end");
    DrainKeys();
    state.ResumeTiming();
  }
  state.counters["records"] = Entries;
  state.counters["per_record"] = benchmark::Counter(
      Entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListWholeCatalogueAnsweringYes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The argument: one in every N entries is marked (1: all of them).
void BM_RebuildMarks(benchmark::State& state) {
  CatalogueDir dir(static_cast<int32_t>(state.range(0)));
  StartCall();
  for (auto _ : state) RebuildMarks();
  CountMarkEntries();
  state.counters["marks"] = MarkCount;
}
BENCHMARK(BM_RebuildMarks)->Arg(Entries + 1)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
