#pragma once
#include <string>

// DOS error numbers, as the door and its exit codes see them.
enum DosError : int {
  DosOk = 0,
  ErrInvalidFunction = 1,
  ErrFileNotFound = 2,
  ErrPathNotFound = 3,
  ErrTooManyOpenFiles = 4,
  ErrAccessDenied = 5,
  ErrInvalidHandle = 6,
  ErrNotEnoughMemory = 8,
  ErrInvalidDrive = 15,
  ErrCurrentDirectory = 16,
  ErrNotSameDevice = 17,
  ErrNoMoreFiles = 18,
  ErrWriteProtect = 19,
  ErrDriveNotReady = 21,
  ErrSharingViolation = 32,
  ErrFileExists = 80,
  ErrDiskReadError = 100,   // read past end of file
  ErrDiskWriteError = 101,  // write failed (disk full)
  ErrFileNotAssigned = 102,
  ErrFileNotOpen = 103,
  ErrFileNotOpenForInput = 104,
  ErrFileNotOpenForOutput = 105,
};

// Maps a host errno value to the DOS error number a DOS program would have met.
int DosErrorFromErrno(int hostErrno);

// What the last DOS file call met, as DOS keeps it for its "get extended error": the
// DOS error (0 after a call that succeeded) and the host path and host error behind it.
struct DosExtendedErrorInfo {
  int Error = DosOk;
  std::string Path;   // the host path; the DOS path when it did not resolve
  int HostErrno = 0;  // 0 for a refusal of DOS's own rules (past the end of a file)
};
const DosExtendedErrorInfo& DosExtendedError();
// The last call that failed, kept past the calls that succeed after it (the close or
// the unlock that follows a failure), for the report of the error it led to.
const DosExtendedErrorInfo& DosLastFailure();

// Notes the outcome of a file call and returns its error.
int NoteDosError(int error, const std::string& path = "", int hostErrno = 0);

// "/door/data/Stats.Dat: Permission denied" for a failure; empty after a success.
std::string DescribeDosError(const DosExtendedErrorInfo& info);
