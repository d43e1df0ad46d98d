// The local screen's ANSI emulator. Its state is the length of AnsiPending: empty is
// idle, ESC alone is after-ESC, ESC [ is after-bracket, anything longer holds parameters.
#include "term/ansi_emulator.h"

#include "platform/console/console.h"
#include "util/text_helpers.h"

namespace {

constexpr uint8_t Esc = 27;

// Reserved once so that a sequence never reallocates while it is collected or parsed.
std::string EmptyPending() {
  std::string pending;
  pending.reserve(MaxText);
  return pending;
}

}  // namespace

uint8_t CurrentAttr = 7;
std::string AnsiPending = EmptyPending();
// ESC [ u before any ESC [ s goes home: a terminal that has saved nothing restores its
// power-on cursor, and (1, 1) is a position the window always accepts.
uint8_t SavedRow = 1, SavedCol = 1;

namespace {

// ANSI colour k of 30+k / 40+k as a PC colour: the red and blue bits trade places.
constexpr uint8_t PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Draw(uint8_t c) { ConsoleWriteChar(c, CurrentAttr); }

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
  if (code == 0)
    CurrentAttr = 7;
  else if (code == 1)
    CurrentAttr |= 0x08;
  else if (code == 5)
    CurrentAttr |= 0x80;
  else if (code >= 30 && code <= 37)
    CurrentAttr = (CurrentAttr & 0xF8) | PcColour[code - 30];
  else if (code >= 40 && code <= 47)
    CurrentAttr = (CurrentAttr & 0x8F) | (PcColour[code - 40] << 4);
}

// The parameters are read in place after ESC [: no copy and no shifting of the text
// while a sequence is acted on.
bool PendingAt(size_t pos, char c) { return pos < AnsiPending.size() && AnsiPending[pos] == c; }

bool DigitAt(size_t pos) {
  return pos < AnsiPending.size() && IsDigitChar(static_cast<uint8_t>(AnsiPending[pos]));
}

uint16_t ReadNumberAt(size_t& pos) {
  uint16_t value = 0;
  while (DigitAt(pos)) value = value * 10 + (AnsiPending[pos++] - '0');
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
      if (n == 2) ClearWindow(CurrentAttr);
      break;
    case 'm':
      Rendition(pos, n);
      break;
  }
}

void PutIdle(uint8_t c) {
  switch (c) {
    case Esc:
      AnsiPending.reserve(MaxText);  // no-op unless someone replaced the string
      AnsiPending.push_back(static_cast<char>(Esc));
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
      ClearWindow(CurrentAttr);
      break;
    default:
      Draw(c);
  }
}

void PutAfterEsc(uint8_t c) {
  if (c == '[') {
    AnsiPending.push_back('[');
    return;
  }
  Draw(Esc);
  if (c == Esc) return;  // the new ESC may open a sequence of its own
  AnsiPending.clear();
  Draw(c);
}

void PutAfterBracket(uint8_t c) {
  if (IsDigitChar(c)) {
    AnsiPending.push_back(static_cast<char>(c));
    return;
  }
  AnsiPending.clear();
  switch (c) {
    case 's':
      SavedRow = WhereY();
      SavedCol = WhereX();
      break;
    case 'u':
      GotoXY(SavedCol, SavedRow);
      break;
    case 'K':
      ClearToEol(CurrentAttr);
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
    if (AnsiPending.size() < MaxText) AnsiPending.push_back(static_cast<char>(c));
    return;
  }
  RunSequence(c);
  AnsiPending.clear();
}

}  // namespace

void AnsiPutChar(uint8_t c) {
  switch (AnsiPending.size()) {
    case 0:
      PutIdle(c);
      break;
    case 1:
      PutAfterEsc(c);
      break;
    case 2:
      PutAfterBracket(c);
      break;
    default:
      PutParameter(c);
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
