// The busy flag. Creating it only where no file of that name exists makes the test and
// the taking one step, so two nodes can never both find it free and both take it.
#include "catalogue/busy_lock.h"

#include "platform/clock.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "util/file_helpers.h"

const char* const BusyLock = "data/busy.$$$";

namespace {

constexpr unsigned StaleAfterMs = 5000;

// Set once by the program: what the caller is told while another node holds the flag.
struct BusyLockState {
  void (*Notice)(const std::string& dataFileName) = nullptr;
};
BusyLockState Busy;

// Another node may have removed the flag since it was seen; gone is what was wanted.
void EraseFlag() {
  int error = DosErase(BusyLock);
  if (error != ErrFileNotFound) CheckDos(error);
}

void WriteFlag(DosFile& flag) {
  static const std::string Line = "BUSY BUSY BUSY\r\n";
  uint32_t done = 0;
  CheckDos(DosWrite(flag, Line.data(), static_cast<uint32_t>(Line.size()), done));
  CheckDos(DosClose(flag));
}

// A writer holds the flag for one record, a few milliseconds; one still there after the
// wait was left by a node that stopped, whoever it was.
void WaitForFlag(const std::string& dataFileName) {
  if (Busy.Notice != nullptr) Busy.Notice(dataFileName);
  Delay(StaleAfterMs);
  EraseFlag();
}

}  // namespace

// A flag that appears again right after a stale one was taken over belongs to a node
// that has just taken it: it is waited for like any other, once.
void LockBusy(const std::string& dataFileName) {
  for (;;) {
    DosFile flag;
    int error = DosCreateNew(BusyLock, flag);
    if (error == DosOk) {
      WriteFlag(flag);
      return;
    }
    if (error != ErrFileExists) RunError(error);
    WaitForFlag(dataFileName);
  }
}

void SetBusyNotice(void (*notice)(const std::string& dataFileName)) { Busy.Notice = notice; }

void UnlockBusy() {
  if (FileExists(BusyLock)) EraseFlag();
}
