// The renderer's terminfo backend, for a terminal that terminfo describes: the strings
// of its description, each attribute's prepared once, draw exactly the cells the
// renderer found changed. Only this file calls terminfo (terminfo_library loads it);
// what it writes reaches the terminal through console_tty.
#include <cstdlib>
#include <string>

#include "platform/console/console_backend.h"
#include "platform/console/console_cells.h"
#include "platform/console/console_tty.h"
#include "platform/console/key_decode.h"
#include "platform/console/terminfo_library.h"

namespace {

// How the terminal shows the PC's sixteen colours: as colours of its own, as eight
// colours with bold for the bright half, or not at all.
enum ColourMode { NoColour, EightColours, SixteenColours };

// Attributes as terminfo's no_color_video numbers them.
enum Video { Reverse = 4, Blink = 8, Dim = 16, Bold = 32 };

struct Terminfo {
  CellWriter W;
  ColourMode Colours = NoColour;
  // The colour-pair limits of a curses program: with exactly 64 pairs, black on black
  // has none, and a sysop's screen looks as it always has.
  bool PairsFromOne = false;
  bool HasDim = false;
  bool PcNumbering = false;  // setf/setb: blue is 1, as on the PC; setaf/setab: red is 1
  int NoColourVideo = 0;
  int CursorShown = -1;
  bool KeypadOn = false;
};
Terminfo T;
const TerminfoCalls* Ti = nullptr;

const char* Cap(const char* name) {
  char* s = Ti->Tigetstr(name);
  return s != nullptr && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

std::string* Collecting = nullptr;

int CollectByte(int ch) {
  Collecting->push_back(static_cast<char>(ch));
  return ch;
}

// A terminfo string with its padding as the terminal's bytes.
std::string Padded(const char* text) {
  std::string out;
  if (!text) return out;
  Collecting = &out;
  Ti->Tputs(text, 1, CollectByte);
  Collecting = nullptr;
  return out;
}

std::string CapText(const char* name) { return Padded(Cap(name)); }

// PC colour number to ANSI colour number (the PC has blue where ANSI has red).
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string ColourText(const char* ansiCap, const char* pcCap, int pc) {
  if (T.PcNumbering) return Padded(Ti->Tiparm(Cap(pcCap), pc));
  int ansi = AnsiColour[pc & 7] + (pc & 8);
  return Padded(Ti->Tiparm(Cap(ansiCap), ansi));
}

void ChooseColours() {
  int colours = Ti->Tigetnum("colors"), pairs = Ti->Tigetnum("pairs");
  bool ansi = Cap("setaf") && Cap("setab"), pc = Cap("setf") && Cap("setb");
  if (colours < 8 || (!ansi && !pc)) return;
  T.PcNumbering = !ansi;
  int v = Ti->Tigetnum("ncv");
  T.NoColourVideo = v > 0 ? v : 0;
  if (colours >= 16 && pairs > 128) {
    T.Colours = SixteenColours;
  } else if (pairs >= 64) {
    T.Colours = EightColours;
    T.PairsFromOne = pairs > 64;
    T.HasDim = Cap("dim") != nullptr;
  }
}

// The strings the 256 looks are made of, each formatted once: terminfo's formatting
// costs more than anything else of the console's start.
struct LookParts {
  std::string Plain, Blink, Bold, Dim, Reverse;
  std::string Fore[16], Back[8];
};

void PrepareLookParts(LookParts& parts) {
  parts.Plain = CapText("sgr0");
  parts.Blink = CapText("blink");
  parts.Bold = CapText("bold");
  parts.Dim = CapText("dim");
  parts.Reverse = CapText("rev");
  if (T.Colours == NoColour) return;
  for (int fg = 0; fg < 16; ++fg) parts.Fore[fg] = ColourText("setaf", "setf", fg);
  for (int bg = 0; bg < 8; ++bg) parts.Back[bg] = ColourText("setab", "setb", bg);
}

// One attribute's look in w: its video attributes, the colours, and whether it shows
// only blanks.
void PrepareLook(CellWriter& w, const LookParts& parts, uint8_t attr) {
  bool& blank = w.Blank[attr];
  int video = (attr & 0x80) ? Blink : 0;
  int fg = attr & 15, bg = (attr >> 4) & 7;
  blank = false;
  switch (T.Colours) {
    case SixteenColours:
      break;
    case EightColours:
      if (fg & 8) video |= Bold;
      fg &= 7;
      if (!T.PairsFromOne && fg == 0 && bg == 0) {
        // Black on black without a pair of its own: grey on black shows the same
        // blank, and dark grey becomes dim grey where the terminal has dim.
        if (!(video & Bold)) blank = true;
        if ((video & Bold) && T.HasDim) video = (video & ~Bold) | Dim;
        fg = 7;
      }
      break;
    case NoColour:
      if (fg == bg) blank = true;  // the same colour on itself shows nothing
      if (fg & 8) video |= Bold;
      if (bg > (fg & 7)) video |= Reverse;
      break;
  }
  if (T.Colours != NoColour) video &= ~T.NoColourVideo;
  std::string& look = w.Look[attr];
  look = parts.Plain;
  if (video & Blink) look += parts.Blink;
  if (video & Bold) look += parts.Bold;
  if (video & Dim) look += parts.Dim;
  if (video & Reverse) look += parts.Reverse;
  w.Video[attr] = video;
  if (T.Colours == NoColour) return;
  w.Fore[attr] = parts.Fore[fg];
  w.Back[attr] = parts.Back[bg];
  look += w.Fore[attr] + w.Back[attr];
}

std::string FormatMove(int x, int y) { return Padded(Ti->Tiparm(Cap("cup"), y, x)); }

// The terminal's last cell, on a terminal that would scroll writing it: with the
// automatic margins off for it, or written one column early and pushed into place by
// inserting the cell before it. Without either it stays as it is.
void PutLastCell(CellWriter& w, int y, const ScreenCell* row) {
  int x = w.Cols - 1;
  if (Cap("rmam") && Cap("smam")) {
    MoveCursor(w, x, y);
    w.Out += CapText("rmam");
    WriteCell(w, x, row[x]);
    w.Out += CapText("smam");
    w.X = -1;
    return;
  }
  bool insertMode = Cap("smir") && Cap("rmir");
  if (!insertMode && !Cap("ich1") && !Cap("ich")) return;
  MoveCursor(w, x - 1, y);
  WriteCell(w, x - 1, row[x]);
  w.X = -1;
  MoveCursor(w, x - 1, y);
  if (insertMode) {
    w.Out += CapText("smir");
    WriteCell(w, x - 1, row[x - 1]);
    w.Out += CapText("rmir");
  } else {
    w.Out += Cap("ich1") ? CapText("ich1") : Padded(Ti->Tiparm(Cap("ich"), 1));
    WriteCell(w, x - 1, row[x - 1]);
  }
  w.X = -1;
}

void Prepare() {
  CellWriter& w = T.W;
  ResetCellWriter(w);
  PrepareCellGlyphs(w, true);  // written in UTF-8, whatever the locale
  ChooseColours();
  LookParts parts;
  PrepareLookParts(parts);
  for (int attr = 0; attr < 256; ++attr) PrepareLook(w, parts, static_cast<uint8_t>(attr));
  w.FormatMove = FormatMove;
  w.Reset = CapText("sgr0");
  w.MoveKeepsLook = Ti->Tigetflag("msgr") > 0;
  w.LastCellScrolls = Ti->Tigetflag("am") > 0;
  w.LastCell = PutLastCell;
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
  for (const auto& k : Keys)
    if (const char* seq = Cap(k.Cap)) AddKeySequence(seq, k.Scan);
}

void Send() { SendCells(T.W); }

// The keys send the sequences the description names only in keypad transmit mode.
void KeypadOn() {
  if (T.KeypadOn) return;
  T.W.Out += CapText("smkx");
  T.KeypadOn = true;
}

// Plain attributes and colours, the keypad as it was, the cursor shown: the terminal
// as a shell expects it.
void Unwind() {
  T.W.Out += CapText("sgr0") + CapText("op");
  if (T.KeypadOn) T.W.Out += CapText("rmkx");
  T.KeypadOn = false;
  T.W.Out += CapText("cnorm");
  T.CursorShown = -1;
  ForgetTerminalState(T.W);
}

void Begin(bool full) {
  if (!full) return;
  KeypadOn();
  T.W.Out += CapText("sgr0") + CapText("clear");
  ForgetTerminalState(T.W);
  T.CursorShown = -1;
}

void Put(int y, const ScreenCell* row, int x, int n) { PutCells(T.W, y, row, x, n); }

void End(int x, int y, bool visible) {
  MoveCursor(T.W, x, y);
  if (static_cast<int>(visible) != T.CursorShown) {
    T.W.Out += CapText(visible ? "cnorm" : "civis");
    T.CursorShown = visible;
  }
  Send();
}

void Bell() {
  T.W.Out += Cap("bel") ? CapText("bel") : CapText("flash");
  Send();
}

void Resize(int rows, int cols) { ResizeCells(T.W, rows, cols); }

// The program starts where the door's cursor stands, as it would have on the PC.
void Release(int x, int y) {
  Unwind();
  MoveCursor(T.W, x, y);
  Send();
}

// The door's last screen stays; the shell goes on in the bottom row.
void Stop() {
  Unwind();
  MoveCursor(T.W, 0, T.W.Rows - 1);
  Send();
  Ti->DelCurterm(*Ti->CurTerm);
}

constexpr RendererOps TerminfoOps = {Begin, Put, End, Bell, Resize, Release, Stop};

}  // namespace

void LoadTerminfoBackend() { Ti = TerminfoLibrary(); }

const RendererOps* StartTerminfoBackend(bool& unknown, std::string& why) {
  T = Terminfo{};
  LoadTerminfoBackend();
  int found = 0;
  unknown = !Ti || Ti->Setupterm(nullptr, ConsoleTtyFd(), &found) != OK || found != 1;
  if (unknown) return nullptr;
  if (!Cap("cup")) {
    const char* term = std::getenv("TERM");
    why = "terminal type " + std::string(term ? term : "") + " cannot place the cursor";
    Ti->DelCurterm(*Ti->CurTerm);
    return nullptr;
  }
  UseRawModes();
  Prepare();
  LearnKeySequences();
  return &TerminfoOps;
}
