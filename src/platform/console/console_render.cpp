// The console's renderer: shows video memory on the sysop's terminal with ncursesw.
// Only this file knows ncurses; what it writes reaches the terminal through console_tty.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/clock_internal.h"
#include "platform/console/console.h"
#include "platform/console/console_internal.h"
#include "platform/console/console_tty.h"
#include "platform/console/cp437.h"
#include "platform/idle.h"
#include "platform/console/key_decode.h"
#include "platform/console/keyboard_internal.h"

namespace {

// How the terminal shows the PC's sixteen colours: as colours of its own, as eight
// colours with bold for the bright half, or not at all.
enum ColourMode { NoColour, EightColours, SixteenColours };

struct Renderer {
  SCREEN* Screen = nullptr;
  FILE* Out = nullptr;
  FILE* In = nullptr;
  bool Suspended = false;
  ColourMode Colours = NoColour;
  // Pair 0 cannot be set. With more than 64 pairs the eight-colour pairs start at 1;
  // with exactly 64, black on black is left without one.
  bool PairsFromOne = false;
  bool HasDim = false;
  bool RowChanged[ScreenRows] = {};
  bool AnyRowChanged = true;
  bool CursorChanged = true;
  bool RepaintAll = true;
  int CursorShown = -1;
  int Lines = 0, Cols = 0;
  ScreenCell Shown[ScreenRows * ScreenCols] = {};
  wchar_t Glyph[256] = {};
};
Renderer R;

// PC colour number to curses colour number (the PC has blue where curses has red).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool Present(const char* cap) { return cap != nullptr && cap != reinterpret_cast<char*>(-1); }

void Complain(const std::string& why) {
  std::fprintf(stderr, "quarrybox: no local screen: %s\n", why.c_str());
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// ncursesw writes the characters in the locale's encoding; the glyphs need UTF-8 even
// when the environment says C or POSIX.
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void PrepareGlyphs() {
  for (int b = 0; b < 256; ++b) {
    auto wc = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)));
    R.Glyph[b] = wcwidth(wc) == 1 ? wc : L'?';  // a glyph must take exactly one cell
  }
}

short EightPair(int fg, int bg) {
  return static_cast<short>(bg * 8 + fg + (R.PairsFromOne ? 1 : 0));
}

void PrepareColours() {
  if (!has_colors() || start_color() == ERR) return;
  // Also keeps ncurses' end from blanking the bottom row in the default colours.
  use_default_colors();
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    R.Colours = SixteenColours;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg),
                  static_cast<short>(CursesColour[fg & 7] + (fg & 8)), CursesColour[bg]);
    return;
  }
  if (COLOR_PAIRS < 64) return;
  R.Colours = EightColours;
  R.PairsFromOne = COLOR_PAIRS > 64;
  R.HasDim = Present(tigetstr("dim"));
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
  CellLook look{R.Glyph[cell.Ch], (cell.Attr & 0x80) ? A_BLINK : A_NORMAL, 0};
  int fg = cell.Attr & 15, bg = (cell.Attr >> 4) & 7;
  switch (R.Colours) {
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
        if ((look.Attrs & A_BOLD) && R.HasDim) look.Attrs = (look.Attrs & ~A_BOLD) | A_DIM;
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

void DrawRow(int y) {
  const ScreenCell* row = VideoMemory() + y * ScreenCols;
  ScreenCell* shown = R.Shown + y * ScreenCols;
  int cols = R.Cols < ScreenCols ? R.Cols : ScreenCols;
  for (int x = 0; x < cols; ++x) {
    if (!R.RepaintAll && row[x].Ch == shown[x].Ch && row[x].Attr == shown[x].Attr) continue;
    shown[x] = row[x];
    PutCell(x, y, row[x]);
  }
}

void PlaceCursor() {
  int x, y;
  bool visible;
  ScreenCursor(x, y, visible);
  if (y - 1 < R.Lines && x - 1 < R.Cols) wmove(stdscr, y - 1, x - 1);
  if (static_cast<int>(visible) != R.CursorShown) {
    curs_set(visible ? 1 : 0);
    R.CursorShown = visible;
  }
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

// ncurses switches an xterm-like terminal to its alternate screen as it starts, and
// back at the end, which would take the door's last screen (and the start-up messages
// on it) away. Let the switch happen, switch straight back (the termcap-level output
// calls would write to standard output, which may be the caller's line), and empty both
// strings so that no later resume or end switches again.
void StayOnMainScreen() {
  char* enter = tigetstr("smcup");
  char* leave = tigetstr("rmcup");
  if (Present(enter) && *enter && Present(leave)) {
    refresh();  // sends the switch, then flushes
    TermOutput.clear();
    tputs(leave, 1, CollectTermOutput);
    (void)!write(fileno(R.Out), TermOutput.data(), TermOutput.size());
    clearok(curscr, TRUE);  // the main screen holds whatever was there before
  }
  if (Present(enter)) *enter = '\0';
  if (Present(leave)) *leave = '\0';
}

void CloseFiles() {
  if (R.Out) std::fclose(R.Out);
  if (R.In) std::fclose(R.In);
  R.Out = R.In = nullptr;
}

FILE* OpenCopy(int fd, const char* mode) {
  int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* file = copy >= 0 ? fdopen(copy, mode) : nullptr;
  if (!file && copy >= 0) close(copy);
  return file;
}

// ncurses gets descriptors of its own on the terminal: the one it writes to becomes a
// memory file once it has started.
bool OpenTerminal(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Complain("cannot open " + path + ": " + std::strerror(errno));
    return false;
  }
  if (!isatty(fd)) {
    Complain(path + " is not a terminal");
    close(fd);
    return false;
  }
  R.Out = OpenCopy(fd, "w");
  R.In = OpenCopy(fd, "r");
  if (!R.Out || !R.In) {
    Complain(std::string("cannot use ") + path + ": " + std::strerror(errno));
    CloseFiles();
    close(fd);
    return false;
  }
  ConsoleTtyStart(fd);
  return true;
}

bool StartCurses(const std::string& path) {
  const char* term = std::getenv("TERM");
  std::string name = term && *term ? term : "(none)";
  R.Screen = newterm(nullptr, R.Out, R.In);
  if (!R.Screen) {
    Complain("terminal type " + name + " of " + path + " is unknown");
    return false;
  }
  if (!Present(tigetstr("cup"))) {
    Complain("terminal type " + name + " cannot place the cursor");
    endwin();
    delscreen(R.Screen);
    R.Screen = nullptr;
    return false;
  }
  return true;
}

void SetTerminalModes() {
  raw();  // Ctrl-C and Ctrl-S are keys for the door, not signals or flow control
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  DivertConsoleOutput(fileno(R.Out));
  StayOnMainScreen();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  typeahead(-1);  // the keyboard is read by us: never hold output back for it
}

// While the door is busy (a screen going out passes thousands of interrupt points) the
// sysop's terminal is drawn at most this often; before every wait it is drawn at once.
constexpr int64_t RenderMicros = 20000;

void RepaintFully() {
  clearok(curscr, TRUE);
  R.RepaintAll = R.AnyRowChanged = R.CursorChanged = true;
}

void FollowResize() {
  int rows = 0, cols = 0;
  if (!ConsoleResized(rows, cols)) return;
  resizeterm(rows, cols);
  RepaintFully();
}

void RenderWhenDue() {
  static int64_t renderedAt = -RenderMicros;
  int64_t now = MonotonicMicros();
  if (now - renderedAt < RenderMicros) return;
  renderedAt = now;
  RenderConsole();
}

}  // namespace

void StartRenderer(const std::string& path) {
  if (R.Screen) return;
  if (!OpenTerminal(path)) return;
  UseUtf8Locale();
  if (!StartCurses(path)) {
    ConsoleTtyStop();
    CloseFiles();
    return;
  }
  SetTerminalModes();
  PrepareGlyphs();
  PrepareColours();
  LearnKeySequences();
  R.Suspended = false;
  R.RepaintAll = R.AnyRowChanged = R.CursorChanged = true;
  R.CursorShown = -1;
  KeyboardAttach(fileno(R.In));
  AddInterruptPointStep(RenderWhenDue);
  AddWaitStep(RenderConsole);
  RenderConsole();
}

void ConsoleStop() {
  if (!R.Screen) return;
  KeyboardDetach();
  endwin();
  delscreen(R.Screen);
  R.Screen = nullptr;
  R.Suspended = false;
  ConsoleTtyStop();
  CloseFiles();
}

bool ConsoleHeadless() { return R.Screen == nullptr; }

int ConsoleTerminalFd() { return R.Screen ? ConsoleTtyFd() : -1; }

void MarkRowsChanged(int y1, int y2) {
  if (y1 < 1) y1 = 1;
  if (y2 > ScreenRows) y2 = ScreenRows;
  for (int y = y1; y <= y2; ++y) R.RowChanged[y - 1] = true;
  R.AnyRowChanged = true;
}

void MarkCursorChanged() { R.CursorChanged = true; }

void RenderConsole() {
  if (!R.Screen || R.Suspended) return;
  // A terminal that has not taken the last frame gets no new one; once it has, it gets
  // the whole screen as it is by then.
  SendConsoleOutput();
  if (ConsoleOutputWaiting()) return;
  if (ConsoleOutputResumed()) RepaintFully();
  FollowResize();
  if (!R.AnyRowChanged && !R.CursorChanged) return;
  R.Lines = getmaxy(stdscr);
  R.Cols = getmaxx(stdscr);
  int rows = R.Lines < ScreenRows ? R.Lines : ScreenRows;
  for (int y = 0; y < rows; ++y)
    if (R.RepaintAll || R.RowChanged[y]) DrawRow(y);
  for (bool& changed : R.RowChanged) changed = false;
  R.AnyRowChanged = R.CursorChanged = R.RepaintAll = false;
  PlaceCursor();
  wnoutrefresh(stdscr);
  doupdate();
  SendConsoleOutput();
}

void ConsoleSuspend() {
  if (!R.Screen || R.Suspended) return;
  RenderConsole();
  KeyboardDetach();  // the outside program reads the keyboard now
  endwin();
  ConsoleTtyGiveUp();
  R.Suspended = true;
}

void ConsoleResume() {
  if (!R.Screen || !R.Suspended) return;
  R.Suspended = false;
  ConsoleTtyTakeBack();
  RepaintFully();
  R.CursorShown = -1;
  KeyboardAttach(fileno(R.In));
  RenderConsole();
}

void Beep() {
  if (!R.Screen || R.Suspended) return;
  RenderConsole();  // the text before the bell shows before it rings
  beep();
  SendConsoleOutput();
}
