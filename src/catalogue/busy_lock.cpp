// The busy flag. Creating it only where no file of that name exists makes the test and
// the taking one step, so two nodes can never both find it free and both take it.
#include "catalogue/busy_lock.h"

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_stamp.h"
#include "platform/dos/dos_watch.h"
#include "platform/halt.h"
#include "platform/idle.h"

const char* const BusyLock = "data/busy.$$$";

namespace {

// A writer holds the flag for one write, well under a millisecond; one that has stood
// this long was left by a node that stopped, whoever it was.
constexpr int64_t StaleAfterMs = 5000;
// How often a waiting node looks again when nothing wakes it sooner.
constexpr int LookEveryMs = 5;

// Set once by the program: what the caller is told while another node holds the flag.
struct BusyLockState {
  void (*Notice)(const std::string& dataFileName) = nullptr;
};
BusyLockState Busy;

// Another node may have removed the flag since it was seen, or data with it; gone is
// what was wanted.
void EraseFlag() {
  int error = DosErase(BusyLock);
  if (error != ErrFileNotFound && error != ErrPathNotFound) CheckDos(error);
}

// Only the flag that was judged stale: one another node has put in its place since is
// that node's.
void EraseIfStill(const DosFileStamp& stale) {
  DosFileStamp now;
  if (DosGetStamp(BusyLock, now) == DosOk && now == stale) EraseFlag();
}

bool TakeFlag() {
  DosFile flag;
  int error = DosCreateNew(BusyLock, flag);
  if (error == ErrFileExists) return false;
  if (error != DosOk) RunError(error);
  static const std::string Line = "BUSY BUSY BUSY\r\n";
  uint32_t done = 0;
  CheckDos(DosWrite(flag, Line.data(), static_cast<uint32_t>(Line.size()), done));
  CheckDos(DosClose(flag));
  return true;
}

// The flag standing, and since when this node has seen it. A flag that another node took
// after the last one went is another flag, whose time starts anew.
struct StandingFlag {
  bool Seen = false;
  DosFileStamp Stamp;
  int64_t SinceMs = 0;
};

// Waits, woken as soon as an entry of "data" goes, until the flag can be taken; a flag
// that stands for the whole stale time is taken over. A wake-up goes straight to the
// take; the removals seen are forgotten only after it failed and before the flag is
// looked at, so one that comes after that look still ends the next wait.
void QueueForFlag() {
  DosWatchDir("data");
  StandingFlag standing;
  while (!TakeFlag()) {
    DosWatchClear();
    DosFileStamp stamp;
    if (DosGetStamp(BusyLock, stamp) != DosOk) continue;  // gone since: taken at once
    int64_t now = MonotonicMillis();
    if (!standing.Seen || !(stamp == standing.Stamp)) standing = {true, stamp, now};
    int64_t left = StaleAfterMs - (now - standing.SinceMs);
    if (left <= 0) {
      EraseIfStill(stamp);
      continue;
    }
    IdleFor(static_cast<int>(std::min<int64_t>(left, LookEveryMs)));
  }
  DosUnwatchDir();
}

}  // namespace

void LockBusy(const std::string& dataFileName) {
  if (TakeFlag()) return;
  if (Busy.Notice != nullptr) Busy.Notice(dataFileName);
  QueueForFlag();
}

void SetBusyNotice(void (*notice)(const std::string& dataFileName)) { Busy.Notice = notice; }

// One removal, not a look and then a removal: the flag is held until it is gone, and the
// nodes waiting for it are woken by its going.
void UnlockBusy() { EraseFlag(); }

void UnlockStaleBusy() {
  DosFileStamp stamp;
  if (DosGetStamp(BusyLock, stamp) == DosOk && DosStampAgeMs(stamp) >= StaleAfterMs)
    EraseIfStill(stamp);
}
