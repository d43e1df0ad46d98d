// The busy flag. Creating it only where no file of that name exists makes the test and
// the taking one step, so two nodes can never both find it free and both take it.
#include "catalogue/busy_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/clock.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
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

struct BusyLockState {
  // Set once by the program: what the caller is told while another node holds the flag.
  void (*Notice)(const std::string& dataFileName) = nullptr;
  // The host path of the flag this node made, until it gives it back.
  std::string Held;
  // While it waits: its flag, line and all, ready to be named when the other's goes.
  DosPreparedFile Ahead;
};
BusyLockState Busy;

// Where the flag stands now, under whatever letter case another program gave it; else
// where this node makes it.
std::string FindFlag() {
  std::string host;
  if (int error = ResolveDosPath(BusyLock, host)) RunError(NoteDosError(error, BusyLock, ENOENT));
  return host;
}

// The host directory that holds host, with its "/".
std::string DirectoryOf(const std::string& host) { return host.substr(0, host.rfind('/') + 1); }

// The flag under its own spelling, in the directory where host is.
std::string OwnSpelling(const std::string& host) {
  std::string name = BusyLock;
  return DirectoryOf(host) + name.substr(name.rfind('/') + 1);
}

// Another node may have removed the flag since it was seen, or data with it; gone is
// what was wanted.
void EraseFlag(const std::string& host) {
  int error = HostErase(host);
  if (error != ErrFileNotFound && error != ErrPathNotFound) CheckDos(error);
}

// Only the flag that was judged stale: one another node has put in its place since is
// that node's.
void EraseIfStill(const std::string& host, const DosFileStamp& stale) {
  DosFileStamp now;
  if (HostGetStamp(host, now) == DosOk && now == stale) EraseFlag(host);
}

const std::string FlagLine = "BUSY BUSY BUSY\r\n";

// Every node makes the flag under its own spelling, so that one creation decides between
// two nodes that both find it free. A creation holds the directory against every other
// creation and removal in it, the holder's too, and one that fails sleeps in the host
// as long as one that succeeds: a flag that stands is only looked at. A node that waits
// has its flag made ahead and only names it.
bool TakeFlag(const std::string& own) {
  DosFileStamp standing;
  if (HostGetStamp(own, standing) == DosOk) return false;
  if (Busy.Ahead.Fd >= 0) {
    int named = HostNamePrepared(Busy.Ahead, own);
    if (named == ErrFileExists) return false;
    if (named == DosOk) {
      Busy.Held = own;
      return true;
    }
    HostDiscardPrepared(Busy.Ahead);
  }
  DosFile flag;
  int error = HostCreateNew(own, flag);
  if (error == ErrFileExists) return false;
  if (error != DosOk) RunError(error);
  uint32_t done = 0;
  CheckDos(DosWrite(flag, FlagLine.data(), static_cast<uint32_t>(FlagLine.size()), done));
  CheckDos(DosClose(flag));
  Busy.Held = own;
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
// looked at, so one that comes after that look still ends the next wait. A flag under
// the own spelling is waited for at its path, and taken there in one step when it goes;
// one under another spelling is looked for anew after every wait.
void QueueForFlag(std::string at, const std::string& own) {
  DosWatchDir("data");
  HostPrepareFile(DirectoryOf(own), FlagLine.data(), static_cast<uint32_t>(FlagLine.size()),
                  Busy.Ahead);
  StandingFlag standing;
  while (at != own || !TakeFlag(own)) {
    DosWatchClear();
    DosFileStamp stamp;
    if (HostGetStamp(at, stamp) == DosOk) {
      int64_t now = MonotonicMillis();
      if (!standing.Seen || !(stamp == standing.Stamp)) standing = {true, stamp, now};
      int64_t left = StaleAfterMs - (now - standing.SinceMs);
      if (left <= 0)
        EraseIfStill(at, stamp);
      else
        IdleFor(static_cast<int>(std::min<int64_t>(left, LookEveryMs)));
    }
    if (at != own) at = FindFlag();
  }
  HostDiscardPrepared(Busy.Ahead);
  DosUnwatchDir();
}

}  // namespace

void LockBusy(const std::string& dataFileName) {
  std::string at = FindFlag();
  std::string own = OwnSpelling(at);
  if (at == own && TakeFlag(own)) return;
  if (Busy.Notice != nullptr) Busy.Notice(dataFileName);
  QueueForFlag(at, own);
}

void SetBusyNotice(void (*notice)(const std::string& dataFileName)) { Busy.Notice = notice; }

// One removal where this node made the flag, not a look and then a removal: the flag is
// held until it is gone, and the nodes waiting for it are woken by its going.
void UnlockBusy() {
  std::string at = Busy.Held;
  Busy.Held.clear();
  if (at.empty() && ResolveDosPath(BusyLock, at) != DosOk) return;  // no "data" to hold it
  EraseFlag(at);
}

void UnlockStaleBusy() {
  std::string at;
  DosFileStamp stamp;
  if (ResolveDosPath(BusyLock, at) == DosOk && HostGetStamp(at, stamp) == DosOk &&
      DosStampAgeMs(stamp) >= StaleAfterMs)
    EraseIfStill(at, stamp);
}
