#pragma once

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
