#pragma once
#include <cstdint>
#include <string>

// The headless console's video memory, read back by tests.

// Puts the local screen as the door has it during a call: the window on rows 1-23,
// cleared in light grey on black, the emulator idle with CurrentAttr 7.
void ResetLocalScreen();
// The 80 characters of screen row y (1-25).
std::string ScreenRowText(int y);
// Screen row y as text, its trailing blanks cut.
std::string Row(int y);
// The attribute of the cell at screen column x, row y.
uint8_t ScreenAttrAt(int x, int y);
