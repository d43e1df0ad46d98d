#pragma once
#include <cstdint>
#include <string>

struct CallTime {
  int16_t Hour, Minute, Second, Hundredths;
};

// The state of the current call, filled at start and read by every module.
struct CallerInfoRecord {
  std::string UserName;
  std::string FirstName;
  std::string ProgramTitle;
  std::string City;
  std::string PhoneNumber;
  bool AnsiEnabled = true;
  int16_t SecurityLevel = 0;
  int32_t BaudRate = 0;  // 0: a local call
  int16_t TimeLeft = 60;
  int32_t LockedBaud = 0;
  std::string DropFilePath;
  std::string Alias;
  bool ErrorCorrected = false;
  int16_t NodeNumber = 1;
  int16_t IrqNumber = 0;
  int16_t ComPort = 0;
  CallTime StartTime{};
  // The same moment on the monotonic clock, which the minutes online are counted from:
  // the time of day may jump while a caller is on.
  int64_t StartSecond = 0;
};

extern CallerInfoRecord CallerInfo;

// Nobody on the line yet: the record before the drop file is read.
void ResetCallerInfo();
