#include "platform/dos/dos_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos_path.h"
#include "platform/idle.h"

namespace {

// The host's watch outlives each wait: setting one up and tearing it down costs the
// kernel milliseconds, more than the write that is waited for.
struct DirWatchState {
  int Fd = -1;
  int Watch = -1;
  dev_t Device = 0;
  ino_t Inode = 0;
};
DirWatchState Watched;

bool SameDirectory(const struct stat& st) {
  return Watched.Watch >= 0 && Watched.Device == st.st_dev && Watched.Inode == st.st_ino;
}

// True when removals in the directory at host are watched.
bool WatchHost(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  if (SameDirectory(st)) return true;
  if (Watched.Fd < 0) Watched.Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (Watched.Fd < 0) return false;
  if (Watched.Watch >= 0) inotify_rm_watch(Watched.Fd, Watched.Watch);
  Watched.Watch =
      inotify_add_watch(Watched.Fd, host.c_str(), IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR);
  Watched.Device = st.st_dev;
  Watched.Inode = st.st_ino;
  return Watched.Watch >= 0;
}

}  // namespace

void DosWatchDir(const std::string& dosDir) {
  std::string host;
  if (ResolveDosPath(dosDir, host) != 0 || !WatchHost(host)) return;
  DosWatchClear();
  WatchInput(Watched.Fd);
}

void DosWatchClear() {
  if (Watched.Fd < 0) return;
  alignas(inotify_event) char events[4096];
  while (read(Watched.Fd, events, sizeof events) > 0) {
  }
}

void DosUnwatchDir() {
  if (Watched.Fd >= 0) UnwatchInput(Watched.Fd);
}
