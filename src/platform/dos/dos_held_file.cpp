#include "platform/dos/dos_held_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos_error.h"

namespace {

// A host path that spells every part of the DOS path as it is given is what the path
// resolves to for as long as the host path exists: a name under its own spelling is
// looked for first. One found under another spelling is resolved afresh for every read.
bool SpelledAsGiven(const std::string& dosPath, const std::string& hostPath) {
  std::string rest = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(2) : dosPath;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return !rest.empty() && hostPath.size() >= rest.size() &&
         hostPath.compare(hostPath.size() - rest.size(), rest.size(), rest) == 0;
}

bool StillNamed(const DosHeldFile& held) {
  struct stat st;
  return stat(held.File.HostPath.c_str(), &st) == 0 && st.st_dev == held.Device &&
         st.st_ino == held.Inode;
}

int Open(DosHeldFile& held, const std::string& path, DosAccess access) {
  held.Path = path;
  held.Access = access;
  if (int error = DosOpen(path, access, held.File)) return error;
  struct stat st;
  held.Kept = SpelledAsGiven(path, held.File.HostPath) && fstat(held.File.Fd, &st) == 0;
  if (held.Kept) {
    held.Device = st.st_dev;
    held.Inode = st.st_ino;
  }
  return DosOk;
}

}  // namespace

int DosReadHeld(DosHeldFile& held, const std::string& path, DosAccess access, int32_t offset,
                void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (held.File.Fd >= 0 && (held.Path != path || held.Access != access || !StillNamed(held)))
    DosReleaseHeld(held);
  if (held.File.Fd < 0)
    if (int error = Open(held, path, access)) return error;
  char* bytes = static_cast<char*>(buffer);
  int hostErrno = 0;
  while (done < count) {
    ssize_t n = pread(held.File.Fd, bytes + done, count - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) hostErrno = errno;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  std::string host = held.File.HostPath;
  if (!held.Kept) DosReleaseHeld(held);
  return hostErrno ? NoteDosError(DosErrorFromErrno(hostErrno), host, hostErrno)
                   : NoteDosError(DosOk);
}

void DosReleaseHeld(DosHeldFile& held) {
  if (held.File.Fd >= 0) (void)DosClose(held.File);
  held.Kept = false;
}
