// The line chat for a caller whose terminal takes no ANSI: both sides write one after
// the other in the scrolling text, with a word wrap at the right edge.
#include <string>

#include "door/caller_charset.h"
#include "door/caller_info.h"
#include "door/chat_internal.h"
#include "door/key_input.h"
#include "door/screen_save.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/idle.h"
#include "term/door_output.h"

namespace {

constexpr char Esc = 27, Cr = 13, Backspace = 8;
constexpr int64_t RefreshSeconds = 60;
constexpr int LineColumns = 79;
constexpr unsigned EndPauseMs = 1000;

// Columns 1..79 of the row the local cursor stands on.
std::string CursorRowText() {
  int x1, y1, x2, y2;
  GetTextWindow(x1, y1, x2, y2);
  uint8_t cells[LineColumns * 2];
  int row = y1 + WhereY() - 1;
  SaveScreenRect(1, row, LineColumns, row, cells);
  std::string text;
  for (int x = 0; x < LineColumns; ++x) text += static_cast<char>(cells[x * 2]);
  return text;
}

// In the last column the unfinished word is taken back and written again on a new line.
void EchoWithWrap(char key) {
  if (WhereX() != 80) {
    DoorWrite(std::string(1, key));
    return;
  }
  std::string line = CursorRowText();
  size_t blank = line.find_last_of(' ');
  if (blank == std::string::npos || blank == 0) {
    DoorWrite(std::string(1, key));
    return;
  }
  std::string word = line.substr(blank + 1);
  DoorWriteRepeat("\b \b", static_cast<int>(word.size()));
  DoorWriteLn(" ");
  DoorWrite(word + key);
}

void ChatKey(char key) {
  if (key == Cr) {
    DoorWriteLn("");
    DoorWriteLn("");
  } else if (key == ' ' || key == Backspace) {
    DoorWrite(std::string(1, key));
  } else {
    EchoWithWrap(key);
  }
}

// False once the sysop has ended the chat.
bool SysopTurn() {
  ColorWhite();
  char key = LocalKey();
  if (key == 0) return true;
  if (key == Esc) return false;
  ChatKey(key);
  return true;
}

// False while no key has come whole (the rest of a UTF-8 character still on its way).
bool CallerTurn() {
  int16_t key = NextCallerKey();
  if (key < 0) return false;
  ColorLightCyan();
  ChatKey(static_cast<char>(key));
  return true;
}

}  // namespace

void LineChat(int64_t started) {
  bool remote = CallerInfo.BaudRate != 0;
  int64_t noted = started;
  ColorLightMagenta();
  DoorWriteLn("");
  DoorWriteLn("Chat mode entered..........");
  DoorWriteLn("");
  for (;;) {
    if (remote && !CarrierPresent()) StopOnLostCarrier();
    if (SecondReached(noted + RefreshSeconds + 1)) {
      DrawStatusLine(false);
      noted = MonotonicSeconds();
    }
    bool local = KeyPressed();
    if (local && !SysopTurn()) break;
    bool received = remote && CallerTurn();
    if (!local && !received) Idle();
  }
  ColorLightMagenta();
  DoorWriteLn("");
  DoorWriteLn("Chat mode ended..........");
  Delay(EndPauseMs);
}
