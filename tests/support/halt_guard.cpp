/*
 * Turns a halt of the door into a failed run: the exit handler prints rows 1 to 23 to stderr and
 * ends the process with status 1.
 */
#include "support/halt_guard.h"

#include <cstdio>
#include <cstdlib>

#include "platform/halt.h"
#include "support/local_screen.h"

namespace {

void FailOnHalt() {
  std::fprintf(stderr, "The door halted during the test. Local screen:\n");
  for (int y = 1; y <= 23; ++y) std::fprintf(stderr, "|%s|\n", ScreenRowText(y).c_str());
  std::fflush(stderr);
  // _Exit runs no exit handlers or destructors, so nothing can replace the status 1.
  std::_Exit(1);
}

}  // namespace

void HaltFailsTest::SetUp() { SetExitHandler(FailOnHalt); }
