/*
 * Runs a program on pseudo-terminals and renders its output with libvterm, so that tests can wait
 * for text and check colours, cursor and exit status. Door::Start forks the process; the waiting
 * methods then loop over PumpOnce, which polls the ptys, standard error and the pidfd and takes in
 * what has arrived. Terminal::Feed converts the bytes and hands them to libvterm, whose screen
 * model the queries read. No thread works in the background: output and the door's end are noticed
 * only while some call pumps, so a test has to wait or pump before it looks.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "platform/console/cp437.h"

namespace e2e {

namespace {

// RunChild closes the descriptors on both sides of this number, which must stay above the standard
// streams 0 to 2.
constexpr int ConsoleFd = InheritedConsoleFd;
// A preload library the dynamic loader cannot open is only warned about: the door would then run
// on the real clock.
constexpr const char* FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Picks the length by the size of the code point, which is taken as valid. U+2588 is below 0x10000
// and gives three bytes: E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Masters are non-blocking, so a full pty gives EAGAIN; poll then waits up to a second for room
// before the write is tried again. Partial writes advance data and shrink len.
void WriteAll(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n > 0) {
      data += n;
      len -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the other side is gone; what the test waits for will say so
    }
  }
}

// The terminal's answers to the program's queries (device attributes, cursor position).
void SendReply(const char* s, size_t len, void* user) {
  WriteAll(static_cast<Terminal*>(user)->Master, s, len);
}

// Returning 1 accepts properties that are not tracked here too; libvterm drops a change its
// callback refuses, such as the switch to the alternate screen.
int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Terminal*>(user)->CursorShown = val->boolean;
  return 1;
}

// Callbacks left null are skipped by libvterm. It keeps the pointer to this table, which therefore
// has to outlive every Terminal.
const VTermScreenCallbacks ScreenCallbacks = [] {
  VTermScreenCallbacks cb{};
  cb.settermprop = SetTermProp;
  return cb;
}();

// The renderer gives ncurses the PC's colours in curses numbering (red where the PC
// has blue); the caller's terminal gets ANSI digits, numbered the same way.
constexpr int PcFromAnsi[8] = {Black, Red, Green, Brown, Blue, Magenta, Cyan, LightGray};

// Gives -1 for a direct RGB colour or a palette index above 15. Index 1 (ANSI red) becomes 4, and
// with bold 12; index 9 becomes 12 by itself. A default colour returns the fallback before bold is
// looked at.
int PcColourOf(const VTermColor& c, bool bold, int fallback) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return fallback;
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx >= 16) return -1;
  int idx = c.indexed.idx;
  int pc = PcFromAnsi[idx & 7] + (idx & 8);
  if (bold && idx < 8) pc |= 8;
  return pc;
}

// Keeps the tail of a dump on one line: a line feed shows as \x0A, and a UTF-8 glyph as its
// separate bytes.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "\\e";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

// ---- Terminal ----

Terminal::Terminal(bool cp437Bytes) : Cp437(cp437Bytes) {
  // Lines and Columns already hold their in-class defaults here, so the pty and the libvterm
  // screen below start at the same size.
  winsize size{static_cast<unsigned short>(Lines), static_cast<unsigned short>(Columns), 0, 0};
  if (openpty(&Master, &Slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return;
  }
  // Without close-on-exec a door would inherit the ptys of every other Terminal alive in the test
  // process. The copies RunChild makes with dup2 do not carry the flag.
  fcntl(Master, F_SETFD, FD_CLOEXEC);
  fcntl(Slave, F_SETFD, FD_CLOEXEC);
  // Drain reads until EAGAIN; on a blocking master its last read would hang.
  fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
  const char* name = ptsname(Master);
  // Tries whether the name opens by path at all. O_NOCTTY keeps the test process from gaining a
  // controlling terminal by the attempt.
  int probe = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (probe >= 0) {
    close(probe);
    SlavePath = name;
  } else {
    SlaveByProc = true;
    // The path is resolved in the door itself, where self is the door and RunChild has put the
    // slave on this number.
    SlavePath = "/proc/self/fd/" + std::to_string(ConsoleFd);
  }
  Vt = vterm_new(Lines, Columns);
  // Right for code page 437 terminals too: AppendGlyphByte turns their bytes into UTF-8 before
  // libvterm sees them.
  vterm_set_utf8(Vt, 1);
  vterm_output_set_callback(Vt, SendReply, this);
  Screen = vterm_obtain_screen(Vt);
  vterm_screen_enable_altscreen(Screen, 1);
  vterm_screen_set_callbacks(Screen, &ScreenCallbacks, this);
  vterm_screen_reset(Screen, 1);
}

Terminal::~Terminal() {
  // Null when openpty failed and the constructor returned early. Screen belongs to Vt and is freed
  // with it.
  if (Vt) vterm_free(Vt);
  if (Master >= 0) close(Master);
  if (Slave >= 0) close(Slave);
}

// Parse keeps its state between calls, so a sequence split over two reads goes on where it
// stopped. Bytes collect in Parse.Pending and reach libvterm in batches through FlushPending.
void Terminal::Feed(std::string_view bytes) {
  Received.append(bytes);
  for (unsigned char b : bytes) {
    switch (Parse.State) {
      case ParseState::Text:
        FeedText(b);
        break;
      case ParseState::Esc:
        Parse.Pending.push_back(static_cast<char>(b));
        Parse.State = b == '[' ? ParseState::Csi : ParseState::Text;
        Parse.Params.clear();
        break;
      case ParseState::Csi:
        Parse.Pending.push_back(static_cast<char>(b));
        // A byte from 0x40 to 0x7E ends the sequence; the ones before it are collected. ESC [ 2 J
        // arrives here at J with Params "2", and an ANSI-BBS terminal gets ESC [ H added behind
        // it.
        if (b >= 0x40 && b <= 0x7E) {
          Parse.State = ParseState::Text;
          // ANSI-BBS terminals home the cursor on a clear; VT100-class ones leave it.
          if (AnsiBbs && b == 'J' && Parse.Params == "2") Parse.Pending += "\x1b[H";
        } else {
          Parse.Params.push_back(static_cast<char>(b));
        }
        break;
    }
  }
  // An escape sequence cut off by the end of a read is passed on as well, since libvterm keeps its
  // parser state between writes. Only a split glyph is held back.
  FlushPending();
  if (!Watches.empty()) NoteSightings();
}

void Terminal::FeedText(unsigned char b) {
  // In UTF-8 such a byte carries on the current glyph and must not count as a new column; in code
  // page 437 it is a glyph of its own.
  bool continuation = !Cp437 && (b & 0xC0) == 0x80;
  if (continuation) {
    AppendGlyphByte(b);
    return;
  }
  Parse.GlyphBytesLeft = 0;
  if (b == 0x1B) {
    // Every escape sequence may start taking away what the text before it drew: look at
    // the screen before each one.
    FlushPending();
    if (!Watches.empty()) NoteSightings();
    Parse.Pending.push_back('\x1b');
    Parse.State = ParseState::Esc;
    // The sequence may move the cursor, so the count is dropped and asked for again at the next
    // glyph. Control characters do the same below.
    Parse.Column = 0;
    return;
  }
  if (b < 0x20 || b == 0x7F) {
    Parse.Column = 0;
    // An ANSI-BBS terminal clears its screen on a form feed; VT100-class ones feed a line.
    Parse.Pending += AnsiBbs && b == '\f' ? std::string("\x1b[2J\x1b[H")
                                           : std::string(1, static_cast<char>(b));
    return;
  }
  if (AnsiBbs && Parse.Column == 0) {
    // libvterm knows the cursor only as of the bytes it was given, so the pending ones go first.
    // CursorCol is at least 1, so the answer cannot be mistaken for the 0 that means unknown.
    FlushPending();
    Parse.Column = CursorCol();
  }
  // Compared before the increment: with 80 columns it is true for the glyph about to be written in
  // column 80.
  Parse.AtEdge = Parse.Column == Columns;
  ++Parse.Column;
  // The lead byte tells the length: 0xE2 starts a glyph of three bytes.
  Parse.GlyphBytesLeft = Cp437 || b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  AppendGlyphByte(b);
}

void Terminal::AppendGlyphByte(unsigned char b) {
  if (Cp437 && b >= 0x80) {
    AppendUtf8(Parse.Pending, Cp437ToUnicode(b));
  } else {
    Parse.Pending.push_back(static_cast<char>(b));
  }
  // Goes on only when the last byte of a glyph has arrived. A count already at zero means a stray
  // continuation byte, which is passed on but completes nothing.
  if (Parse.GlyphBytesLeft == 0 || --Parse.GlyphBytesLeft > 0) return;
  // An ANSI-BBS terminal wraps as soon as column 80 is written, a VT100-class one only
  // when the next glyph comes.
  if (AnsiBbs && Parse.AtEdge) {
    // The carriage return also ends libvterm's own pending wrap, so the next glyph does not wrap a
    // second time. The column is then known without asking.
    Parse.Pending += "\r\n";
    Parse.Column = 1;
  }
}

namespace {

// The bytes at the end of text of a UTF-8 glyph still to be completed.
size_t IncompleteGlyphBytes(const std::string& text) {
  // Three bytes back are enough, as a four-byte glyph can lack no less than its last one. For text
  // ending in E2 96 the lead byte is found at back 2 and wants 3 bytes, so 2 are held.
  for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    auto b = static_cast<unsigned char>(text[text.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

// A glyph whose bytes arrived in two reads waits for its last ones: libvterm takes a
// glyph split between two of its writes for two bad ones.
void Terminal::FlushPending() {
  size_t ready = Parse.Pending.size() - IncompleteGlyphBytes(Parse.Pending);
  if (ready == 0) return;
  vterm_input_write(Vt, Parse.Pending.data(), ready);
  Parse.Pending.erase(0, ready);
}

// Each watch is filled once, at its first sighting, and stays as it was then even when the text is
// erased or drawn again elsewhere.
void Terminal::NoteSightings() {
  for (Sighting& w : Watches) {
    if (w.Seen) continue;
    int row = FindRow(w.Text);
    if (row == 0) continue;
    std::string text = RowText(row);
    size_t at = text.find(w.Text);
    int col = 1;
    // The offset counts bytes and the column characters: a text behind two three-byte block glyphs
    // is at offset 6 but in column 3.
    for (size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++col;  // one per character
    w.Seen = true;
    w.Row = row;
    w.Col = col;
    w.Fg = Fg(col, row);
    w.Bg = Bg(col, row);
    for (int r = 1; r <= Lines; ++r) w.Screen.push_back(RowText(r));
  }
}

void Terminal::Watch(std::string_view utf8) {
  Sighting w;
  w.Text = utf8;
  Watches.push_back(w);
  // Text already on the screen counts as seen at once, without waiting for more output.
  NoteSightings();
}

const Terminal::Sighting* Terminal::Seen(std::string_view utf8) const {
  // The pointer leads into Watches, so a later call of Watch may leave it dangling.
  for (const Sighting& w : Watches)
    if (w.Seen && w.Text == utf8) return &w;
  return nullptr;
}

bool Terminal::Drain() {
  char buf[4096];
  for (;;) {
    ssize_t n = read(Master, buf, sizeof buf);
    if (n > 0) {
      Feed(std::string_view(buf, static_cast<size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN means empty for now. End of file or another error gives false.
      return n < 0 && errno == EAGAIN;
    }
  }
}

void Terminal::Type(std::string_view bytes) { WriteAll(Master, bytes.data(), bytes.size()); }

void Terminal::Resize(int lines, int columns) {
  // These two bound the row and column loops and the wrap at the edge, so they have to change
  // together with libvterm's size and the pty's.
  Lines = lines;
  Columns = columns;
  vterm_set_size(Vt, lines, columns);
  winsize size{static_cast<unsigned short>(lines), static_cast<unsigned short>(columns), 0, 0};
  ioctl(Master, TIOCSWINSZ, &size);  // SIGWINCH, where the pty is someone's terminal
}

namespace {

VTermScreenCell CellOf(VTermScreen* screen, int col, int row) {
  // Starts zeroed, so a position libvterm does not accept reads as a blank.
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
  return cell;
}

}  // namespace

char32_t Terminal::CharAt(int col, int row) const {
  VTermScreenCell cell = CellOf(Screen, col, row);
  return cell.chars[0] ? cell.chars[0] : U' ';  // an erased cell is a blank
}

int Terminal::Cp437At(int col, int row) const { return UnicodeToCp437(CharAt(col, row)); }

int Terminal::Fg(int col, int row) const {
  VTermScreenCell cell = CellOf(Screen, col, row);
  return PcColourOf(cell.fg, cell.attrs.bold, LightGray);
}

int Terminal::Bg(int col, int row) const {
  VTermScreenCell cell = CellOf(Screen, col, row);
  // Bold brightens text only; a bright background needs an index from 8 to 15 of its own.
  return PcColourOf(cell.bg, false, Black);
}

bool Terminal::Blink(int col, int row) const { return CellOf(Screen, col, row).attrs.blink; }

std::string Terminal::RowText(int row, int col, int len) const {
  std::string out;
  // Stops at the right edge: 10 characters from column 78 of 80 give three. The length counts
  // cells, not bytes.
  for (int c = col; c < col + len && c <= Columns; ++c) AppendUtf8(out, CharAt(c, row));
  return out;
}

std::string Terminal::RowText(int row) const { return RowText(row, 1, Columns); }

int Terminal::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(Vt), &pos);
  return pos.col + 1;
}

int Terminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(Vt), &pos);
  return pos.row + 1;
}

int Terminal::FindRow(std::string_view utf8) const {
  // Looks at each row by itself, so a text that wraps onto the next row is not found. The topmost
  // match wins.
  for (int row = 1; row <= Lines; ++row)
    if (RowText(row).find(utf8) != std::string::npos) return row;
  return 0;
}

bool Terminal::Contains(std::string_view utf8) const { return FindRow(utf8) != 0; }

std::string Terminal::Dump() const {
  std::ostringstream out;
  out << "    +" << std::string(Columns, '-') << "+\n";
  for (int row = 1; row <= Lines; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%3d ", row);
    out << label << '|' << RowText(row) << "|\n";
  }
  out << "    +" << std::string(Columns, '-') << "+\n";
  out << "    cursor at column " << CursorCol() << ", row " << CursorRow()
      << (CursorShown ? "" : " (hidden)") << "; " << Received.size() << " bytes received";
  size_t tail = Received.size() > 300 ? Received.size() - 300 : 0;
  out << ", the last: " << Printable(std::string_view(Received).substr(tail)) << '\n';
  return out.str();
}

// ---- files and directories ----

bool Exists(const std::string& path) {
  // With an error code the check does not throw; a path that cannot be examined counts as absent.
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::string DoorConfig(std::string_view bbsType, std::string_view dropDir,
                       std::string_view lockedBaud) {
  std::string text;
  // An empty value still gets its line end, so the values after it keep their line numbers.
  for (std::string_view line : {bbsType, dropDir, std::string_view("free line"),
                                std::string_view("free line"), lockedBaud}) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

std::vector<std::string> FastClock(int rate, std::string_view startAt) {
  // Without a start time the clock begins at the present: rate 60 gives "+0 x60", where an hour
  // passes in a minute.
  std::string when = startAt.empty() ? std::string("+0") : "@" + std::string(startAt);
  return {std::string("LD_PRELOAD=") + FakeTimeLibrary,
          "FAKETIME=" + when + " x" + std::to_string(rate)};
}

std::vector<std::string> SteppedClock(const std::string& offsetFile) {
  // Without FAKETIME_NO_CACHE libfaketime would go on using an offset it had read earlier, and a
  // step would show late.
  return {std::string("LD_PRELOAD=") + FakeTimeLibrary, "FAKETIME_TIMESTAMP_FILE=" + offsetFile,
          "FAKETIME_NO_CACHE=1", "DONT_FAKE_MONOTONIC=1"};
}

// ---- the door process ----

namespace {

// Built from scratch, with only PATH taken from the test process, so the user's locale or terminal
// settings cannot change a result. Console set to false wins over ConsoleIsTerminal.
std::vector<std::string> DoorEnvironment(const Terminal& console, const DoorOptions& options) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> env{
      std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"),
      "HOME=/tmp",
      "TERM=xterm-256color",
      "TZ=UTC",
      "QUARRYBOX_CONSOLE=" + (!options.Console            ? std::string("none")
                              : options.ConsoleIsTerminal ? std::string("tty")
                                                          : console.SlavePath),
  };
  for (const std::string& extra : options.Env) {
    bool unset = extra.find('=') == std::string::npos;
    // The name keeps its equals sign, so that replacing TERM leaves a variable like TERMINFO
    // alone. A bare "TZ" becomes "TZ=" and only removes.
    std::string name = unset ? extra + "=" : extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    if (!unset) env.push_back(extra);
  }
  return env;
}

// The pointers lead into the strings themselves, so texts must stay alive and unchanged until
// execve has run. The null at the end is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// A BBS hands the door its caller's line in raw mode.
void MakeRaw(int fd) {
  // In the default mode the pty would echo the input and turn a carriage return into a line feed.
  termios tio;
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
}

// Runs in the forked child and leaves only through execve or _exit, so the test process's exit
// handlers and buffered output are not run a second time. Exit code 126 means the directory
// failed, 127 the program.
[[noreturn]] void RunChild(const std::string& directory, const Terminal& console,
                           const Terminal* caller, const DoorOptions& options, int errFd,
                           char** argv, char** envp) {
  // A process can take a controlling terminal only as leader of a session without one. The new
  // session also forms the process group that the destructor kills.
  setsid();
  if (chdir(directory.c_str()) != 0) _exit(126);
  if (options.ConsoleIsTerminal) ioctl(console.Slave, TIOCSCTTY, 0);
  if (caller) {
    dup2(caller->Slave, 0);
    dup2(caller->Slave, 1);
    // A session has one controlling terminal, so the console goes first when both options are set.
    if (options.CallerIsTerminal && !options.ConsoleIsTerminal) ioctl(0, TIOCSCTTY, 0);
  } else {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
  }
  // Comes before the copy onto ConsoleFd, which would overwrite errFd if it had that number.
  dup2(errFd, 2);
  if (console.SlaveByProc) {
    dup2(console.Slave, ConsoleFd);
    fcntl(ConsoleFd, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
  }
  // Closes 3 to 8, then everything from 10 up, or from 9 when the console is opened by path. This
  // leaves the door no end of another door's ptys or pipes.
  close_range(3, ConsoleFd - 1, 0);
  close_range(console.SlaveByProc ? ConsoleFd + 1 : ConsoleFd, ~0U, 0);
  // A blocked signal mask and ignored signals survive execve, so the door would otherwise inherit
  // whatever the test runner had set.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

Door::Door() = default;

Door::~Door() {
  if (Pid > 0 && !Ended) {
    kill(-Pid, SIGKILL);  // the door and whatever it started, all in its own session
    // Reaches a child that has not got as far as setsid, when no group with this number exists
    // yet.
    kill(Pid, SIGKILL);
    waitpid(Pid, &Status, 0);
  }
  if (PidFd >= 0) close(PidFd);
  if (ErrPipe >= 0) close(ErrPipe);
}

testing::AssertionResult Door::Start(const std::string& directory, const DoorOptions& options) {
  // Pid is not reset when the door ends, so each Door serves for a single run.
  if (Pid > 0) return testing::AssertionFailure() << "the door was started already";
  std::vector<std::string> args{options.Program};
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  std::vector<std::string> env = DoorEnvironment(Console, options);
  // Prepared before the fork, which leaves the child little more than system calls to make.
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  HasCaller = options.CallerLine;
  // The mode belongs to the pty, not to a descriptor; set before the fork, it holds from the
  // door's first byte.
  if (HasCaller) MakeRaw(Caller.Slave);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return testing::AssertionFailure() << "pipe2 failed";
  StartedAt = std::chrono::steady_clock::now();
  Pid = fork();
  if (Pid < 0) return testing::AssertionFailure() << "fork: " << std::strerror(errno);
  if (Pid == 0)
    RunChild(directory, Console, HasCaller ? &Caller : nullptr, options, err[1], argv.data(),
             envp.data());
  // While this copy of the write end stayed open, the pipe would never report end of file.
  close(err[1]);
  ErrPipe = err[0];
  fcntl(ErrPipe, F_SETFL, fcntl(ErrPipe, F_GETFL) | O_NONBLOCK);
  // A pidfd becomes readable when the process ends, so one poll can wait for the exit and for
  // output together.
  PidFd = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
  if (PidFd < 0) return testing::AssertionFailure() << "pidfd_open: " << std::strerror(errno);
  return testing::AssertionSuccess();
}

void Door::Reap() {
  if (Ended || Pid <= 0) return;
  // Status holds a result only once Ended is set, and a process can be reaped only once, hence the
  // guard above.
  if (waitpid(Pid, &Status, WNOHANG) == Pid) Ended = true;
}

// Waits for the first event, then takes in everything available. False means that the time ran out
// or poll was interrupted; callers work out their remaining time and try again.
bool Door::PumpOnce(Millis timeout) {
  // Four at most: two masters, standard error and the pidfd.
  pollfd fds[4];
  int n = 0;
  if (ServeConsole) fds[n++] = {Console.Master, POLLIN, 0};
  if (HasCaller) fds[n++] = {Caller.Master, POLLIN, 0};
  int errAt = -1, pidAt = -1;
  if (ErrPipe >= 0) {
    errAt = n;
    fds[n++] = {ErrPipe, POLLIN, 0};
  }
  if (PidFd >= 0 && !Ended) {
    pidAt = n;
    fds[n++] = {PidFd, POLLIN, 0};
  }
  int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(timeout.count()));
  if (ready <= 0) return false;
  if (ServeConsole) Console.Drain();
  if (HasCaller) Caller.Drain();
  // Any event counts, as a closed pipe may report only a hang-up and no readable data.
  if (errAt >= 0 && fds[errAt].revents) {
    char buf[1024];
    ssize_t got;
    while ((got = read(ErrPipe, buf, sizeof buf)) > 0) Stderr.append(buf, static_cast<size_t>(got));
    if (got == 0) {
      // Left in the set, a pipe at end of file would make every later poll return at once.
      close(ErrPipe);
      ErrPipe = -1;
    }
  }
  if (pidAt >= 0 && fds[pidAt].revents) {
    Reap();
    // What the door wrote before it ended is in the ptys by now.
    if (ServeConsole) Console.Drain();
    if (HasCaller) Caller.Drain();
  }
  return true;
}

void PumpDoors(const std::vector<Door*>& doors, Millis timeout) {
  std::vector<pollfd> fds;
  std::vector<Door*> owners;
  for (Door* door : doors) {
    // An ended door's pidfd stays readable and would keep poll from ever waiting, so it is left
    // out, as are descriptors that are not open.
    for (int fd : {door->Console.Master, door->HasCaller ? door->Caller.Master : -1,
                   door->ErrPipe, door->Ended ? -1 : door->PidFd}) {
      if (fd < 0) continue;
      fds.push_back({fd, POLLIN, 0});
      owners.push_back(door);
    }
  }
  if (poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0) return;
  Door* served = nullptr;
  for (size_t i = 0; i < fds.size(); ++i) {
    // One door's descriptors stand next to each other, so comparing with the last door served is
    // enough to pump it once per round.
    if (fds[i].revents == 0 || owners[i] == served) continue;
    served = owners[i];
    served->PumpOnce(Millis{0});
  }
}

bool Door::WaitUntil(const std::function<bool()>& pred, Millis timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before any pumping, so a condition that already holds succeeds even with a timeout of
    // zero.
    if (pred()) return true;
    if (Ended) {
      PumpOnce(Millis{0});  // the last of standard error; nothing else can change now
      return pred();
    }
    auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without end, so the loop stops here first.
    if (left.count() <= 0) return false;
    PumpOnce(left);
  }
}

testing::AssertionResult Door::WaitForText(std::string_view utf8, Millis timeout) {
  // The screen is looked at between pumps, so a text drawn and erased within one pump is missed;
  // Watch with WaitForSeen catches it.
  if (WaitUntil([&] { return Console.Contains(utf8); }, timeout))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "no \"" << utf8 << "\" on the sysop's screen within " << timeout.count() << " ms\n"
         << Dump();
}

testing::AssertionResult Door::WaitForRow(int row, std::string_view utf8, Millis timeout) {
  if (WaitUntil([&] { return Console.RowText(row).find(utf8) != std::string::npos; }, timeout))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "no \"" << utf8 << "\" on row " << row << " of the sysop's screen within "
         << timeout.count() << " ms\n"
         << Dump();
}

testing::AssertionResult Door::WaitForSeen(std::string_view utf8, Millis timeout) {
  // Needs Console.Watch with exactly the same text beforehand, else Seen has nothing to find.
  if (WaitUntil([&] { return Console.Seen(utf8) != nullptr; }, timeout))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\"" << utf8 << "\" never showed on the sysop's screen"
                                     << " within " << timeout.count() << " ms\n"
                                     << Dump();
}

testing::AssertionResult Door::WaitForCallerText(std::string_view utf8, Millis timeout) {
  if (WaitUntil([&] { return Caller.Contains(utf8); }, timeout)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "no \"" << utf8 << "\" on the caller's screen within " << timeout.count() << " ms\n"
         << Dump();
}

testing::AssertionResult Door::WaitForExit(Millis timeout) {
  if (WaitUntil([&] { return Ended; }, timeout)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the door still runs after " << timeout.count() << " ms\n"
                                     << Dump();
}

void Door::Settle(Millis quiet, Millis timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Ended && std::chrono::steady_clock::now() < deadline) {
    // Received only grows, so an unchanged total means a round without output. With the defaults,
    // 300 ms of silence end the wait, while a door that draws every 100 ms is followed for up to
    // 15 s.
    size_t before = Console.Received.size() + Caller.Received.size();
    PumpOnce(quiet);
    if (Console.Received.size() + Caller.Received.size() == before) return;
  }
}

void Door::Pump(Millis span) {
  auto deadline = std::chrono::steady_clock::now() + span;
  // Returns early when the door ends.
  while (!Ended) {
    auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    PumpOnce(left);
  }
}

int Door::ExitCode() const { return Ended && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }

int Door::TermSignal() const { return Ended && WIFSIGNALED(Status) ? WTERMSIG(Status) : 0; }

void Door::Kill(int signal) {
  // After Reap the number may belong to another process, so nothing is sent then. The signal goes
  // to the door alone, not to its group.
  if (Pid > 0 && !Ended) kill(Pid, signal);
}

std::string Door::Dump() const {
  std::ostringstream out;
  out << "sysop's screen:\n" << Console.Dump();
  if (HasCaller) out << "caller's screen:\n" << Caller.Dump();
  if (Ended) {
    if (WIFEXITED(Status)) out << "the door ended with exit code " << WEXITSTATUS(Status) << '\n';
    if (WIFSIGNALED(Status)) out << "the door was ended by signal " << WTERMSIG(Status) << '\n';
  } else {
    out << "the door is still running\n";
  }
  if (!Stderr.empty()) out << "standard error:\n" << Stderr << '\n';
  return out.str();
}

void DumpOnFailure(const Door& door) {
  // Flushed at once, so the dump is in the log even if the test process dies soon after.
  if (testing::Test::HasFailure()) std::cout << door.Dump() << std::flush;
}

}  // namespace e2e
