#pragma once
#include <cstdint>
#include <string>

// The local screen's ANSI emulator: every character the door writes locally passes
// through AnsiPutChar and is drawn in the console's text window.

// Where the emulator stands in an escape sequence.
enum class AnsiMode : uint8_t {
  Idle,          // no sequence open
  AfterEsc,      // ESC received
  AfterBracket,  // ESC [ received
  Parameters,    // digits and semicolons after ESC [
};

struct EmulatorState {
  uint8_t CurrentAttr = 7;  // the local screen's current text attribute
  AnsiMode Mode = AnsiMode::Idle;
  std::string AnsiPending;  // the escape sequence received so far, at most MaxText
  // ESC [ u before any ESC [ s goes home: a terminal that has saved nothing restores its
  // power-on cursor, and (1, 1) is a position the window always accepts.
  uint8_t SavedRow = 1, SavedCol = 1;
};
extern EmulatorState Emulator;

// Idle, in light grey on black, nothing saved: the emulator as the program starts.
void ResetEmulator();

void AnsiPutChar(uint8_t c);
bool IsDigitChar(uint8_t c);
// Removes the leading decimal digits from text and returns their value, wrapping at 16 bits.
uint16_t TakeNumber(std::string& text);
