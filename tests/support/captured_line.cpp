/*
 * Collects what the door sends to its remote output in one string shared by the whole test
 * program. StartCapture has to run first, as it installs the collecting function.
 */
#include "support/captured_line.h"

#include "term/door_output.h"

namespace {

std::string Captured;

void Capture(const std::string& text) { Captured += text; }

}  // namespace

void StartCapture() {
  Captured.clear();
  SetRemoteOutput(Capture);
}

std::string TakeCaptured() {
  std::string taken;
  taken.swap(Captured);
  return taken;
}
