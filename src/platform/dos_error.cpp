#include "platform/dos_error.h"

#include <cerrno>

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

}  // namespace

int DosErrorFromErrno(int hostErrno) {
  if (hostErrno == 0) return DosOk;
  for (const ErrnoMapping& m : ErrnoTable) {
    if (m.HostErrno == hostErrno) return m.Dos;
  }
  return ErrAccessDenied;
}
