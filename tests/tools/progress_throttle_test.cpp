// The protocol program's status lines, thinned out for the sysop's screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress_throttle.h"

namespace {

struct Write {
  int64_t AtMs;
  std::string Bytes;  // empty: the relay's wait ended by the clock
  std::string Shown;
};

TEST(ProgressThrottle, StatusLinesPassAFewTimesASecondLinesAtOnceInOrder) {
  // As lrzsz writes them: each status line starts with the CR that ends the one before.
  const std::vector<Write> writes = {
      {0, "Sending: a.zip\n", "Sending: a.zip\n"},
      {1, "\rBytes Sent:   1024", "\r"},
      {2, "\rBytes Sent:   2048", ""},  // held back
      {3, "\rBytes Sent:   3072", ""},  // held back in place of the one before it
      {300, "", "Bytes Sent:   2048\r"},  // its turn came
      {310, "\rBytes Sent:   4096", ""},
      {320, "\r\nTransfer complete\n", "Bytes Sent:   4096\r\nTransfer complete\n"},
  };
  ProgressThrottle throttle;
  for (const Write& w : writes) {
    SCOPED_TRACE(w.AtMs);
    EXPECT_EQ(ThrottleProgress(throttle, w.Bytes, w.AtMs), w.Shown);
  }
  EXPECT_EQ(FlushProgress(throttle), "");
}

TEST(ProgressThrottle, TheNewestStatusLineIsShownAtItsTurnAndLeftOversComeAtTheEnd) {
  ProgressThrottle throttle;
  EXPECT_EQ(ProgressDueIn(throttle, 0), -1);
  EXPECT_EQ(ThrottleProgress(throttle, "1\r2\r3", 10), "2\r") << "the newest complete one";
  EXPECT_EQ(ProgressDueIn(throttle, 60), -1);
  EXPECT_EQ(ThrottleProgress(throttle, "\r4\r", 100), "") << "held for its turn";
  EXPECT_EQ(ProgressDueIn(throttle, 110), ProgressEveryMs - 100);
  EXPECT_EQ(ProgressDueIn(throttle, 400), 0);
  EXPECT_EQ(ThrottleProgress(throttle, "", 400), "4\r");
  EXPECT_EQ(ThrottleProgress(throttle, "5\r6", 410), "");
  EXPECT_EQ(FlushProgress(throttle), "5\r6");
  EXPECT_EQ(ProgressDueIn(throttle, 650), -1);
  std::string endless(10000, 'x');  // no line end at all: it still passes, in pieces
  EXPECT_EQ(ThrottleProgress(throttle, endless, 700).size() + FlushProgress(throttle).size(),
            endless.size());
}

}  // namespace
