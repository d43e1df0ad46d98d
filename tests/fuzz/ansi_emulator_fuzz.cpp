// Any bytes at all into the emulator: the cursor stays inside the door's window, the
// pending sequence stays bounded, and nothing is drawn on the status rows below it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/console/console.h"
#include "term/ansi_emulator.h"

namespace {

constexpr int WindowRows = 23;
constexpr uint8_t Sentinel = 0xB1;

void Check(bool ok) {
  if (!ok) std::abort();
}

void ResetScreen() {
  SetTextWindow(1, 1, ScreenCols, ScreenRows);
  ClearWindow(7);
  ScreenCell* status = VideoMemory() + WindowRows * ScreenCols;
  for (int i = 0; i < 2 * ScreenCols; ++i) status[i] = {Sentinel, Sentinel};
  SetTextWindow(1, 1, ScreenCols, WindowRows);
  CurrentAttr = 7;
  AnsiPending.clear();
  SavedRow = 1;
  SavedCol = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetScreen();  // each input on its own, so that a crash reproduces from its file
  for (size_t i = 0; i < size; ++i) {
    AnsiPutChar(data[i]);
    Check(WhereX() >= 1 && WhereX() <= ScreenCols);
    Check(WhereY() >= 1 && WhereY() <= WindowRows);
    Check(AnsiPending.size() <= 255);
  }
  const ScreenCell* status = VideoMemory() + WindowRows * ScreenCols;
  for (int i = 0; i < 2 * ScreenCols; ++i)
    Check(status[i].Ch == Sentinel && status[i].Attr == Sentinel);
  return 0;
}
