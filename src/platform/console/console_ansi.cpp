// The renderer's plain ANSI backend, for a terminal that terminfo does not know (TERM
// unset or unknown): only the sequences the door sends its own callers, which every
// ANSI terminal follows, VT100-class and ANSI-BBS alike.
#include <string>

#include "platform/console/ansi_look.h"
#include "platform/console/console_backend.h"
#include "platform/console/console_cells.h"
#include "platform/console/console_tty.h"

namespace {

CellWriter A;

std::string FormatMove(int x, int y) {
  return "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
}

// An ANSI-BBS terminal wraps as soon as the last column is written: in its last cell
// that scrolls the whole screen, so that cell is never written.
void Prepare(bool utf8) {
  ResetCellWriter(A);
  PrepareCellGlyphs(A, utf8);
  for (int attr = 0; attr < 256; ++attr) A.Look[attr] = AnsiLook(static_cast<uint8_t>(attr));
  A.FormatMove = FormatMove;
}

void Begin(bool full) {
  if (!full) return;
  A.Out += "\x1b[0m\x1b[2J";
  ForgetTerminalState(A);
}

void Put(int y, const ScreenCell* row, int x, int n) { PutCells(A, y, row, x, n); }

void Send() { SendCells(A); }

void End(int x, int y, bool) {
  MoveCursor(A, x, y);
  Send();
}

void Bell() { QueueConsoleOutput("\a"); }

void Resize(int rows, int cols) { ResizeCells(A, rows, cols); }

void Release(int x, int y) {
  A.Out += "\x1b[0m";
  ForgetTerminalState(A);
  MoveCursor(A, x, y);
  Send();
}

// The door's last screen stays; the shell goes on in the bottom row.
void Stop() {
  A.Out += "\x1b[0m";
  ForgetTerminalState(A);
  MoveCursor(A, 0, A.Rows - 1);
  Send();
}

constexpr RendererOps AnsiOps = {Begin, Put, End, Bell, Resize, Release, Stop};

}  // namespace

const RendererOps* StartAnsiBackend(bool utf8) {
  Prepare(utf8);
  UseRawModes();
  return &AnsiOps;
}
