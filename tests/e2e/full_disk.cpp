// A disk that fills up, for a door started with this library preloaded: once the door
// has written QUARRYBOX_TEST_FULL_DISK_BYTES bytes to regular files whose path contains
// QUARRYBOX_TEST_FULL_DISK_PATH, a write stores only what fits and the next one fails
// with ENOSPC, as write(2) does on a full file system. Other writes pass untouched.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

struct FullDisk {
  WriteFunction RealWrite = nullptr;
  const char* PathPart = nullptr;
  size_t Left = 0;
};

FullDisk& Disk() {
  static FullDisk disk = [] {
    FullDisk d;
    d.RealWrite = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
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

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  FullDisk& disk = Disk();
  if (!OnTheFullDisk(fd, disk.PathPart)) return disk.RealWrite(fd, buffer, count);
  if (disk.Left == 0) {
    errno = ENOSPC;
    return -1;
  }
  ssize_t done = disk.RealWrite(fd, buffer, count < disk.Left ? count : disk.Left);
  if (done > 0) disk.Left -= size_t(done);
  return done;
}
