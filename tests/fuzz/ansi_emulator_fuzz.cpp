// Any bytes at all into the emulator: the cursor stays inside the door's window, the
// pending sequence stays bounded and agrees with the mode, and nothing is drawn on the
// status rows below it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "term/ansi_emulator.h"

namespace {

constexpr int WindowRows = 23;
constexpr uint8_t Sentinel = 0xB1;

void Check(bool ok) {
  if (!ok) std::abort();
}

// ESC alone after ESC, ESC [ after the bracket, more once parameters come.
bool ModeMatchesPending() {
  const std::string& pending = Emulator.AnsiPending;
  switch (Emulator.Mode) {
    case AnsiMode::Idle: return pending.empty();
    case AnsiMode::AfterEsc: return pending == "\x1b";
    case AnsiMode::AfterBracket: return pending == "\x1b[";
    case AnsiMode::Parameters: return pending.size() >= 3 && pending.starts_with("\x1b[");
  }
  return false;
}

void ResetScreen() {
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ClearWindow(7);
  ScreenCell* status = VideoMemory() + WindowRows * ScreenCols;
  for (int i = 0; i < 2 * ScreenCols; ++i) status[i] = {Sentinel, Sentinel};
  SetTextWindow(1, 1, ScreenCols, WindowRows);
  ResetEmulator();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetScreen();  // each input on its own, so that a crash reproduces from its file
  for (size_t i = 0; i < size; ++i) {
    AnsiPutChar(data[i]);
    Check(WhereX() >= 1 && WhereX() <= ScreenCols);
    Check(WhereY() >= 1 && WhereY() <= WindowRows);
    Check(Emulator.AnsiPending.size() <= 255);
    Check(ModeMatchesPending());
  }
  const ScreenCell* status = VideoMemory() + WindowRows * ScreenCols;
  for (int i = 0; i < 2 * ScreenCols; ++i)
    Check(status[i].Ch == Sentinel && status[i].Attr == Sentinel);
  return 0;
}
