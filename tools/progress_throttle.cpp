/*
 * Cuts the bytes into pieces at CR, LF or a size limit, with all state between calls kept in the
 * caller's struct.
 */
#include "progress_throttle.h"

#include <algorithm>

namespace {

// Text without line ends passes in pieces of this size.
constexpr size_t PartialLimit = 4096;

bool TurnCome(const ProgressThrottle& t, int64_t now) { return now - t.ShownAt >= ProgressEveryMs; }

}  // namespace

std::string ThrottleProgress(ProgressThrottle& t, std::string_view bytes, int64_t nowMs) {
  std::string out;
  for (char c : bytes) {
    t.Partial += c;
    bool status = c == '\r';
    if (!status && c != '\n' && t.Partial.size() < PartialLimit) continue;
    if (status) {
      // Text ending in CR LF waits here only until its LF, which releases both at once.
      t.Held = t.Partial;
    } else {
      out += t.Held;  // a line comes after the status it followed
      out += t.Partial;
      t.Held.clear();
    }
    t.Partial.clear();
  }
  if (!t.Held.empty() && TurnCome(t, nowMs)) {
    out += t.Held;
    t.Held.clear();
    t.ShownAt = nowMs;
  }
  return out;
}

int64_t ProgressDueIn(const ProgressThrottle& t, int64_t nowMs) {
  if (t.Held.empty()) return -1;
  // Shown at 1000 and asked at 1100, this gives 150; an overdue turn gives 0, so it cannot be
  // mistaken for the -1 above.
  return std::max<int64_t>(t.ShownAt + ProgressEveryMs - nowMs, 0);
}

std::string FlushProgress(ProgressThrottle& t) {
  std::string out = t.Held + t.Partial;
  t.Held.clear();
  t.Partial.clear();
  return out;
}
