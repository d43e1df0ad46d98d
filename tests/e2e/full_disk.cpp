// A disk that fills up, for a door started with this library preloaded: once the door
// has written QUARRYBOX_TEST_FULL_DISK_BYTES bytes to regular files whose path contains
// QUARRYBOX_TEST_FULL_DISK_PATH, a write (or a copy in the kernel) stores only what fits
// and the next one fails with ENOSPC, as write(2) and copy_file_range(2) do on a full
// file system. Other writes pass untouched.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);
using CopyFunction = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);

struct FullDisk {
  WriteFunction RealWrite = nullptr;
  CopyFunction RealCopy = nullptr;
  const char* PathPart = nullptr;
  size_t Left = 0;
};

FullDisk& Disk() {
  static FullDisk disk = [] {
    FullDisk d;
    d.RealWrite = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    d.RealCopy = reinterpret_cast<CopyFunction>(dlsym(RTLD_NEXT, "copy_file_range"));
    d.PathPart = std::getenv("QUARRYBOX_TEST_FULL_DISK_PATH");
    const char* bytes = std::getenv("QUARRYBOX_TEST_FULL_DISK_BYTES");
    d.Left = bytes ? std::strtoul(bytes, nullptr, 10) : 0;
    return d;
  }();
  return disk;
}

bool OnTheFullDisk(int fd, const char* pathPart) {
  struct stat st;
  if (!pathPart || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char path[4096];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return std::strstr(path, pathPart) != nullptr;
}

}  // namespace

// At most count bytes of what is left, through store; ENOSPC once nothing is.
template <typename Store>
ssize_t StoreWhatFits(size_t count, Store store) {
  FullDisk& disk = Disk();
  if (disk.Left == 0) {
    errno = ENOSPC;
    return -1;
  }
  ssize_t done = store(count < disk.Left ? count : disk.Left);
  if (done > 0) disk.Left -= size_t(done);
  return done;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  FullDisk& disk = Disk();
  if (!OnTheFullDisk(fd, disk.PathPart)) return disk.RealWrite(fd, buffer, count);
  return StoreWhatFits(count, [&](size_t n) { return disk.RealWrite(fd, buffer, n); });
}

extern "C" ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset,
                                   size_t count, unsigned flags) {
  FullDisk& disk = Disk();
  auto copy = [&](size_t n) { return disk.RealCopy(in, inOffset, out, outOffset, n, flags); };
  if (!OnTheFullDisk(out, disk.PathPart)) return copy(count);
  return StoreWhatFits(count, copy);
}
