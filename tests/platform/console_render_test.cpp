// The renderer on a real terminal: a pty whose output libvterm interprets.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "platform/settings.h"

namespace {

// The door's side: runs in the child on the pty slave and never returns.
[[noreturn]] void DrawAndQuit(int slave, const std::string& slavePath) {
  setenv("TERM", "xterm-256color", 1);
  setenv("QUARRYBOX_CONSOLE", slavePath.c_str(), 1);
  ReloadPlatformConfig();
  ConsoleStart();
  if (ConsoleHeadless()) _exit(3);
  GotoXY(1, 1);
  ConsoleWrite("\xC9\xCD\xBB", 0x1E);  // box corner, line, corner: yellow on blue
  GotoXY(1, 2);
  ConsoleWrite("\xDB\xB0\x01", 0x0C);  // full block, light shade, smiley: light red
  GotoXY(1, 25);
  ConsoleWrite("Blink", 0x87);
  // The terminal's last cell, drawn without scrolling the screen.
  VideoMemory()[ScreenRows * ScreenCols - 1] = {'Z', 0x0E};
  VideoMemoryChanged();
  GotoXY(10, 5);
  RenderConsole();
  // An outside program clears the screen; taking the terminal back repaints it.
  ConsoleSuspend();
  const char outer[] = "\x1b[H\x1b[2Jouter program";
  if (write(slave, outer, sizeof outer - 1) < 0) _exit(4);
  ConsoleResume();
  SetCursorShape(0x2000);
  RenderConsole();
  ConsoleStop();
  _exit(0);
}

std::string ReadUntilClosed(int master) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;  // EOF, or EIO once the slave's last holder has gone
    }
  }
}

struct TermProps {
  bool CursorVisible = true;
  bool CursorWasHidden = false;
  bool AltScreen = false;
};

int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* props = static_cast<TermProps*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) props->AltScreen = val->boolean;
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    props->CursorVisible = val->boolean;
    if (!val->boolean) props->CursorWasHidden = true;
  }
  return 1;
}

struct Cell {
  uint32_t Ch;
  int Fg, Bg;  // palette index, -1 for the terminal's default
  bool Blink;
};

int PaletteIndex(const VTermColor& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
}

Cell CellAt(VTermScreen* screen, int row, int col) {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
  uint32_t ch = cell.chars[0] ? cell.chars[0] : ' ';  // an erased cell is a blank
  return {ch, PaletteIndex(cell.fg), PaletteIndex(cell.bg), cell.attrs.blink != 0};
}

}  // namespace

TEST(ConsoleRender, ShowsGlyphsAndColoursAndLeavesTheLastScreenOnTheTerminal) {
  int master, slave;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(master);
    // Through the open descriptor: in a container the pty's /dev/pts name may belong
    // to another devpts instance than the one mounted.
    DrawAndQuit(slave, "/proc/self/fd/" + std::to_string(slave));
  }
  close(slave);
  std::string output = ReadUntilClosed(master);
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3 means the renderer went headless";

  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  // With the alternate screen modelled, a renderer that drew on it loses the cells
  // checked below when its end switches back to the main screen.
  vterm_screen_enable_altscreen(screen, 1);
  TermProps props;
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = SetTermProp;
  vterm_screen_set_callbacks(screen, &callbacks, &props);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, output.data(), output.size());

  struct Expected {
    int Row, Col;
    uint32_t Ch;
    int Fg, Bg;
    bool Blink;
  };
  const Expected cells[] = {
      {0, 0, 0x2554, 11, 4, false}, {0, 1, 0x2550, 11, 4, false},
      {0, 2, 0x2557, 11, 4, false}, {1, 0, 0x2588, 9, 0, false},
      {1, 1, 0x2591, 9, 0, false},  {1, 2, 0x263A, 9, 0, false},
      {24, 0, 'B', 7, 0, true},     {24, 4, 'k', 7, 0, true},
      {24, 79, 'Z', 11, 0, false},
      {2, 0, ' ', 0, 0, false},  // untouched video memory: zeros, black blanks
      {0, 3, ' ', 0, 0, false},  // the outside program's text is painted over
  };
  for (const Expected& e : cells) {
    Cell c = CellAt(screen, e.Row, e.Col);
    SCOPED_TRACE("row " + std::to_string(e.Row) + " col " + std::to_string(e.Col));
    EXPECT_EQ(c.Ch, e.Ch);
    EXPECT_EQ(c.Fg, e.Fg);
    EXPECT_EQ(c.Bg, e.Bg);
    EXPECT_EQ(c.Blink, e.Blink);
  }
  EXPECT_EQ(output.find("\x1b[?1049h"), std::string::npos);  // the main screen is kept
  EXPECT_FALSE(props.AltScreen);
  EXPECT_TRUE(props.CursorWasHidden);  // the hidden shape reached the terminal
  EXPECT_TRUE(props.CursorVisible);    // and the sysop's shell gets its cursor back
  vterm_free(vt);
}
