// The renderer's plain ANSI backend, for a terminal that terminfo does not know (TERM
// unset or unknown): only the sequences the door sends its own callers, which every
// ANSI terminal follows, VT100-class and ANSI-BBS alike.
#include <string>

#include "platform/console/console_backend.h"
#include "platform/console/console_tty.h"
#include "platform/console/cp437.h"

namespace {

struct AnsiRenderer {
  std::string Glyph[256];
  std::string Out;     // the frame being drawn
  int Attr = -1;       // the attribute the terminal draws in; -1 unknown
  int X = -1, Y = -1;  // where the terminal's cursor stands; -1 unknown
  int Rows = ScreenRows, Cols = ScreenCols;  // until the terminal says otherwise
};
AnsiRenderer A;

// Without a UTF-8 locale the terminal is taken to show code page 437 as the door's
// callers' do; control codes would act rather than show.
std::string Cp437Glyph(uint8_t b) {
  char32_t u = Cp437ToUnicode(b);
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  return std::string(1, b >= 0x80 ? static_cast<char>(b) : '?');
}

void PrepareGlyphs(bool utf8) {
  for (int b = 0; b < 256; ++b) {
    A.Glyph[b].clear();
    if (utf8)
      AppendUtf8(A.Glyph[b], CellGlyph(static_cast<uint8_t>(b)));
    else
      A.Glyph[b] = Cp437Glyph(static_cast<uint8_t>(b));
  }
}

void MoveTo(int x, int y) {
  A.Out += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
  A.X = x;
  A.Y = y;
}

// As the door colours its callers' screens: reset, blink, bright, then both colours.
void SetAttr(uint8_t attr) {
  static constexpr char AnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  A.Out += "\x1b[0";
  if (attr & 0x80) A.Out += ";5";
  if (attr & 0x08) A.Out += ";1";
  A.Out += ";3";
  A.Out += AnsiDigit[attr & 7];
  A.Out += ";4";
  A.Out += AnsiDigit[(attr >> 4) & 7];
  A.Out += 'm';
  A.Attr = attr;
}

// An ANSI-BBS terminal wraps as soon as the last column is written: in its last cell
// that scrolls the whole screen.
bool LastCell(int x, int y) { return x == A.Cols - 1 && y == A.Rows - 1; }

void Begin(bool full) {
  if (!full) return;
  A.Out += "\x1b[0m\x1b[2J";
  A.Attr = A.X = A.Y = -1;
}

void Put(int x, int y, const ScreenCell* cells, int n) {
  for (int i = 0; i < n; ++i, ++x) {
    if (LastCell(x, y)) continue;
    if (x != A.X || y != A.Y) MoveTo(x, y);
    if (cells[i].Attr != A.Attr) SetAttr(cells[i].Attr);
    A.Out += A.Glyph[cells[i].Ch];
    // In the last column the terminals differ: the cursor waits there or has wrapped.
    A.X = x + 1 < A.Cols ? x + 1 : -1;
  }
}

void Send() {
  QueueConsoleOutput(A.Out);
  A.Out.clear();
}

void End(int x, int y, bool) {
  if (x != A.X || y != A.Y) MoveTo(x, y);
  Send();
}

void Bell() { QueueConsoleOutput("\a"); }

void Resize(int rows, int cols) {
  A.Rows = rows;
  A.Cols = cols;
}

void Release(int x, int y) {
  A.Out += "\x1b[0m";
  MoveTo(x, y);
  Send();
}

// The door's last screen stays; the shell goes on in the bottom row.
void Stop() {
  A.Out += "\x1b[0m";
  MoveTo(0, A.Rows - 1);
  Send();
}

constexpr RendererOps AnsiOps = {Begin, Put, End, Bell, Resize, Release, Stop};

}  // namespace

const RendererOps* StartAnsiBackend(bool utf8) {
  A = AnsiRenderer{};
  PrepareGlyphs(utf8);
  UseRawModes();
  return &AnsiOps;
}
