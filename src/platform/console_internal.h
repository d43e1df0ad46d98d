#pragma once
// Between the console's screen model and its renderer.

// Rows y1..y2 (screen coordinates) differ from what the terminal shows.
void MarkRowsChanged(int y1, int y2);
void MarkCursorChanged();
// The cursor in screen coordinates, and whether its shape shows it.
void ScreenCursor(int& x, int& y, bool& visible);
