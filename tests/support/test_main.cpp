// The unit tests run with the layers connected as a call connects them at its start.
#include <gtest/gtest.h>

#include "door/door_start.h"
#include "main/program.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ConnectTerm();
  ConnectBusyNotice();
  return RUN_ALL_TESTS();
}
