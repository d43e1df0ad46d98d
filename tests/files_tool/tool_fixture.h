#pragma once
// A door's directory with data\ and files\, a catalogue laid down record by record, and
// the program set up as quarrybox-files is; each command's two outputs captured.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "files_tool/commands.h"
#include "files_tool/door_directory.h"
#include "files_tool/tool_support.h"
#include "support/door_state.h"
#include "support/halt_guard.h"
#include "support/record_files.h"
#include "support/temp_dir.h"

struct Slot {
  std::string Name;
  std::vector<std::string> Desc;
  int16_t Level = 0;
  std::string Password{};
  bool Free = false;
  bool Marked = false;
};

class ToolTest : public HaltFailsTest {
 protected:
  TempDir Dir;
  std::ostringstream Out, Err;

  void SetUp() override {
    HaltFailsTest::SetUp();
    ResetDoorState();
    mkdir("data", 0755);
    mkdir("files", 0755);
    ConnectTool();
  }

  // The catalogue anew, these slots at positions 0, 1, 2...
  static void Catalogue(const std::vector<Slot>& slots) {
    std::remove("data/Stats.Dat");
    for (size_t i = 0; i < slots.size(); ++i) {
      FileEntry entry;
      entry.RecordNo = static_cast<int32_t>(i);
      entry.FileName = slots[i].Name;
      for (size_t k = 0; k < slots[i].Desc.size(); ++k) entry.Desc[k] = slots[i].Desc[k];
      entry.SecLevel = slots[i].Level;
      entry.Password = slots[i].Password;
      entry.Deleted = slots[i].Free;
      entry.Marked = slots[i].Marked;
      PutFileEntry(entry);
    }
  }

  // Record n, from 1.
  static FileEntry Record(int32_t n) {
    FileEntry entry;
    ReadFileEntry(n, entry);
    return entry;
  }

  static int32_t Records() {
    CountFileEntries();
    return ::Records.FileCount;
  }

  static void File(const std::string& name, const std::string& bytes = "bytes") {
    WriteTestFile("files/" + name, bytes);
  }

  void ClearOutput() {
    Out.str("");
    Err.str("");
  }
};
