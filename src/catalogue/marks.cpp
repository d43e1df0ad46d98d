// The basket of this call, kept by the call. Every node writes the one marks file, so the
// call never reads it back: it writes the whole file from its own list, under the busy
// flag, whenever the list changes, and the file always holds one call's basket whole.
#include <string>
#include <vector>

#include "catalogue/record_layout.h"
#include "catalogue/records.h"
#include "catalogue/records_internal.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"

namespace {

// Written over in place and cut after the last record: emptying the file first would have
// the host free its blocks and find new ones, several times the cost of the write itself,
// and all of it while the other nodes wait for the flag.
int WriteMarksFile() {
  std::string bytes;
  for (const MarkEntry& mark : Records.Basket) {
    MarkEntryBytes record = EncodeMarkEntry(mark);
    bytes.append(record.begin(), record.end());
  }
  return HoldingBusyLock(MarksPath, [&] {
    DosFile file;
    int error = DosOpen(MarksPath, AccessReadWrite, file);
    if (error == ErrFileNotFound) error = DosCreate(MarksPath, file);
    return error != DosOk ? error
                          : WriteAndClose(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
}

}  // namespace

void CountMarkEntries() { Records.MarkCount = static_cast<int32_t>(Records.Basket.size()); }

void ReadMarkEntry(int32_t n, MarkEntry& destination) {
  if (n >= 1 && n <= static_cast<int32_t>(Records.Basket.size())) {
    destination = Records.Basket[n - 1];
    return;
  }
  destination = MarkEntry{};
  destination.RecordNo = n - 1;
}

void WriteMarkEntry(const MarkEntry& mark) {
  std::vector<MarkEntry>& basket = Records.Basket;
  auto position = static_cast<size_t>(mark.RecordNo);
  while (basket.size() <= position) {
    basket.emplace_back();
    basket.back().RecordNo = static_cast<int32_t>(basket.size() - 1);
  }
  basket[position] = mark;
  CheckDos(WriteMarksFile());
}

void DefaultMarkEntry(int32_t position) {
  Records.CurrentMark = MarkEntry{};
  Records.CurrentMark.RecordNo = position;
}

void ResetMarks(const std::vector<std::string>& fileNames) {
  DefaultMarkEntry(0);
  std::vector<MarkEntry>& basket = Records.Basket;
  basket.assign(1, Records.CurrentMark);
  for (size_t i = 0; i < fileNames.size(); ++i) {
    if (i > 0) basket.emplace_back();
    basket[i].RecordNo = static_cast<int32_t>(i);
    basket[i].FileName = fileNames[i];
    basket[i].Deleted = false;
  }
  CheckDos(WriteMarksFile());
}
