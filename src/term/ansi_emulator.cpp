// The local screen's ANSI emulator: one handler for each mode, the sequence collected
// in AnsiPending until its final character.
#include "term/ansi_emulator.h"

#include "platform/console/console.h"
#include "util/text_helpers.h"

namespace {

constexpr uint8_t Esc = 27;

// Reserved once so that a sequence never reallocates while it is collected or parsed.
EmulatorState FreshEmulator() {
  EmulatorState state;
  state.AnsiPending.reserve(MaxText);
  return state;
}

}  // namespace

EmulatorState Emulator = FreshEmulator();

void ResetEmulator() { Emulator = FreshEmulator(); }

namespace {

// ANSI colour k of 30+k / 40+k as a PC colour: the red and blue bits trade places.
constexpr uint8_t PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Draw(uint8_t c) { ConsoleWriteChar(c, Emulator.CurrentAttr); }

// The window ignores a target outside itself, so a move past an edge is no move at all.
void MoveBy(int columns, int rows) { GotoXY(WhereX() + columns, WhereY() + rows); }

void EraseLeft() {
  if (WhereX() == 1) return;
  Draw(8);
  Draw(' ');
  Draw(8);
}

void Tab() {
  do Draw(' ');
  while (WhereX() % 8 != 1);
}

void ApplyRendition(uint16_t code) {
  uint8_t& attr = Emulator.CurrentAttr;
  if (code == 0)
    attr = 7;
  else if (code == 1)
    attr |= 0x08;
  else if (code == 5)
    attr |= 0x80;
  else if (code >= 30 && code <= 37)
    attr = (attr & 0xF8) | PcColour[code - 30];
  else if (code >= 40 && code <= 47)
    attr = (attr & 0x8F) | (PcColour[code - 40] << 4);
}

// The parameters are read in place after ESC [: no copy and no shifting of the text
// while a sequence is acted on.
bool PendingAt(size_t pos, char c) {
  const std::string& pending = Emulator.AnsiPending;
  return pos < pending.size() && pending[pos] == c;
}

bool DigitAt(size_t pos) {
  const std::string& pending = Emulator.AnsiPending;
  return pos < pending.size() && IsDigitChar(static_cast<uint8_t>(pending[pos]));
}

uint16_t ReadNumberAt(size_t& pos) {
  uint16_t value = 0;
  while (DigitAt(pos)) value = value * 10 + (Emulator.AnsiPending[pos++] - '0');
  return value;
}

void CursorPosition(size_t pos, uint16_t n) {
  auto row = static_cast<uint8_t>(n);  // row and column wrap at 256
  if (!PendingAt(pos, ';')) {
    GotoXY(1, row);
    return;
  }
  if (!DigitAt(++pos)) return;
  auto column = static_cast<uint8_t>(ReadNumberAt(pos));
  GotoXY(column, row);
}

void Rendition(size_t pos, uint16_t n) {
  ApplyRendition(n);
  while (PendingAt(pos, ';')) {
    ++pos;
    ApplyRendition(ReadNumberAt(pos));
  }
}

void RunSequence(uint8_t final) {
  size_t pos = 2;  // past ESC [
  uint16_t n = ReadNumberAt(pos);
  switch (final) {
    case 'H':
    case 'F':
      CursorPosition(pos, n);
      break;
    case 'A':
      MoveBy(0, -n);
      break;
    case 'B':
      MoveBy(0, n);
      break;
    case 'C':
      MoveBy(n, 0);
      break;
    case 'D':
      MoveBy(-n, 0);
      break;
    case 'J':
      if (n == 2) ClearWindow(Emulator.CurrentAttr);
      break;
    case 'm':
      Rendition(pos, n);
      break;
  }
}

// The sequence grows by c and the emulator moves on to mode.
void Collect(uint8_t c, AnsiMode mode) {
  Emulator.AnsiPending.push_back(static_cast<char>(c));
  Emulator.Mode = mode;
}

void EndSequence() {
  Emulator.AnsiPending.clear();
  Emulator.Mode = AnsiMode::Idle;
}

void PutIdle(uint8_t c) {
  switch (c) {
    case Esc:
      Emulator.AnsiPending.reserve(MaxText);  // no-op unless someone replaced the string
      Collect(Esc, AnsiMode::AfterEsc);
      break;
    case 0:
      break;
    case 8:
    case 127:
      EraseLeft();
      break;
    case 9:
      Tab();
      break;
    case 12:
      ClearWindow(Emulator.CurrentAttr);
      break;
    default:
      Draw(c);
  }
}

void PutAfterEsc(uint8_t c) {
  if (c == '[') {
    Collect(c, AnsiMode::AfterBracket);
    return;
  }
  Draw(Esc);
  if (c == Esc) return;  // the new ESC may open a sequence of its own
  EndSequence();
  Draw(c);
}

void PutAfterBracket(uint8_t c) {
  if (IsDigitChar(c)) {
    Collect(c, AnsiMode::Parameters);
    return;
  }
  EndSequence();
  switch (c) {
    case 's':
      Emulator.SavedRow = WhereY();
      Emulator.SavedCol = WhereX();
      break;
    case 'u':
      GotoXY(Emulator.SavedCol, Emulator.SavedRow);
      break;
    case 'K':
      ClearToEol(Emulator.CurrentAttr);
      break;
    case 'H':
    case 'F':
      GotoXY(1, 1);
      break;
    case 'A':
      MoveBy(0, -1);
      break;
    case 'B':
      MoveBy(0, 1);
      break;
    case 'C':
      MoveBy(1, 0);
      break;
    case 'D':
      MoveBy(-1, 0);
      break;
  }
}

void PutParameter(uint8_t c) {
  if (IsDigitChar(c) || c == ';') {
    // The mode stays; a sequence longer than a text can hold is cut, not ended.
    std::string& pending = Emulator.AnsiPending;
    if (pending.size() < MaxText) pending.push_back(static_cast<char>(c));
    return;
  }
  RunSequence(c);
  EndSequence();
}

}  // namespace

void AnsiPutChar(uint8_t c) {
  switch (Emulator.Mode) {
    case AnsiMode::Idle:
      PutIdle(c);
      break;
    case AnsiMode::AfterEsc:
      PutAfterEsc(c);
      break;
    case AnsiMode::AfterBracket:
      PutAfterBracket(c);
      break;
    case AnsiMode::Parameters:
      PutParameter(c);
      break;
  }
}

bool IsDigitChar(uint8_t c) { return c >= '0' && c <= '9'; }

uint16_t TakeNumber(std::string& text) {
  uint16_t value = 0;
  size_t digits = 0;
  while (digits < text.size() && IsDigitChar(text[digits]))
    value = value * 10 + (text[digits++] - '0');
  text.erase(0, digits);
  return value;
}
