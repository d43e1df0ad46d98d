#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace {

constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY;

int LastDosError() { return DosErrorFromErrno(errno); }

// DOS has one read-only bit where the host has nine: a file its owner may not write is
// read-only, and the door must meet that refusal even when it runs as root.
bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

int32_t Clamp32(off_t value) { return value > INT32_MAX ? INT32_MAX : int32_t(value); }

// A handle opened the wrong way round: DOS calls that access denied, not a bad handle.
int TransferError(int hostErrno, bool writing) {
  if (hostErrno == EBADF) return ErrAccessDenied;
  if (writing && (hostErrno == ENOSPC || hostErrno == EDQUOT || hostErrno == EFBIG ||
                  hostErrno == EIO))
    return ErrDiskWriteError;
  return DosErrorFromErrno(hostErrno);
}

// What DOS refuses to hand out as a file: a directory or a pipe at all, a read-only file
// for writing.
int OpenRefusal(int fd, bool writing) {
  struct stat st;
  if (fstat(fd, &st) != 0) return LastDosError();
  if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return ErrAccessDenied;
  if (writing && S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode)) return ErrAccessDenied;
  return DosOk;
}

int Adopt(int fd, bool writing, DosFile& file) {
  if (int err = OpenRefusal(fd, writing)) {
    close(fd);
    return err;
  }
  file.Fd = fd;
  return DosOk;
}

// The entry itself, followed through a symbolic link when the link leads somewhere.
bool StatEntry(const std::string& hostPath, struct stat& st) {
  return stat(hostPath.c_str(), &st) == 0 || lstat(hostPath.c_str(), &st) == 0;
}

}  // namespace

int DosOpen(const std::string& path, DosAccess access, DosFile& file) {
  static constexpr int Modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (access < AccessRead || access > AccessReadWrite) return ErrInvalidFunction;
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  // Without O_NONBLOCK, opening a named pipe would wait for its other end for ever.
  int fd = open(host.c_str(), Modes[access] | OpenFlags | O_NONBLOCK);
  if (fd < 0) return LastDosError();
  if (int err = Adopt(fd, access != AccessRead, file)) return err;
  fcntl(file.Fd, F_SETFL, fcntl(file.Fd, F_GETFL) & ~O_NONBLOCK);
  return DosOk;
}

int DosCreate(const std::string& path, DosFile& file) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | OpenFlags, 0666);
  if (fd >= 0) {
    file.Fd = fd;
    return DosOk;
  }
  if (errno != EEXIST) return LastDosError();
  // Truncate only after the checks, so a read-only file keeps its contents.
  fd = open(host.c_str(), O_RDWR | OpenFlags);
  if (fd < 0) return LastDosError();
  if (int err = Adopt(fd, true, file)) return err;
  if (ftruncate(file.Fd, 0) != 0 && errno != EINVAL) {
    int err = LastDosError();
    DosClose(file);
    return err;
  }
  return DosOk;
}

int DosCreateNew(const std::string& path, DosFile& file) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | OpenFlags, 0666);
  if (fd < 0) return LastDosError();
  file.Fd = fd;
  return DosOk;
}

int DosRead(DosFile& file, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (file.Fd < 0) return ErrInvalidHandle;
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(file.Fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return TransferError(errno, false);
    if (n == 0) break;
    done += uint32_t(n);
  }
  return DosOk;
}

int DosWrite(DosFile& file, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (file.Fd < 0) return ErrInvalidHandle;
  const char* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(file.Fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return TransferError(errno, true);
    if (n == 0) return ErrDiskWriteError;
    done += uint32_t(n);
  }
  return DosOk;
}

int DosSeek(DosFile& file, int32_t position) {
  if (file.Fd < 0) return ErrInvalidHandle;
  if (lseek(file.Fd, position, SEEK_SET) < 0) return LastDosError();
  return DosOk;
}

int DosSeekEnd(DosFile& file, int32_t& position) {
  if (file.Fd < 0) return ErrInvalidHandle;
  off_t end = lseek(file.Fd, 0, SEEK_END);
  if (end < 0) return LastDosError();
  position = Clamp32(end);
  return DosOk;
}

int DosFileSize(DosFile& file, int32_t& size) {
  if (file.Fd < 0) return ErrInvalidHandle;
  struct stat st;
  if (fstat(file.Fd, &st) != 0) return LastDosError();
  size = Clamp32(st.st_size);
  return DosOk;
}

int DosTruncate(DosFile& file) {
  if (file.Fd < 0) return ErrInvalidHandle;
  off_t here = lseek(file.Fd, 0, SEEK_CUR);
  if (here < 0 || ftruncate(file.Fd, here) != 0) return TransferError(errno, true);
  return DosOk;
}

int DosClose(DosFile& file) {
  if (file.Fd < 0) return ErrInvalidHandle;
  int fd = file.Fd;
  file.Fd = -1;
  // Linux releases the descriptor even when close reports an error, EINTR included.
  if (close(fd) != 0 && errno != EINTR) return TransferError(errno, true);
  return DosOk;
}

int HostEntryAttributes(const std::string& hostPath, uint8_t& attributes, int32_t& size) {
  struct stat st;
  if (!StatEntry(hostPath, st)) return LastDosError();
  // Names beginning with "." are not hidden: DOS has no such rule, and the door's own
  // directory walk skips them by name.
  attributes = S_ISDIR(st.st_mode) ? AttrDirectory : AttrArchive;
  if (ReadOnlyMode(st.st_mode)) attributes |= AttrReadOnly;
  size = S_ISDIR(st.st_mode) ? 0 : Clamp32(st.st_size);
  return DosOk;
}

int DosErase(const std::string& path) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  uint8_t attributes;
  int32_t size;
  if (int err = HostEntryAttributes(host, attributes, size)) return err;
  if (attributes & (AttrDirectory | AttrReadOnly)) return ErrAccessDenied;
  if (unlink(host.c_str()) != 0) return LastDosError();
  return DosOk;
}

int DosGetAttributes(const std::string& path, uint8_t& attributes) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  int32_t size;
  return HostEntryAttributes(host, attributes, size);
}

int DosMakeDir(const std::string& path) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  if (mkdir(host.c_str(), 0777) == 0) return DosOk;
  if (errno == EEXIST) return ErrAccessDenied;
  if (errno == ENOENT) return ErrPathNotFound;
  return LastDosError();
}

namespace {

bool IsCurrentDirectory(const std::string& hostPath) {
  struct stat dir, cwd;
  return stat(hostPath.c_str(), &dir) == 0 && stat(".", &cwd) == 0 &&
         dir.st_dev == cwd.st_dev && dir.st_ino == cwd.st_ino;
}

}  // namespace

int DosRemoveDir(const std::string& path) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  // DOS will not pull the current directory away from under its owner; Linux would.
  if (IsCurrentDirectory(host)) return ErrCurrentDirectory;
  if (rmdir(host.c_str()) == 0) return DosOk;
  if (errno == ENOENT || errno == ENOTDIR) return ErrPathNotFound;
  if (errno == ENOTEMPTY || errno == EEXIST) return ErrAccessDenied;
  return LastDosError();
}

int DosChangeDir(const std::string& path) {
  std::string host;
  if (int err = ResolveDosPath(path, host)) return err;
  if (chdir(host.c_str()) == 0) return DosOk;
  if (errno == ENOENT || errno == ENOTDIR) return ErrPathNotFound;
  return LastDosError();
}
