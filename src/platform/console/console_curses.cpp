// The renderer's ncursesw backend, for a terminal that terminfo describes. Only this
// file knows ncurses; what it writes reaches the terminal through console_tty.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/console/console_backend.h"
#include "platform/console/console_tty.h"
#include "platform/console/key_decode.h"

namespace {

// How the terminal shows the PC's sixteen colours: as colours of its own, as eight
// colours with bold for the bright half, or not at all.
enum ColourMode { NoColour, EightColours, SixteenColours };

struct Curses {
  SCREEN* Screen = nullptr;
  FILE* Out = nullptr;
  FILE* In = nullptr;
  ColourMode Colours = NoColour;
  // Pair 0 cannot be set. With more than 64 pairs the eight-colour pairs start at 1;
  // with exactly 64, black on black is left without one.
  bool PairsFromOne = false;
  bool HasDim = false;
  int CursorShown = -1;
};
Curses C;

// PC colour number to curses colour number (the PC has blue where curses has red).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool Present(const char* cap) { return cap != nullptr && cap != reinterpret_cast<char*>(-1); }

short EightPair(int fg, int bg) {
  return static_cast<short>(bg * 8 + fg + (C.PairsFromOne ? 1 : 0));
}

void PrepareColours() {
  if (!has_colors() || start_color() == ERR) return;
  // Also keeps ncurses' end from blanking the bottom row in the default colours.
  use_default_colors();
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    C.Colours = SixteenColours;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg),
                  static_cast<short>(CursesColour[fg & 7] + (fg & 8)), CursesColour[bg]);
    return;
  }
  if (COLOR_PAIRS < 64) return;
  C.Colours = EightColours;
  C.PairsFromOne = COLOR_PAIRS > 64;
  C.HasDim = Present(tigetstr("dim"));
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 8; ++fg)
      if (EightPair(fg, bg) > 0) init_pair(EightPair(fg, bg), CursesColour[fg], CursesColour[bg]);
}

struct CellLook {
  wchar_t Glyph;
  attr_t Attrs;
  short Pair;
};

CellLook LookOf(ScreenCell cell) {
  CellLook look{CellGlyph(cell.Ch), (cell.Attr & 0x80) ? A_BLINK : A_NORMAL, 0};
  int fg = cell.Attr & 15, bg = (cell.Attr >> 4) & 7;
  switch (C.Colours) {
    case SixteenColours:
      look.Pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case EightColours:
      if (fg & 8) look.Attrs |= A_BOLD;
      fg &= 7;
      if (EightPair(fg, bg) == 0) {
        // Black on black without a pair of its own: grey on black shows the same
        // blank, and dark grey becomes dim grey where the terminal has dim.
        if (!(look.Attrs & A_BOLD)) look.Glyph = L' ';
        if ((look.Attrs & A_BOLD) && C.HasDim) look.Attrs = (look.Attrs & ~A_BOLD) | A_DIM;
        fg = 7;
      }
      look.Pair = EightPair(fg, bg);
      break;
    case NoColour:
      if (fg == bg) look.Glyph = L' ';  // the same colour on itself shows nothing
      if (fg & 8) look.Attrs |= A_BOLD;
      if (bg > (fg & 7)) look.Attrs |= A_REVERSE;
      break;
  }
  return look;
}

void PutCell(int x, int y, ScreenCell cell) {
  CellLook look = LookOf(cell);
  wchar_t text[2] = {look.Glyph, L'\0'};
  cchar_t cc;
  setcchar(&cc, text, look.Attrs, look.Pair, nullptr);
  mvwadd_wch(stdscr, y, x, &cc);
}

// The key sequences the terminal description names, for terminals whose keys the
// built-in forms miss.
void LearnKeySequences() {
  static constexpr struct {
    const char* Cap;
    uint8_t Scan;
  } Keys[] = {{"kf1", 0x3B},   {"kf2", 0x3C},   {"kf3", 0x3D},   {"kf4", 0x3E},
              {"kf5", 0x3F},   {"kf6", 0x40},   {"kf7", 0x41},   {"kf8", 0x42},
              {"kf9", 0x43},   {"kf10", 0x44},  {"kf11", 0x85},  {"kf12", 0x86},
              {"khome", 0x47}, {"kcuu1", 0x48}, {"kpp", 0x49},   {"kcub1", 0x4B},
              {"kb2", 0x4C},   {"kcuf1", 0x4D}, {"kend", 0x4F},  {"kcud1", 0x50},
              {"knp", 0x51},   {"kich1", 0x52}, {"kdch1", 0x53}, {"kcbt", 0x0F}};
  ClearKeySequences();
  for (const auto& k : Keys) {
    const char* seq = tigetstr(k.Cap);
    if (Present(seq)) AddKeySequence(seq, k.Scan);
  }
}

std::string TermOutput;

int CollectTermOutput(int ch) {
  TermOutput.push_back(static_cast<char>(ch));
  return ch;
}

// A terminfo string straight into ncurses' own output, after what ncurses wrote so far
// (the termcap-level output calls would write to standard output, which may be the
// caller's line).
void WriteCapability(const char* text) {
  TermOutput.clear();
  tputs(text, 1, CollectTermOutput);
  (void)!write(fileno(C.Out), TermOutput.data(), TermOutput.size());
}

// ncurses switches an xterm-like terminal to its alternate screen as it starts, and
// back at the end, which would take the door's last screen (and the start-up messages
// on it) away. Let the switch happen, switch straight back, and empty both strings so
// that no later resume or end switches again.
void StayOnMainScreen() {
  char* enter = tigetstr("smcup");
  char* leave = tigetstr("rmcup");
  if (Present(enter) && *enter && Present(leave)) {
    refresh();  // sends the switch, then flushes
    WriteCapability(leave);
    clearok(curscr, TRUE);  // the main screen holds whatever was there before
  }
  if (Present(enter)) *enter = '\0';
  if (Present(leave)) *leave = '\0';
}

void CloseFiles() {
  if (C.Out) std::fclose(C.Out);
  if (C.In) std::fclose(C.In);
  C.Out = C.In = nullptr;
}

FILE* OpenCopy(int fd, const char* mode) {
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* file = copy >= 0 ? fdopen(copy, mode) : nullptr;
  if (!file && copy >= 0) close(copy);
  return file;
}

void EndCurses() {
  endwin();
  delscreen(C.Screen);
  C.Screen = nullptr;
  CloseFiles();
}

// Until its first end, ncurses writes its output out at every cursor move, a frame in
// some twenty pieces. One end and resume before anything is drawn (and before colours,
// whose reset a resume would send) makes it write a frame at once. What the pair sends
// (the cursor to the bottom row, keypad off and on, the scroll region again) only goes
// into the memory file and is dropped there; the first frame repaints in full anyway.
void BufferCursesOutput() {
  QueueConsoleOutput({});  // what ncurses wrote so far goes on to the terminal
  endwin();
  doupdate();
  DropConsoleOutput();
  clearok(curscr, TRUE);
}

void SetTerminalModes() {
  raw();  // Ctrl-C and Ctrl-S are keys for the door, not signals or flow control
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  bool diverted = DivertConsoleOutput(fileno(C.Out));
  StayOnMainScreen();
  if (diverted) BufferCursesOutput();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  typeahead(-1);  // the keyboard is read by us: never hold output back for it
}

void Begin(bool full) {
  if (!full) return;
  werase(stdscr);
  clearok(curscr, TRUE);
  C.CursorShown = -1;
}

void Put(int x, int y, const ScreenCell* cells, int n) {
  for (int i = 0; i < n; ++i) PutCell(x + i, y, cells[i]);
}

void End(int x, int y, bool visible) {
  wmove(stdscr, y, x);
  if (static_cast<int>(visible) != C.CursorShown) {
    curs_set(visible ? 1 : 0);
    C.CursorShown = visible;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void Bell() { beep(); }

void Resize(int rows, int cols) { resizeterm(rows, cols); }

// ncurses' end leaves the cursor in the bottom row; the program starts where the door's
// cursor stands, as it would have on the PC.
void Release(int x, int y) {
  endwin();
  const char* cup = tigetstr("cup");
  if (Present(cup)) WriteCapability(tiparm(cup, y, x));
}

void Stop() { EndCurses(); }

constexpr RendererOps CursesOps = {Begin, Put, End, Bell, Resize, Release, Stop};

}  // namespace

const RendererOps* StartCursesBackend(bool& unknown, std::string& why) {
  int fd = ConsoleTtyFd();
  C = Curses{};
  C.Out = OpenCopy(fd, "w");
  C.In = OpenCopy(fd, "r");
  unknown = false;
  if (!C.Out || !C.In) {
    why = std::string("cannot use the terminal: ") + std::strerror(errno);
    CloseFiles();
    return nullptr;
  }
  C.Screen = newterm(nullptr, C.Out, C.In);
  if (!C.Screen) {
    unknown = true;
    CloseFiles();
    return nullptr;
  }
  if (!Present(tigetstr("cup"))) {
    const char* term = std::getenv("TERM");
    why = "terminal type " + std::string(term ? term : "") + " cannot place the cursor";
    EndCurses();
    return nullptr;
  }
  SetTerminalModes();
  PrepareColours();
  LearnKeySequences();
  return &CursesOps;
}
