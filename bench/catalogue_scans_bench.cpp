// The scans that read every record of a full catalogue of 32767 entries, each against
// the floor of one sequential read of the same file in the same iteration: the clearing
// of marks at the start of a call, the marks rebuilt for the basket, the sysop's add at
// the end, and the whole-catalogue listing against one pass writing the same listing.
// A local call with the headless screen and the fake clock, so that the dialogues'
// pauses cost nothing here.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "caller/catalogue_listing.h"
#include "caller/download_basket.h"
#include "caller/file_marking.h"
#include "catalogue/caller_marks.h"
#include "catalogue/file_list.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "door/door_start.h"
#include "main/program.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "runner/runner.h"
#include "sysop/add_entries.h"
#include "util/text_helpers.h"

namespace {

constexpr int32_t Entries = 32767;
const char* const CatalogueFile = "data/Stats.Dat";

std::string EntryName(int32_t i) { return "F" + std::to_string(i) + ".ZIP"; }

// The catalogue with marks entries marked by this caller, spread evenly; the files are
// made once.
void MakeCatalogue(int32_t marks) {
  bench::WorkingDirectory();
  static bool filesMade = false;
  std::vector<FileEntry> entries(Entries);
  for (int32_t i = 0; i < Entries; ++i) {
    FileEntry& entry = entries[i];
    entry.FileName = EntryName(i);
    entry.Desc[0] = "Benchmark entry number " + std::to_string(i);
    entry.Deleted = false;
    if (!filesMade) bench::WriteFileOfSize("files/" + EntryName(i), 1 + i % 5000);
  }
  filesMade = true;
  bench::WriteCatalogue(entries);
  ForgetCallerMarks();
  for (int32_t i = 0; i < marks; ++i) {
    ReadFileEntry(i * (Entries / marks) + 1, Records.CurrentEntry);
    MarkForCaller(Records.CurrentEntry);
  }
}

void StartCall() {
  ConnectTerm();
  UseFakeClock((19783LL * 86400 + 10 * 3600) * 1000000);
  ResetCallerInfo();
  CallerInfo.SecurityLevel = 10;
  CallerInfo.TimeLeft = 32767;
  CallerInfo.StartTime = {10, 0, 0, 0};
  CallerInfo.NodeNumber = 1;
  Call.CurrentProtocol = 'z';
  DefaultSettings();
}

void DrainKeys() {
  while (KeyPressed()) ReadKey();
}

// Times one run of scan in each iteration, then the floor, which times itself.
template <typename Scan, typename Floor>
bench::Pairs TimeAgainst(benchmark::State& state, Scan scan, Floor floor) {
  bench::Pairs pairs;
  for (auto _ : state) {
    double start = bench::WallSeconds();
    scan();
    double door = bench::WallSeconds() - start;
    state.SetIterationTime(door);
    pairs.Add(door, floor());
  }
  return pairs;
}

double ReadCatalogueSeconds() { return bench::SequentialReadSeconds(CatalogueFile); }

void BM_StartOfCallClearsMarks(benchmark::State& state) {
  MakeCatalogue(0);
  StartCall();
  bench::Pairs pairs = TimeAgainst(state, PrepareCall, ReadCatalogueSeconds);
  bench::Report(state, "start-of-call scan clearing marks, 32767 entries", pairs, 40, "ms");
}
BENCHMARK(BM_StartOfCallClearsMarks)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The argument: how many entries carry a mark.
void BM_RebuildMarks(benchmark::State& state) {
  auto marks = static_cast<int32_t>(state.range(0));
  MakeCatalogue(marks);
  StartCall();
  bench::Pairs pairs = TimeAgainst(state, RebuildMarks, ReadCatalogueSeconds);
  CountMarkEntries();
  if (Records.MarkCount != marks) state.SkipWithError("the marks file does not hold every mark");
  std::string label = std::to_string(marks) + (marks == 1 ? " mark" : " marks");
  bench::Report(state, "D: rebuild marks, 32767 entries, " + label, pairs, marks > 1 ? 60 : 40,
                "ms");
}
BENCHMARK(BM_RebuildMarks)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A new name, not in the catalogue, with no free slot: the duplicate check and the slot
// search read every record before the entry goes at the end.
void BM_SysopAddsAtTheEnd(benchmark::State& state) {
  MakeCatalogue(0);
  StartCall();
  bench::WriteFileOfSize("files/NEW.GIF", 1);
  // Name, level, password, no description, yes at the review, then no second name.
  const std::string keys = "NEW.GIF\r\r\r\rY\r";
  const auto fullSize = static_cast<uintmax_t>(Entries) * FileEntrySize;
  auto add = [&] {
    std::filesystem::resize_file(CatalogueFile, fullSize);
    PushTestKeys(keys);
    AddEntries();
  };
  bench::Pairs pairs = TimeAgainst(state, add, ReadCatalogueSeconds);
  CountFileEntries();
  if (Records.FileCount != Entries + 1 || KeyPressed())
    state.SkipWithError("the entry was not added");
  DrainKeys();
  bench::Report(state, "A: sysop add at the end, 32767 entries", pairs, 40, "ms");
}
BENCHMARK(BM_SysopAddsAtTheEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of the listing: one sequential read of the catalogue, one stat per visible
// entry, the same lines built in memory and written in one go.
std::string FloorListing() {
  std::string catalogue = bench::ReadWholeFile(CatalogueFile);
  std::string out;
  auto put = [&](const std::string& line) { out += line + "\r\n"; };
  for (int line = 1; line <= 8; ++line) put(ListingHeadLine(line));
  const std::string indent(28, ' ');
  FileEntryBytes bytes;
  for (size_t at = 0; at + FileEntrySize <= catalogue.size(); at += FileEntrySize) {
    std::copy_n(catalogue.data() + at, FileEntrySize, reinterpret_cast<char*>(bytes.data()));
    FileEntry entry = DecodeFileEntry(bytes);
    if (!VisibleEntry(entry)) continue;
    struct stat st;
    bool present = stat(("files/" + entry.FileName).c_str(), &st) == 0;
    std::string size = present ? "[" + RealToDigits(static_cast<double>(st.st_size), 10) + "]"
                               : "[OFFLINE]";
    put(CutText(AlignLeft(entry.FileName, 12) + AlignRight(size, 12) + " " +
                (entry.Password.empty() ? "  " : "P ") +
                (entry.Desc[0].empty() ? "No Description" : entry.Desc[0])));
    for (int k = 1; k < 10; ++k)
      if (!entry.Desc[k].empty()) put(indent + entry.Desc[k]);
  }
  put("");
  put(ListingClosingLine());
  return out;
}

double FloorListingSeconds() {
  double start = bench::WallSeconds();
  std::string listing = FloorListing();
  int fd = open("floor.lst", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bench::WriteAll(fd, listing.data(), listing.size());
  close(fd);
  return bench::WallSeconds() - start;
}

// The archiver stand-in keeps the door's listing for the comparison and packs nothing,
// so the door reports the packing failed and offers nothing to send.
bool DoorListingIsTheFloors() {
  std::filesystem::create_directory("bin");
  const char* script = "#!/bin/sh\ncp node1/QBOXALL.LST listing.copy\n";
  int fd = open("bin/pkzip", O_WRONLY | O_CREAT | O_TRUNC, 0755);
  bench::WriteAll(fd, script, std::strlen(script));
  close(fd);
  std::string path = std::getenv("PATH");
  setenv("PATH", (bench::WorkingDirectory() + "/bin:" + path).c_str(), 1);
  StartRunner();
  BuildListing();
  std::filesystem::remove("bin/pkzip");
  return bench::ReadWholeFile("listing.copy") == FloorListing();
}

// With no archiver to be found, the listing is written and the packing fails at once.
void BM_BuildListing(benchmark::State& state) {
  MakeCatalogue(0);
  StartCall();
  CountFileEntries();
  if (!DoorListingIsTheFloors()) state.SkipWithError("the floor's listing is not the door's");
  bench::Pairs pairs = TimeAgainst(state, BuildListing, FloorListingSeconds);
  bench::Report(state, "X: build the listing, 32767 entries", pairs, 200, "ms");
}
BENCHMARK(BM_BuildListing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListWholeCatalogueAnsweringYes(benchmark::State& state) {
  MakeCatalogue(0);
  StartCall();
  // One page holds 13 one-line entries; a few answers to spare are drained afterwards.
  const std::string answers(Entries / 13 + 8, 'Y');
  for (auto _ : state) {
    state.PauseTiming();
    PushTestKeys(answers);
    state.ResumeTiming();
    ShowFileList(MarkFromList);
    state.PauseTiming();
    if (ListPage.PageEnd != Entries) state.SkipWithError("the listing stopped before the end");
    DrainKeys();
    state.ResumeTiming();
  }
  state.counters["per_record"] = benchmark::Counter(
      Entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListWholeCatalogueAnsweringYes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
