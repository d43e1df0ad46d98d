// The basket of this call, kept by the call. Every node writes the one marks file, so the
// call never reads it back: it writes the whole file from its own list, under the busy
// flag, whenever the list changes, and the file always holds one call's basket whole.
#include <string>
#include <vector>

#include "catalogue/record_layout.h"
#include "catalogue/records.h"
#include "catalogue/records_internal.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"

MarkEntry CurrentMark;
int32_t MarkCount = 0;

namespace {

std::vector<MarkEntry> Basket;

int WriteMarksFile() {
  std::string bytes;
  for (const MarkEntry& mark : Basket) {
    MarkEntryBytes record = EncodeMarkEntry(mark);
    bytes.append(record.begin(), record.end());
  }
  return HoldingBusyLock(MarksPath, [&] {
    DosFile file;
    if (int error = DosCreate(MarksPath, file)) return error;
    return WriteAndClose(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
}

}  // namespace

void CountMarkEntries() { MarkCount = static_cast<int32_t>(Basket.size()); }

void ReadMarkEntry(int32_t n, MarkEntry& destination) {
  if (n >= 1 && n <= static_cast<int32_t>(Basket.size())) {
    destination = Basket[n - 1];
    return;
  }
  destination = MarkEntry{};
  destination.RecordNo = n - 1;
}

void WriteMarkEntry(const MarkEntry& mark) {
  auto position = static_cast<size_t>(mark.RecordNo);
  while (Basket.size() <= position) {
    Basket.emplace_back();
    Basket.back().RecordNo = static_cast<int32_t>(Basket.size() - 1);
  }
  Basket[position] = mark;
  CheckDos(WriteMarksFile());
}

void DefaultMarkEntry(int32_t position) {
  CurrentMark = MarkEntry{};
  CurrentMark.RecordNo = position;
}

void ResetMarks(const std::vector<std::string>& fileNames) {
  DefaultMarkEntry(0);
  Basket.assign(1, CurrentMark);
  for (size_t i = 0; i < fileNames.size(); ++i) {
    if (i > 0) Basket.emplace_back();
    Basket[i].RecordNo = static_cast<int32_t>(i);
    Basket[i].FileName = fileNames[i];
    Basket[i].Deleted = false;
  }
  CheckDos(WriteMarksFile());
}
