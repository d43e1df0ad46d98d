#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A protocol program's standard error, thinned out for the sysop's screen. lrzsz
// rewrites one status line (ended by CR) for every block it sends: more than a megabyte
// of it for 20 MB on a fast line, all of it drawn by the door. Lines ended by LF pass at
// once, after the newest status line held back; the newest status line passes when
// ProgressEveryMs have gone by since the last one shown, else it is held back for its
// turn (a newer one takes its place).
constexpr int64_t ProgressEveryMs = 250;

struct ProgressThrottle {
  std::string Partial;  // bytes of a line not ended yet
  std::string Held;     // the newest status line not shown yet
  int64_t ShownAt = -ProgressEveryMs;
};

// What to pass on at nowMs (milliseconds on a clock that only moves forward) of bytes
// the program wrote; with none, the held status line once its turn has come.
std::string ThrottleProgress(ProgressThrottle& throttle, std::string_view bytes, int64_t nowMs);
// Milliseconds until the held status line's turn; -1 when none is held.
int64_t ProgressDueIn(const ProgressThrottle& throttle, int64_t nowMs);
// What is left when the program has ended: the held status line and an unended one.
std::string FlushProgress(ProgressThrottle& throttle);
