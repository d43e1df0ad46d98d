#pragma once
#include <cstdint>
#include <string_view>

// The PC text screen, keyboard and cursor. Video memory is 80 x 25 cells of
// (character, attribute); the door draws into it through a text window, and the
// renderer shows it on the sysop's terminal. Coordinates are 1-based.

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;

struct ScreenCell {
  uint8_t Ch;
  uint8_t Attr;
};

// Starts the console from QUARRYBOX_CONSOLE: "tty", a device path, or "none". It draws
// with the strings of the terminal's terminfo description where terminfo knows it, with
// plain ANSI sequences where TERM is unset or unknown. Without a usable terminal it runs headless: video memory works,
// the keyboard never has a key. The terminal is opened and described at the first waits,
// after the caller's first bytes (or at the first question about the screen).
// A terminal that is also the device of a COM line's setting may be the caller's line:
// it shows nothing until ConsoleBeside says the call's line is another.
void ConsoleStart();
// The call's line is COMn (0: none), its port open: a console that waited for this
// starts now, unless it is that line. Then the default console gives way to none, and
// false comes back when QUARRYBOX_CONSOLE itself names it: the setting is refused.
bool ConsoleBeside(int port);
// Puts the sysop's terminal back as it was (also done by Halt).
void ConsoleStop();
bool ConsoleHeadless();

// Video memory: cell (x, y) is VideoMemory()[(y - 1) * ScreenCols + (x - 1)].
ScreenCell* VideoMemory();
// Marks cells written directly into video memory as needing a redraw.
void VideoMemoryChanged();

// The text window, in screen coordinates. Cursor positions below are window-relative.
void SetTextWindow(int x1, int y1, int x2, int y2);
void GetTextWindow(int& x1, int& y1, int& x2, int& y2);
int WhereX();
int WhereY();
// A position outside the window is ignored: the cursor stays where it is.
void GotoXY(int x, int y);

// Writes one character in the given attribute: CR, LF, BS and BEL act, every other
// code is drawn as its glyph; the cursor wraps after the window's last column and the
// window scrolls up below its last row.
void ConsoleWriteChar(uint8_t ch, uint8_t attr);
void ConsoleWrite(std::string_view text, uint8_t attr);
void ClearWindow(uint8_t attr);    // blanks in attr, cursor to (1, 1)
void ClearToEol(uint8_t attr);     // from the cursor to the window's right edge
void Beep();

// Cursor shape as the BIOS keeps it: start line in the high byte, end line in the low;
// bit 13 of the high byte set (2000h) hides the cursor.
uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);

// Keyboard: ordinary keys as their bytes, extended keys as 0 followed by the scan code.
bool KeyPressed();
uint8_t ReadKey();  // waits in the idle call
// Takes the extended key with this scan code out of the keys waiting, wherever it stands
// among them; false when it is not there.
bool TakeExtendedKey(uint8_t scanCode);

// Draws what changed in video memory on the sysop's terminal. A terminal smaller than
// the screen shows one line that says what it needs instead, until it is large enough.
void RenderConsole();
// The same at most once a frame's time: the milliseconds until the next frame is due
// when something is left to draw, else -1. For a wait that serves the screen itself.
int RenderConsoleSoon();

// While an outside program runs, the wait for it serves the sysop's terminal itself:
// the terminal as a host descriptor, which the program's keys are read from (-1 when
// headless); its size; whether drawn output waits for room on it.
int ConsoleTerminalFd();
bool ConsoleSize(int& rows, int& cols);
bool ConsoleOutputBlocked();
// Around a program that works on the whole terminal through the door (the sysop's
// shell): the renderer stops drawing and the terminal keeps the door's raw modes, so
// that every key goes to the program; ConsolePass writes what the program wrote, as it
// is. Taking the terminal back repaints everything.
void ConsoleSuspend();
void ConsolePass(std::string_view bytes);
void ConsoleResume();

// Tests: keys to be returned by ReadKey, as if typed at the local keyboard.
void PushTestKeys(std::string_view keys);
