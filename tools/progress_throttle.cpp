#include "progress_throttle.h"

#include <algorithm>

namespace {

// Text without line ends passes in pieces of this size.
constexpr size_t PartialLimit = 4096;

bool TurnCome(const ProgressThrottle& t, int64_t now) { return now - t.ShownAt >= ProgressEveryMs; }

}  // namespace

std::string ThrottleProgress(ProgressThrottle& t, std::string_view bytes, int64_t nowMs) {
  std::string out;
  if (!t.Held.empty() && TurnCome(t, nowMs)) {
    out += t.Held;
    t.Held.clear();
    t.ShownAt = nowMs;
  }
  for (char c : bytes) {
    t.Partial += c;
    bool status = c == '\r';
    if (!status && c != '\n' && t.Partial.size() < PartialLimit) continue;
    if (status && !TurnCome(t, nowMs)) {
      t.Held = t.Partial;
    } else {
      if (!status) out += t.Held;  // a line comes after the status it followed
      out += t.Partial;
      t.Held.clear();
      if (status) t.ShownAt = nowMs;
    }
    t.Partial.clear();
  }
  return out;
}

int64_t ProgressDueIn(const ProgressThrottle& t, int64_t nowMs) {
  if (t.Held.empty()) return -1;
  return std::max<int64_t>(t.ShownAt + ProgressEveryMs - nowMs, 0);
}

std::string FlushProgress(ProgressThrottle& t) {
  std::string out = t.Held + t.Partial;
  t.Held.clear();
  t.Partial.clear();
  return out;
}
