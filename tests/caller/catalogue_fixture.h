#pragma once
// A working directory with data\ and files\, a catalogue built record by record, the
// headless local screen and the fake clock, for the caller's functions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/caller_marks.h"
#include "catalogue/records.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "main/program.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "support/door_state.h"
#include "support/halt_guard.h"
#include "support/local_screen.h"
#include "support/record_files.h"
#include "support/temp_dir.h"

struct TestEntry {
  std::string Name;
  std::vector<std::string> Desc = {"A file"};
  int16_t SecLevel = 0;
  std::string Password;
  bool Marked = false;        // by this caller: the flag is set and the call has the mark
  bool MarkedElsewhere = false;  // the flag alone, as a caller on another node leaves it
  bool Free = false;  // a deleted entry's slot: its fields stay, it is not in use
};

inline TestEntry FreeSlot(const std::string& name) {
  TestEntry entry;
  entry.Name = name;
  entry.Free = true;
  return entry;
}

class CatalogueTest : public HaltFailsTest {
 protected:
  // 2024-03-01 10:00:00 local time.
  static constexpr int64_t StartMicros = (19783LL * 86400 + 10 * 3600) * 1000000;

  TempDir Dir;

  void SetUp() override {
    HaltFailsTest::SetUp();
    mkdir("data", 0755);
    mkdir("files", 0755);
    UseFakeClock(StartMicros);
    ResetDoorState();
    CallerInfo.SecurityLevel = 10;
    CallerInfo.BaudRate = 0;
    CallerInfo.TimeLeft = 600;
    CallerInfo.StartTime = {10, 0, 0, 0};
    EnsureCatalogue();
    ResetMarks({});
  }


 public:
  // Replaces the catalogue with these entries at positions 0, 1, 2..., and the caller's
  // marks with the entries marked here.
  static void WriteCatalogue(const std::vector<TestEntry>& entries) {
    std::remove("data/Stats.Dat");
    EnsureCatalogue();
    ForgetCallerMarks();
    for (size_t i = 0; i < entries.size(); ++i) {
      const TestEntry& e = entries[i];
      DefaultFileEntry(static_cast<int32_t>(i));
      Records.CurrentEntry.FileName = e.Name;
      for (size_t k = 0; k < e.Desc.size() && k < 10; ++k) Records.CurrentEntry.Desc[k] = e.Desc[k];
      Records.CurrentEntry.SecLevel = e.SecLevel;
      Records.CurrentEntry.Password = e.Password;
      // A free slot's flag is only laid down: no caller can mark a deleted entry.
      Records.CurrentEntry.Marked = e.MarkedElsewhere || (e.Marked && e.Free);
      Records.CurrentEntry.Deleted = e.Free;
      PutFileEntry(Records.CurrentEntry);
      if (e.Marked && !e.Free) MarkForCaller(Records.CurrentEntry);
    }
  }

  static void AddFile(const std::string& name, size_t size) {
    WriteTestFile("files/" + name, std::string(size, 'x'));
  }

  // Catalogue record n (from 1), read back from the file.
  static FileEntry Entry(int32_t n) {
    FileEntry entry;
    ReadFileEntry(n, entry);
    return entry;
  }

  static std::vector<bool> MarkedFlags() {
    CountFileEntries();
    std::vector<bool> flags;
    for (int32_t r = 1; r <= Records.FileCount; ++r) flags.push_back(Entry(r).Marked);
    return flags;
  }

  // Names of the marks in use, in file order.
  static std::vector<std::string> MarkNames() {
    CountMarkEntries();
    std::vector<std::string> names;
    for (int32_t i = 1; i <= Records.MarkCount; ++i) {
      MarkEntry mark;
      ReadMarkEntry(i, mark);
      if (!mark.Deleted) names.push_back(mark.FileName);
    }
    return names;
  }

  // The first screen row that starts with text, 0 when none does.
  static int RowStarting(const std::string& text) {
    for (int y = 1; y <= 23; ++y)
      if (ScreenRowText(y).compare(0, text.size(), text) == 0) return y;
    return 0;
  }

  static int64_t ElapsedMs() { return (ClockNowMicros() - StartMicros) / 1000; }

  // Keys typed at the local keyboard; a test checks afterwards that none is left over.
  static void Keys(const std::string& keys) { PushTestKeys(keys); }
  static bool KeysLeft() { return KeyPressed(); }
};
