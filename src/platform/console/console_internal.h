#pragma once
// Between the console's screen model, the choice of its terminal and its renderer.
#include <string>

// Shows video memory on the terminal at path from now on; headless when it cannot.
void StartRenderer(const std::string& path);

// Rows y1..y2 (screen coordinates) differ from what the terminal shows.
void MarkRowsChanged(int y1, int y2);
void MarkCursorChanged();
// The cursor in screen coordinates, and whether its shape shows it.
void ScreenCursor(int& x, int& y, bool& visible);
