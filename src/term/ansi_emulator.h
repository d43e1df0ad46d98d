#pragma once
#include <cstdint>
#include <string>

// The local screen's ANSI emulator: every character the door writes locally passes
// through AnsiPutChar and is drawn in the console's text window.

extern uint8_t CurrentAttr;       // the local screen's current text attribute
extern std::string AnsiPending;   // the escape sequence received so far
extern uint8_t SavedRow, SavedCol;

void AnsiPutChar(uint8_t c);
bool IsDigitChar(uint8_t c);
// Removes the leading decimal digits from text and returns their value, wrapping at 16 bits.
uint16_t TakeNumber(std::string& text);
