#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file_internal.h"
#include "platform/dos/dos_path.h"

namespace {

constexpr int OpenFlags = O_CLOEXEC | O_NOCTTY;

// The host call about path has just failed: its DOS error, noted.
int HostFailure(const std::string& path) {
  int hostErrno = errno;
  return NoteDosError(DosErrorFromErrno(hostErrno), path, hostErrno);
}

int Succeeded() { return NoteDosError(DosOk); }

// DOS has one read-only bit where the host has nine: a file its owner may not write is
// read-only, and the door must meet that refusal even when it runs as root.
bool ReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// Whether the permission bits that apply to this process let it read: the owner's, the
// group's or everyone's, the first class the process is in.
bool ModeLetsRead(const struct stat& st) {
  static const uid_t user = geteuid();
  static const std::vector<gid_t> groups = [] {
    std::vector<gid_t> all(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    int got = getgroups(static_cast<int>(all.size()), all.data());
    all.resize(static_cast<size_t>(std::max(got, 0)));
    all.push_back(getegid());
    return all;
  }();
  if (st.st_uid == user) return st.st_mode & S_IRUSR;
  if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
    return st.st_mode & S_IRGRP;
  return st.st_mode & S_IROTH;
}

int32_t Clamp32(off_t value) { return value > INT32_MAX ? INT32_MAX : int32_t(value); }

// A handle opened the wrong way round: DOS calls that access denied, not a bad handle.
int TransferError(const DosFile& file, bool writing) {
  int hostErrno = errno;
  int error = DosErrorFromErrno(hostErrno);
  if (hostErrno == EBADF) error = ErrAccessDenied;
  if (writing && (hostErrno == ENOSPC || hostErrno == EDQUOT || hostErrno == EFBIG ||
                  hostErrno == EIO))
    error = ErrDiskWriteError;
  return NoteDosError(error, file.HostPath, hostErrno);
}

int BadHandle() { return NoteDosError(ErrInvalidHandle); }

// The kernel cannot copy between these two files itself (another file system, a kind of
// file it does not copy): the bytes go through memory instead.
bool KernelCopyRefused(int hostErrno) {
  return hostErrno == EXDEV || hostErrno == EINVAL || hostErrno == ENOSYS ||
         hostErrno == EOPNOTSUPP;
}

// What DOS refuses to hand out as a file: a directory or a pipe at all, a read-only file
// for writing (noted with the host error an ordinary user would have met).
int OpenRefusal(int fd, bool writing, const std::string& host) {
  struct stat st;
  if (fstat(fd, &st) != 0) return HostFailure(host);
  if (S_ISDIR(st.st_mode)) return NoteDosError(ErrAccessDenied, host, EISDIR);
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return NoteDosError(ErrAccessDenied, host);
  if (writing && S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode))
    return NoteDosError(ErrAccessDenied, host, EACCES);
  return DosOk;
}

int Own(int fd, const std::string& host, DosFile& file) {
  file.Fd = fd;
  file.HostPath = host;
  return Succeeded();
}

int Adopt(int fd, bool writing, const std::string& host, DosFile& file) {
  if (int err = OpenRefusal(fd, writing, host)) {
    close(fd);
    return err;
  }
  return Own(fd, host, file);
}

int Resolve(const std::string& path, std::string& host) {
  int err = ResolveDosPath(path, host);
  return err ? NoteDosError(err, path, ENOENT) : DosOk;
}

// The entry itself, followed through a symbolic link when the link leads somewhere.
bool StatEntry(const std::string& hostPath, struct stat& st) {
  return stat(hostPath.c_str(), &st) == 0 || lstat(hostPath.c_str(), &st) == 0;
}

}  // namespace

int DosOpen(const std::string& path, DosAccess access, DosFile& file) {
  static constexpr int Modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (access < AccessRead || access > AccessReadWrite)
    return NoteDosError(ErrInvalidFunction, path);
  std::string host;
  if (int err = Resolve(path, host)) return err;
  // Without O_NONBLOCK, opening a named pipe would wait for its other end for ever.
  int fd = open(host.c_str(), Modes[access] | OpenFlags | O_NONBLOCK);
  if (fd < 0) return HostFailure(host);
  if (int err = Adopt(fd, access != AccessRead, host, file)) return err;
  fcntl(file.Fd, F_SETFL, fcntl(file.Fd, F_GETFL) & ~O_NONBLOCK);
  return DosOk;
}

int DosCreate(const std::string& path, DosFile& file) {
  std::string host;
  if (int err = Resolve(path, host)) return err;
  int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | OpenFlags, 0666);
  if (fd >= 0) return Own(fd, host, file);
  if (errno != EEXIST) return HostFailure(host);
  // Truncate only after the checks, so a read-only file keeps its contents.
  fd = open(host.c_str(), O_RDWR | OpenFlags);
  if (fd < 0) return HostFailure(host);
  if (int err = Adopt(fd, true, host, file)) return err;
  if (ftruncate(file.Fd, 0) != 0 && errno != EINVAL) {
    int err = HostFailure(host);
    close(file.Fd);
    file.Fd = -1;
    return err;
  }
  return DosOk;
}

int DosCreateNew(const std::string& path, DosFile& file) {
  std::string host;
  if (int err = Resolve(path, host)) return err;
  return HostCreateNew(host, file);
}

int HostCreateNew(const std::string& hostPath, DosFile& file) {
  int fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | OpenFlags, 0666);
  if (fd < 0) return HostFailure(hostPath);
  return Own(fd, hostPath, file);
}

void HostPrepareFile(const std::string& hostDir, const void* bytes, uint32_t count,
                     DosPreparedFile& file) {
  HostDiscardPrepared(file);
  int fd = open(hostDir.c_str(), O_TMPFILE | O_RDWR | OpenFlags, 0666);
  if (fd < 0) return;
  if (write(fd, bytes, count) != static_cast<ssize_t>(count)) {
    close(fd);
    return;
  }
  file.Fd = fd;
}

int HostNamePrepared(DosPreparedFile& file, const std::string& hostPath) {
  if (file.Fd < 0) return BadHandle();
  // Its time is that of the taking, not of the wait before it: a door that starts meanwhile
  // would otherwise find a flag five seconds old the moment it stands.
  if (futimens(file.Fd, nullptr) != 0) return HostFailure(hostPath);
  std::string self = "/proc/self/fd/" + std::to_string(file.Fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hostPath.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return errno == EEXIST ? NoteDosError(ErrFileExists, hostPath, EEXIST) : HostFailure(hostPath);
  HostDiscardPrepared(file);
  return Succeeded();
}

void HostDiscardPrepared(DosPreparedFile& file) {
  if (file.Fd >= 0) close(file.Fd);
  file.Fd = -1;
}

int DosRead(DosFile& file, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (file.Fd < 0) return BadHandle();
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(file.Fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return TransferError(file, false);
    if (n == 0) break;
    done += uint32_t(n);
  }
  return Succeeded();
}

int DosWrite(DosFile& file, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (file.Fd < 0) return BadHandle();
  const char* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(file.Fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return TransferError(file, true);
    if (n == 0) return NoteDosError(ErrDiskWriteError, file.HostPath, ENOSPC);
    done += uint32_t(n);
  }
  return Succeeded();
}

namespace {

int CopyThroughMemory(DosFile& from, DosFile& to, uint32_t count, uint32_t& done) {
  char buffer[4096];
  while (done < count) {
    uint32_t got = 0, stored = 0;
    int error = DosRead(from, buffer, std::min<uint32_t>(sizeof buffer, count - done), got);
    if (error != DosOk || got == 0) return error;
    error = DosWrite(to, buffer, got, stored);
    done += stored;
    if (error != DosOk) return error;
  }
  return Succeeded();
}

}  // namespace

int DosCopy(DosFile& from, DosFile& to, uint32_t count, uint32_t& done) {
  done = 0;
  if (from.Fd < 0 || to.Fd < 0) return BadHandle();
  while (done < count) {
    ssize_t n = copy_file_range(from.Fd, nullptr, to.Fd, nullptr, count - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && KernelCopyRefused(errno)) return CopyThroughMemory(from, to, count, done);
    if (n < 0) return TransferError(to, true);
    if (n == 0) break;  // the end of the source
    done += uint32_t(n);
  }
  return Succeeded();
}

int DosSeek(DosFile& file, int32_t position) {
  if (file.Fd < 0) return BadHandle();
  if (lseek(file.Fd, position, SEEK_SET) < 0) return HostFailure(file.HostPath);
  return Succeeded();
}

int DosSeekEnd(DosFile& file, int32_t& position) {
  if (file.Fd < 0) return BadHandle();
  off_t end = lseek(file.Fd, 0, SEEK_END);
  if (end < 0) return HostFailure(file.HostPath);
  position = Clamp32(end);
  return Succeeded();
}

int DosFileSize(DosFile& file, int32_t& size) {
  if (file.Fd < 0) return BadHandle();
  struct stat st;
  if (fstat(file.Fd, &st) != 0) return HostFailure(file.HostPath);
  size = Clamp32(st.st_size);
  return Succeeded();
}

int DosTruncate(DosFile& file) {
  if (file.Fd < 0) return BadHandle();
  off_t here = lseek(file.Fd, 0, SEEK_CUR);
  if (here < 0) return TransferError(file, true);
  // A file that already ends here, as a record file written over whole does, is left
  // alone: the host's cut to the same length costs more than the write before it.
  struct stat st;
  if (fstat(file.Fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == here) return Succeeded();
  if (ftruncate(file.Fd, here) != 0) return TransferError(file, true);
  return Succeeded();
}

int DosClose(DosFile& file) {
  if (file.Fd < 0) return BadHandle();
  int fd = file.Fd;
  file.Fd = -1;
  // Linux releases the descriptor even when close reports an error, EINTR included.
  if (close(fd) != 0 && errno != EINTR) return TransferError(file, true);
  return Succeeded();
}

int HostReadableSize(const std::string& hostPath, int32_t& size) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return HostFailure(hostPath);
  return ReadableSizeOf(hostPath, st, size);
}

int ReadableSizeOf(const std::string& hostPath, const struct stat& st, int32_t& size) {
  if (S_ISDIR(st.st_mode)) return NoteDosError(ErrAccessDenied, hostPath, EISDIR);
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return NoteDosError(ErrAccessDenied, hostPath);
  // The bits only say no for certain to a process without the right to override them.
  if (!ModeLetsRead(st) && faccessat(AT_FDCWD, hostPath.c_str(), R_OK, AT_EACCESS) != 0)
    return HostFailure(hostPath);
  size = Clamp32(st.st_size);
  return Succeeded();
}

int HostEntryAttributes(const std::string& hostPath, uint8_t& attributes, int32_t& size) {
  struct stat st;
  if (!StatEntry(hostPath, st)) return DosErrorFromErrno(errno);
  // Names beginning with "." are not hidden: DOS has no such rule, and the door's own
  // directory walk skips them by name.
  attributes = S_ISDIR(st.st_mode) ? AttrDirectory : AttrArchive;
  if (ReadOnlyMode(st.st_mode)) attributes |= AttrReadOnly;
  size = S_ISDIR(st.st_mode) ? 0 : Clamp32(st.st_size);
  return DosOk;
}

int DosReadableSize(const std::string& path, int32_t& size) {
  std::string host;
  if (int err = Resolve(path, host)) return err;
  return HostReadableSize(host, size);
}

int DosErase(const std::string& path) {
  std::string host;
  if (int err = Resolve(path, host)) return err;
  return HostErase(host);
}

int HostErase(const std::string& hostPath) {
  uint8_t attributes;
  int32_t size;
  if (HostEntryAttributes(hostPath, attributes, size) != DosOk) return HostFailure(hostPath);
  if (attributes & AttrDirectory) return NoteDosError(ErrAccessDenied, hostPath, EISDIR);
  if (attributes & AttrReadOnly) return NoteDosError(ErrAccessDenied, hostPath, EACCES);
  if (unlink(hostPath.c_str()) != 0) return HostFailure(hostPath);
  return Succeeded();
}

int DosGetAttributes(const std::string& path, uint8_t& attributes) {
  std::string host;
  if (int err = Resolve(path, host)) return err;
  int32_t size;
  if (HostEntryAttributes(host, attributes, size) != DosOk) return HostFailure(host);
  return Succeeded();
}

int DosMakeDir(const std::string& path) {
  std::string host;
  if (int err = Resolve(path, host)) return err;
  if (mkdir(host.c_str(), 0777) == 0) return Succeeded();
  if (errno == EEXIST) return NoteDosError(ErrAccessDenied, host, EEXIST);
  if (errno == ENOENT) return NoteDosError(ErrPathNotFound, host, ENOENT);
  return HostFailure(host);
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
  if (int err = Resolve(path, host)) return err;
  // DOS will not pull the current directory away from under its owner; Linux would.
  if (IsCurrentDirectory(host)) return NoteDosError(ErrCurrentDirectory, host, EBUSY);
  if (rmdir(host.c_str()) == 0) return Succeeded();
  int hostErrno = errno;
  if (hostErrno == ENOENT || hostErrno == ENOTDIR)
    return NoteDosError(ErrPathNotFound, host, hostErrno);
  if (hostErrno == ENOTEMPTY || hostErrno == EEXIST)
    return NoteDosError(ErrAccessDenied, host, hostErrno);
  return HostFailure(host);
}

int DosChangeDir(const std::string& path) {
  std::string host;
  if (int err = Resolve(path, host)) return err;
  if (chdir(host.c_str()) == 0) return Succeeded();
  int hostErrno = errno;
  if (hostErrno == ENOENT || hostErrno == ENOTDIR)
    return NoteDosError(ErrPathNotFound, host, hostErrno);
  return HostFailure(host);
}
