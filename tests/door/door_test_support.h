#pragma once
// Shared by the door's unit tests: a fake clock at a chosen time of day, and a way to see
// what a program end left on the local screen from inside a death test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "door/caller_info.h"
#include "door/door_start.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "support/captured_line.h"
#include "support/door_state.h"
#include "support/local_screen.h"
#include "support/temp_dir.h"

// 2024-01-01 at the given time of day, in the fake clock's local microseconds.
inline int64_t LocalMicros(int hour, int minute, int second) {
  constexpr int64_t Days = 19723;
  return (Days * 86400 + hour * 3600 + minute * 60 + second) * int64_t{1000000};
}

inline void StartCallAt(int hour, int minute, int second) {
  UseFakeClock(LocalMicros(hour, minute, second));
  DosTime now = GetTime();
  CallerInfo.StartTime = {now.Hour, now.Minute, now.Second, now.Hundredths};
  CallerInfo.StartSecond = MonotonicSeconds();
}

// Every non-blank screen row, trailing blanks cut, one per line; the square bullet 254
// shown as '*' so that expectations can be written in plain ASCII.
inline std::string ScreenDump() {
  std::string dump;
  for (int y = 1; y <= 25; ++y) {
    std::string row = Row(y);
    if (row.empty()) continue;
    for (char& c : row)
      if (static_cast<uint8_t>(c) == 254) c = '*';
    dump += row + "\n";
  }
  return dump;
}

inline std::string ClockText() {
  DosTime t = GetTime();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  return text;
}

// What the death-test child reports on its way out: the time of the end and the screen.
inline void ReportEnd() {
  std::fprintf(stderr, "ended at %s\n%s", ClockText().c_str(), ScreenDump().c_str());
}

// The exit handler of the door, then the report.
inline void DoorExitThenReport() {
  DoorExitHandler();
  ReportEnd();
}

// A literal text as a POSIX extended regular expression.
inline std::string Literal(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// A remote call with colour, its line captured, in a directory of its own.
class ColourCallTest : public testing::Test {
 protected:
  TempDir Dir;

  void SetUp() override {
    ResetDoorState();
    CallerInfo.AnsiEnabled = true;
    CallerInfo.BaudRate = 2400;
    StartCapture();
  }
};
