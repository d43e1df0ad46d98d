#pragma once
#include <gtest/gtest.h>

// A test in which the door must not end. A key wait that runs out of keys ends in the
// watchdog's halt, which would end the test program with exit code 0, and pass; here it
// fails, showing the local screen as the door left it.
class HaltFailsTest : public testing::Test {
 protected:
  void SetUp() override;
};
