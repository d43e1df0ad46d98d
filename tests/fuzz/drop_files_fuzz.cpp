// Any bytes as a drop file: the first byte picks the format, the rest is the file (for
// PCBOARD.SYS the first 128 bytes, and USERS the rest). The readers must neither crash,
// hang nor read past what the file holds, and must leave CallerInfo alone on a failure.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "door/caller_info.h"
#include "door/drop_files.h"

namespace {

// Turns fuzzer bytes into a drop file on disk, loads it with the reader for the chosen format and
// aborts when a promise of the reader is broken. The files live in one temporary directory that is
// made at first use, shared by later inputs and removed at exit.
const char* const TextNames[] = {"door.sys",   "sfdoors.dat", "dorinfo1.def", "callinfo.bbs",
                                 "tribbs.sys", "chain.txt",   "door32.sys"};
// Runs parallel to TextNames: one index picks both the file name and the format, so the two must
// keep the same order.
const DropFormat TextFormats[] = {
    DropFormat::DoorSys,   DropFormat::SfDoorsDat, DropFormat::DorInfo1Def, DropFormat::CallInfoBbs,
    DropFormat::TriBbsSys, DropFormat::ChainTxt,   DropFormat::Door32Sys};

std::string Dir;

// rmdir takes only an empty directory, so a name newly passed to Store has to be unlinked here
// too.
void RemoveWorkDir() {
  for (const char* name : TextNames) unlink((Dir + name).c_str());
  unlink((Dir + "pcboard.sys").c_str());
  unlink((Dir + "users").c_str());
  rmdir(Dir.c_str());
}

const std::string& WorkDir() {
  if (Dir.empty()) {
    char pattern[] = "/tmp/quarrybox-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    Dir = std::string(pattern) + "/";
    atexit(RemoveWorkDir);
  }
  return Dir;
}

void Store(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = WorkDir() + name;
  // Mode "wb" truncates, so a longer earlier input leaves no tail behind.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

bool SameFields(const CallerInfoRecord& a, const CallerInfoRecord& b) {
  return a.UserName == b.UserName && a.City == b.City && a.PhoneNumber == b.PhoneNumber &&
         a.Alias == b.Alias && a.AnsiEnabled == b.AnsiEnabled &&
         a.SecurityLevel == b.SecurityLevel && a.BaudRate == b.BaudRate &&
         a.TimeLeft == b.TimeLeft && a.ErrorCorrected == b.ErrorCorrected &&
         a.NodeNumber == b.NodeNumber && a.ComPort == b.ComPort;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Values 0 to 6 pick a text format and 7 picks PCBOARD.SYS; a first byte of 15 gives 7.
  unsigned choice = data[0] % 8;
  ++data;
  --size;
  DropFormat format;
  if (choice < 7) {
    Store(TextNames[choice], data, size);
    format = TextFormats[choice];
  } else {
    // With 200 bytes left, 128 go to pcboard.sys and 72 to users; with 128 or fewer, users is
    // empty.
    size_t pcbSize = size < 128 ? size : 128;
    Store("pcboard.sys", data, pcbSize);
    Store("users", data + pcbSize, size - pcbSize);
    format = DropFormat::PcBoardSys;
  }
  CallerInfoRecord info;
  std::string report;
  bool read = LoadDropFile(format, WorkDir(), info, report);
  // A failed load must give a reason and leave the record as it was default-constructed.
  if (!read && (report.empty() || !SameFields(info, CallerInfoRecord{}))) abort();
  for (const std::string* text : {&info.UserName, &info.City, &info.PhoneNumber, &info.Alias})
    if (text->size() > 255) abort();
  return 0;
}
