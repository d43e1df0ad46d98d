/*
 * Reads a file's identity and write time from the host, by DOS path or resolved host path, and
 * works out its age from that time.
 */
#include "platform/dos/dos_stamp.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"

namespace {

int64_t Nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

}  // namespace

int DosGetStamp(const std::string& path, DosFileStamp& stamp) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return NoteDosError(err, path, ENOENT);
  return HostGetStamp(host, stamp);
}

int HostGetStamp(const std::string& hostPath, DosFileStamp& stamp) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0) {
    // Kept before further calls can change errno.
    int hostErrno = errno;
    return NoteDosError(DosErrorFromErrno(hostErrno), hostPath, hostErrno);
  }
  stamp = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
           Nanoseconds(st.st_mtim)};
  return NoteDosError(DosOk);
}

int64_t DosStampAgeMs(const DosFileStamp& stamp) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Division drops the fraction towards zero: 2,500,000 ns gives 2, and a file less than a
  // millisecond ahead gives 0.
  return (Nanoseconds(now) - stamp.WrittenNs) / 1000000;
}
