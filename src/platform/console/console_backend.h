#pragma once
// The two ways the renderer draws on the sysop's terminal: the strings of its terminfo
// description where terminfo knows the terminal, the door's own ANSI sequences where it
// does not. The renderer decides what changed and when to draw; a backend only draws
// it, and its output reaches the terminal through console_tty.
#include <string>

#include "platform/console/console.h"

struct RendererOps {
  // A frame begins; full: what the terminal shows is unknown, so it is blanked first.
  void (*Begin)(bool full);
  // Cells x..x+n-1 of row y, 0-based; row is the whole row as the terminal is to show
  // it, its other cells shown already.
  void (*Put)(int y, const ScreenCell* row, int x, int n);
  // The frame ends with the cursor at (x, y), 0-based, shown or hidden.
  void (*End)(int x, int y, bool visible);
  void (*Bell)();
  // The terminal has rows x cols cells now.
  void (*Resize)(int rows, int cols);
  // An outside program takes the whole terminal, its first output at (x, y); a full
  // frame takes it back.
  void (*Release)(int x, int y);
  void (*Stop)();
};

// Terminfo's description of the terminal console_tty has opened, or nullptr. unknown:
// terminfo has no description for it, or there is no terminfo library to load (another
// renderer may still draw on it); else why says what is missing.
const RendererOps* StartTerminfoBackend(bool& unknown, std::string& why);
// Loads terminfo's library ahead of the backend's start, which takes a while.
void LoadTerminfoBackend();
// The plain ANSI renderer; glyphs in UTF-8 when utf8, else as code page 437 bytes.
const RendererOps* StartAnsiBackend(bool utf8);

// The character a cell's code page 437 byte shows as: one that takes exactly one cell.
wchar_t CellGlyph(uint8_t ch);
