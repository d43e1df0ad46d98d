#include "platform/dos/dos_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct ErrnoMapping {
  int HostErrno;
  int Dos;
};

// What DOS answered for the same situation. DOS reports most refusals as "access
// denied", so that is also the answer for anything the table does not know.
constexpr ErrnoMapping ErrnoTable[] = {
    {ENOENT, ErrFileNotFound},
    {ENOTDIR, ErrPathNotFound},
    {ENAMETOOLONG, ErrPathNotFound},
    {ELOOP, ErrPathNotFound},
    {EMFILE, ErrTooManyOpenFiles},
    {ENFILE, ErrTooManyOpenFiles},
    {EACCES, ErrAccessDenied},
    {EPERM, ErrAccessDenied},
    {EROFS, ErrAccessDenied},
    {EISDIR, ErrAccessDenied},
    {ENOTEMPTY, ErrAccessDenied},
    {EBUSY, ErrAccessDenied},
    {EMLINK, ErrAccessDenied},
    {ETXTBSY, ErrSharingViolation},
    {EBADF, ErrInvalidHandle},
    {ENOMEM, ErrNotEnoughMemory},
    {EINVAL, ErrInvalidFunction},
    {ESPIPE, ErrInvalidFunction},
    {ENODEV, ErrDriveNotReady},
    {ENXIO, ErrDriveNotReady},
    {EXDEV, ErrNotSameDevice},
    {EEXIST, ErrFileExists},
    {EIO, ErrDiskReadError},
    {ENOSPC, ErrDiskWriteError},
    {EDQUOT, ErrDiskWriteError},
    {EFBIG, ErrDiskWriteError},
};

DosExtendedErrorInfo Last;
DosExtendedErrorInfo LastFailure;

// A relative host path is named from the current directory, for a report read after
// the door has moved on; a DOS path that did not resolve stays as it was given.
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find_first_of("\\:") != std::string::npos)
    return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  std::string relative = path.rfind("./", 0) == 0 ? path.substr(2) : path;
  return std::string(cwd) + (relative.empty() ? "" : "/" + relative);
}

// A refusal of DOS's own rules, where the host had no objection.
std::string DosOwnRefusal(int error) {
  switch (error) {
    case ErrAccessDenied: return "access denied";
    case ErrDiskReadError: return "read past the end of the file";
    default: return "DOS error " + std::to_string(error);
  }
}

}  // namespace

int DosErrorFromErrno(int hostErrno) {
  if (hostErrno == 0) return DosOk;
  for (const ErrnoMapping& m : ErrnoTable) {
    if (m.HostErrno == hostErrno) return m.Dos;
  }
  return ErrAccessDenied;
}

const DosExtendedErrorInfo& DosExtendedError() { return Last; }

const DosExtendedErrorInfo& DosLastFailure() { return LastFailure; }

int NoteDosError(int error, const std::string& path, int hostErrno) {
  Last.Error = error;
  Last.Path = error ? Absolute(path) : "";
  Last.HostErrno = error ? hostErrno : 0;
  if (error) LastFailure = Last;
  return error;
}

std::string DescribeDosError(const DosExtendedErrorInfo& info) {
  if (info.Error == DosOk) return "";
  std::string why = info.HostErrno ? std::strerror(info.HostErrno) : DosOwnRefusal(info.Error);
  return info.Path.empty() ? why : info.Path + ": " + why;
}
