#pragma once
// Runs the built door as a BBS would, with the sysop's console and the caller's line on
// ptys, each rendered by libvterm as a real terminal renders it.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace e2e {

using Millis = std::chrono::milliseconds;
// Generous: the door and the tests share the machine with a parallel CTest run.
constexpr Millis DefaultWait{15000};

// The bytes xterm sends for the keys the door acts on.
namespace Key {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view F6 = "\x1b[17~";
inline constexpr std::string_view F7 = "\x1b[18~";
inline constexpr std::string_view F9 = "\x1b[20~";
inline constexpr std::string_view F10 = "\x1b[21~";
inline constexpr std::string_view Home = "\x1b[H";
inline constexpr std::string_view HomeVt = "\x1b[1~";
inline constexpr std::string_view AltD = "\033d";
}  // namespace Key

// PC text colours, as the door's attributes number them.
enum PcColour {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGray,
  DarkGray,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White
};

// Where a door finds its console when the pts name cannot be opened by path (a pty of
// another devpts instance, as in some containers): the inherited descriptor.
inline constexpr int InheritedConsoleFd = 9;

// The master side of a pty and the terminal that shows what arrives on it.
struct Terminal {
  explicit Terminal(bool cp437Bytes);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Interprets bytes as if they had arrived from the program; answers its queries.
  void Feed(std::string_view bytes);
  // Reads what the pty has for us without blocking; false once nothing more can come.
  bool Drain();
  void Type(std::string_view bytes);
  // As a terminal window changes its size: the screen model and the pty's size.
  void Resize(int lines, int columns);

  // Rows and columns are 1-based, as the door counts them.
  std::string RowText(int row) const;  // UTF-8, trailing blanks kept
  std::string RowText(int row, int col, int len) const;
  char32_t CharAt(int col, int row) const;
  int Cp437At(int col, int row) const;  // -1 for a glyph outside the page
  int Fg(int col, int row) const;       // PcColour
  int Bg(int col, int row) const;
  bool Blink(int col, int row) const;
  int CursorCol() const;
  int CursorRow() const;
  bool CursorVisible() const { return CursorShown; }
  bool Contains(std::string_view utf8) const;
  // Row (1-based) where utf8 stands, or 0.
  int FindRow(std::string_view utf8) const;
  std::string Dump() const;

  // Texts that may stand on the screen only for a moment (an echo before a screen
  // clear): noted as they appear, with where, in which colours and beside what.
  struct Sighting {
    std::string Text;
    bool Seen = false;
    int Row = 0, Col = 0, Fg = -1, Bg = -1;
    std::vector<std::string> Screen;  // every row at that moment, Screen[0] the first
  };
  void Watch(std::string_view utf8);
  const Sighting* Seen(std::string_view utf8) const;  // nullptr until it has shown
  void NoteSightings();

  // How the terminal takes what arrives. A VT100-class terminal (xterm, libvterm itself)
  // leaves the cursor where it is on ESC [2J, feeds a line on a form feed and wraps at
  // column 80 only when the next glyph comes; an ANSI-BBS one homes on the clear,
  // clears on a form feed and wraps as soon as column 80 is written.
  bool AnsiBbs = false;
  bool Cp437 = false;  // each byte a code page 437 glyph, else UTF-8

  int Master = -1;
  int Slave = -1;            // kept open so the master never reads as hung up
  std::string SlavePath;     // how the door opens its side
  bool SlaveByProc = false;  // the pts name does not open here: the door inherits the fd
  bool CursorShown = true;
  int Lines = 25;
  int Columns = 80;
  std::string Received;  // every byte that arrived, unconverted
  std::vector<Sighting> Watches;
  VTerm* Vt = nullptr;
  VTermScreen* Screen = nullptr;

 private:
  // Where the bytes that arrived stand: in text or in an escape sequence, and the
  // cursor's column as far as the glyphs since the last look tell it (0: look again).
  enum class ParseState { Text, Esc, Csi };
  struct FeedParse {
    ParseState State = ParseState::Text;
    std::string Params;
    std::string Pending;  // converted, not yet given to libvterm
    int Column = 0;
    bool AtEdge = false;  // the glyph being taken stands in column 80
    int GlyphBytesLeft = 0;
  };
  void FeedText(unsigned char b);
  void AppendGlyphByte(unsigned char b);
  void FlushPending();
  FeedParse Parse;
};

struct DoorOptions {
  std::vector<std::string> Args{"door.cfg", "/L"};
  // "NAME=value", added to (or replacing) the defaults; "NAME" alone: not set at all.
  std::vector<std::string> Env;
  bool CallerLine = false;       // standard input and output on a pty, else /dev/null
  // The caller's pty is also the door's controlling terminal, as a BBS's pty spawner
  // makes it; false: a session without one, as socat or a relay starts a door.
  bool CallerIsTerminal = true;
  bool Console = true;           // false: QUARRYBOX_CONSOLE=none
  // The console's pty is the door's controlling terminal (QUARRYBOX_CONSOLE=tty), as
  // when the sysop starts the door in a terminal window; not with CallerIsTerminal.
  bool ConsoleIsTerminal = false;
  std::string Program = QUARRYBOX_BINARY;
};

// LD_PRELOAD and FAKETIME for a door whose clock runs rate times as fast.
std::vector<std::string> FastClock(int rate, std::string_view startAt = "");
// LD_PRELOAD for a door whose time of day is off by the offset in the file ("+0",
// "-3600"), read again at every clock read: writing the file steps the clock as summer
// time or the host's clock being set would, and the monotonic clock runs on untouched.
std::vector<std::string> SteppedClock(const std::string& offsetFile);

bool Exists(const std::string& path);
// A five-line door configuration with CR LF line ends.
std::string DoorConfig(std::string_view bbsType, std::string_view dropDir = "",
                       std::string_view lockedBaud = "0");

// One run of a door process.
struct Door {
  Door();
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  testing::AssertionResult Start(const std::string& directory, const DoorOptions& options = {});
  void Type(std::string_view keys) { Console.Type(keys); }
  void TypeCaller(std::string_view keys) { Caller.Type(keys); }

  // Pumps both terminals until pred holds, the door has ended and nothing more arrived,
  // or the time is up.
  bool WaitUntil(const std::function<bool()>& pred, Millis timeout = DefaultWait);
  testing::AssertionResult WaitForText(std::string_view utf8, Millis timeout = DefaultWait);
  testing::AssertionResult WaitForRow(int row, std::string_view utf8, Millis timeout = DefaultWait);
  // Waits for a text given to Console.Watch to have shown at some moment.
  testing::AssertionResult WaitForSeen(std::string_view utf8, Millis timeout = DefaultWait);
  testing::AssertionResult WaitForCallerText(std::string_view utf8, Millis timeout = DefaultWait);
  testing::AssertionResult WaitForExit(Millis timeout = DefaultWait);
  // Pumps until nothing has arrived for quiet: the door has finished drawing.
  void Settle(Millis quiet = Millis{300}, Millis timeout = DefaultWait);
  // Lets time pass while the terminals keep being served.
  void Pump(Millis span);

  bool Running() const { return Pid > 0 && !Ended; }
  int ExitCode() const;    // -1 while running or after a signal
  int TermSignal() const;  // 0 unless ended by a signal
  void Kill(int signal);
  std::string Dump() const;  // both screens and standard error

  pid_t Pid = -1;
  int PidFd = -1;
  int ErrPipe = -1;
  bool Ended = false;
  int Status = 0;
  std::string Stderr;
  std::chrono::steady_clock::time_point StartedAt;
  Terminal Console{false};
  Terminal Caller{true};
  bool HasCaller = false;
  bool ServeConsole = true;  // false: nobody reads the sysop's console, as a stalled one

 private:
  friend void PumpDoors(const std::vector<Door*>& doors, Millis timeout);
  bool PumpOnce(Millis timeout);
  void Reap();
};

// Serves the terminals of several doors at once: waits until something arrives for any
// of them, or the time is up, and takes in what has come.
void PumpDoors(const std::vector<Door*>& doors, Millis timeout);

// Fails the running test with both screens attached when it has failed already.
void DumpOnFailure(const Door& door);

}  // namespace e2e
