// The console's renderer: what of video memory the sysop's terminal has yet to show and
// when it is drawn. A backend draws it (console_backend.h): the terminal's terminfo
// strings where terminfo knows the terminal, the door's own ANSI sequences where it
// does not.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/clock_internal.h"
#include "platform/console/console.h"
#include "platform/console/console_backend.h"
#include "platform/console/console_internal.h"
#include "platform/console/console_tty.h"
#include "platform/console/cp437.h"
#include "platform/console/keyboard_internal.h"
#include "platform/idle.h"
#include "platform/signals.h"

namespace {

// While the door is busy (a screen going out passes thousands of interrupt points) the
// sysop's terminal is drawn at most this often; before every wait it is drawn at once.
constexpr int64_t RenderMicros = 20000;
// A terminal that sends no SIGWINCH is asked for its size this often (also while the
// door waits), so that a resize shows within a second; one that does is asked after
// each signal.
constexpr int64_t SizeCheckMicros = 1000000;

struct Renderer {
  const RendererOps* Ops = nullptr;
  // A start not yet done: the terminal at Path not yet opened (Opened false), or its
  // backend not yet chosen.
  bool Starting = false, Opened = false;
  std::string Path;
  bool Suspended = false;
  bool RowChanged[ScreenRows] = {};
  bool AnyRowChanged = true;
  bool CursorChanged = true;
  bool RepaintAll = true;
  bool NoticeShown = false;
  int Rows = 0, Cols = 0;  // as the terminal last reported them; 0: it reports none
  int64_t SizeAskedAt = -1;  // -1: to be asked at the next frame
  int64_t RenderedAt = -RenderMicros;
  ScreenCell Shown[ScreenRows * ScreenCols] = {};
  wchar_t Glyph[256] = {};
};
Renderer R;

void Complain(const std::string& why) {
  std::fprintf(stderr, "quarrybox: no local screen: %s\n", why.c_str());
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// The environment's locale for the character types; whether it is UTF-8.
bool UseOwnLocale() {
  std::setlocale(LC_CTYPE, "");
  return Utf8Locale();
}

// A glyph must take exactly one cell. In a UTF-8 locale that is the locale's to say. A
// terminal terminfo knows is written to in UTF-8 even where the environment says C or
// POSIX; there each glyph takes one cell, as C.UTF-8 has them, without that locale's
// files read at every start.
void PrepareGlyphs(bool utf8) {
  for (int b = 0; b < 256; ++b) {
    auto wc = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)));
    R.Glyph[b] = !utf8 || wcwidth(wc) == 1 ? wc : L'?';
  }
}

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
  ConsoleTtyStart(fd);
  return true;
}

void RepaintFully() {
  R.RepaintAll = R.AnyRowChanged = R.CursorChanged = true;
  R.NoticeShown = false;
}

bool SizeDue() {
  bool signalled = TakeResizeSignal();
  if (signalled || R.SizeAskedAt < 0) return true;
  return !ConsoleTtySignalsResize() && MonotonicMicros() - R.SizeAskedAt >= SizeCheckMicros;
}

void FollowSize() {
  if (!SizeDue()) return;
  R.SizeAskedAt = MonotonicMicros();
  int rows = 0, cols = 0;
  if (!ConsoleTtySize(rows, cols) || (rows == R.Rows && cols == R.Cols)) return;
  R.Rows = rows;
  R.Cols = cols;
  R.Ops->Resize(rows, cols);
  RepaintFully();
}

bool TooSmall() { return R.Rows != 0 && (R.Rows < ScreenRows || R.Cols < ScreenCols); }

// Until the terminal is large enough, it shows one line that says so; the door runs on
// and its screen appears in full once there is room.
void ShowNotice() {
  if (R.NoticeShown) return;
  auto size = [](int cols, int rows) { return std::to_string(cols) + "x" + std::to_string(rows); };
  std::string text =
      "Screen needs " + size(ScreenCols, ScreenRows) + ", terminal is " + size(R.Cols, R.Rows);
  int n = std::min(static_cast<int>(text.size()), R.Cols - 1);
  ScreenCell row[ScreenCols];
  for (int i = 0; i < ScreenCols; ++i)
    row[i] = {static_cast<uint8_t>(i < n ? text[i] : ' '), 7};
  R.Ops->Begin(true);
  R.Ops->Put(0, row, 0, n);
  R.Ops->End(n, 0, true);
  R.NoticeShown = true;
}

// Hands the backend each run of cells that differ from what the terminal shows.
void DrawRow(int y) {
  const ScreenCell* row = VideoMemory() + y * ScreenCols;
  ScreenCell* shown = R.Shown + y * ScreenCols;
  int x = 0;
  while (x < ScreenCols) {
    auto same = [&](int i) {
      return !R.RepaintAll && row[i].Ch == shown[i].Ch && row[i].Attr == shown[i].Attr;
    };
    if (same(x)) {
      ++x;
      continue;
    }
    int start = x;
    while (x < ScreenCols && !same(x)) {
      shown[x] = row[x];
      ++x;
    }
    R.Ops->Put(y, row, start, x - start);
  }
}

void DrawFrame() {
  R.Ops->Begin(R.RepaintAll);
  for (int y = 0; y < ScreenRows; ++y)
    if (R.RepaintAll || R.RowChanged[y]) DrawRow(y);
  for (bool& changed : R.RowChanged) changed = false;
  R.AnyRowChanged = R.CursorChanged = R.RepaintAll = false;
  int x, y;
  bool visible;
  ScreenCursor(x, y, visible);
  R.Ops->End(x - 1, y - 1, visible);
}

// Something is left to draw: a change, or the notice a terminal too small needs.
bool Undrawn() {
  if (TooSmall()) return !R.NoticeShown;
  return R.AnyRowChanged || R.CursorChanged || R.RepaintAll;
}

// The start's first step, its longest: the terminal opened, terminfo's library loaded.
void OpenStart() {
  R.Opened = true;
  if (!OpenTerminal(R.Path)) {
    R.Starting = false;
    return;
  }
  LoadTerminfoBackend();
}

// The rest: the locale, the terminal's description, the looks of the attributes.
// Whether there is a screen at all is known only after it.
void FinishStart() {
  if (!R.Opened) OpenStart();
  if (!R.Starting) return;
  R.Starting = false;
  bool utf8 = UseOwnLocale();
  PrepareGlyphs(utf8);
  bool unknown = false;
  std::string why;
  R.Ops = StartTerminfoBackend(unknown, why);
  if (!R.Ops && unknown) R.Ops = StartAnsiBackend(utf8);
  if (!R.Ops) {
    Complain(why);
    ConsoleTtyStop();
    return;
  }
  R.Suspended = false;
  R.Rows = R.Cols = 0;
  R.SizeAskedAt = -1;
  RepaintFully();
  KeyboardAttach(ConsoleTtyFd());
}

bool Started() {
  if (R.Starting) FinishStart();
  return R.Ops != nullptr;
}

int64_t MicrosToFrame() { return R.RenderedAt + RenderMicros - MonotonicMicros(); }

void RenderFrameNow() {
  R.RenderedAt = MonotonicMicros();
  RenderConsole();
}

// Interrupt point step.
void RenderWhenDue() {
  if (MicrosToFrame() <= 0) RenderFrameNow();
}

// Wait step. The first wait takes the start's first step and is held up no longer: the
// rest of the start and the first frame follow at the next wait, a frame's time later
// at the most.
void RenderBeforeWait() {
  if (R.Starting && !R.Opened) {
    OpenStart();
    WakeBy(MonotonicMicros() + RenderMicros);
    return;
  }
  RenderConsole();
  if (R.Ops && !ConsoleTtySignalsResize()) WakeBy(MonotonicMicros() + SizeCheckMicros);
}

}  // namespace

wchar_t CellGlyph(uint8_t ch) { return R.Glyph[ch]; }

// The start is done at the first two waits, the first interrupt point a frame is due
// at or the first question about the screen, whichever come first. The caller's bytes,
// sent before a wait's steps, do not wait for the sysop's terminal, and the caller's
// terminal answers the door's first question meanwhile.
void StartRenderer(const std::string& path) {
  if (R.Ops || R.Starting) return;
  R.Starting = true;
  R.Opened = false;
  R.Path = path;
  R.RenderedAt = MonotonicMicros();
  AddInterruptPointStep(RenderWhenDue);
  AddWaitStep(RenderBeforeWait);
}

void ConsoleStop() {
  if (!Started()) return;
  KeyboardDetach();
  R.Ops->Stop();
  R.Ops = nullptr;
  R.Suspended = false;
  ConsoleTtyStop();
}

bool ConsoleHeadless() { return !Started(); }

int ConsoleTerminalFd() { return Started() ? ConsoleTtyFd() : -1; }

bool ConsoleSize(int& rows, int& cols) { return Started() && ConsoleTtySize(rows, cols); }

bool ConsoleOutputBlocked() { return Started() && ConsoleOutputWaiting(); }

void MarkRowsChanged(int y1, int y2) {
  if (y1 < 1) y1 = 1;
  if (y2 > ScreenRows) y2 = ScreenRows;
  for (int y = y1; y <= y2; ++y) R.RowChanged[y - 1] = true;
  R.AnyRowChanged = true;
}

void MarkCursorChanged() { R.CursorChanged = true; }

void RenderConsole() {
  if (!Started() || R.Suspended) return;
  // A terminal that has not taken the last frame gets no new one; once it has, it gets
  // the whole screen as it is by then. Whatever else was drawn went out as it was drawn.
  if (ConsoleOutputWaiting()) SendConsoleOutput();
  if (ConsoleOutputWaiting()) return;
  if (ConsoleOutputResumed()) RepaintFully();
  FollowSize();
  if (!Undrawn()) return;
  if (TooSmall())
    ShowNotice();
  else
    DrawFrame();
  SendConsoleOutput();
}

int RenderConsoleSoon() {
  if (!Started() || R.Suspended) return -1;
  FollowSize();  // a resize is something to draw, whatever the signal woke
  int64_t left = MicrosToFrame();
  if (left <= 0) {
    RenderFrameNow();
    return -1;
  }
  return Undrawn() ? static_cast<int>((left + 999) / 1000) : -1;
}

void ConsoleSuspend() {
  if (!Started() || R.Suspended) return;
  RenderConsole();
  int x, y;
  bool visible;
  ScreenCursor(x, y, visible);
  R.Ops->Release(x - 1, y - 1);
  SendConsoleOutput();
  R.Suspended = true;
}

void ConsoleResume() {
  if (!R.Ops || !R.Suspended) return;
  R.Suspended = false;
  R.SizeAskedAt = -1;  // a program in the foreground took the signals meanwhile
  RepaintFully();
  RenderConsole();
}

void ConsolePass(std::string_view bytes) {
  QueueConsoleOutput(bytes);
  SendConsoleOutput();
}

void Beep() {
  if (!Started() || R.Suspended) return;
  RenderConsole();  // the text before the bell shows before it rings
  R.Ops->Bell();
  SendConsoleOutput();
}
