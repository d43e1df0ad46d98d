#pragma once
#include <cstdint>

// The sysop's two status rows (24 and 25 of the local screen) and the sysop's keys.

constexpr uint16_t CursorShapeNotRead = 0xFFFF;

struct StatusRowsState {
  bool HelpLineShown = false;  // the key summary in place of the call data
  // The console's own shape, read when the cursor is first hidden.
  uint16_t SavedCursorShape = CursorShapeNotRead;
};
extern StatusRowsState StatusRows;

// The call data shown, the cursor shape not yet read.
void ResetStatusRows();

// Reads one waiting local key: an ordinary key comes back unchanged; an extended key
// (F6, F7, F9, F10, Home, Alt+D) is acted on and 0 comes back.
char LocalKey();
// Where the door reads no keys for as long as a caller likes (a caller holding XOFF),
// the sysop's F9 still ends it; other keys wait for the next key wait.
void WatchQuitKey();

void DrawStatusLine(bool clear);
void RedrawStatusLine();
void HideCursor();
void ShowCursor();
