// The split-screen chat: the sysop writes in rows 1..10, the caller in rows 12..21,
// each pane with its own cursor, colour, word wrap and scrolling.
#include <optional>
#include <string>

#include "door/caller_charset.h"
#include "door/caller_info.h"
#include "door/chat_internal.h"
#include "door/key_input.h"
#include "door/screen_save.h"
#include "platform/console/console.h"
#include "platform/idle.h"
#include "term/door_output.h"
#include "term/pieces.h"

namespace {

constexpr char Esc = 27, FormFeed = 12, Cr = 13, Backspace = 8;
constexpr int PaneRows = 10;
constexpr int KeptRows = 4;      // the rows a scroll carries to the top of the pane
constexpr int WrapColumn = 80;   // a key here breaks the line instead of being written
constexpr int LineColumns = 79;  // what a wrapped line keeps

struct Pane {
  int FirstRow;
  PcColor Colour;
  int Col = 1;
  int Row = FirstRow;
};

struct SplitChat {
  Pane Sysop{1, PcColor::White};
  Pane Caller{12, PcColor::LightCyan};
  std::optional<PcColor> WriterColour;
};

// Up to the four rows kept for word wrap and scrolling, read as characters.
std::string RowCharacters(int firstRow, int rows, int columns) {
  uint8_t cells[KeptRows * ScreenCols * 2];
  SaveScreenRect(1, firstRow, ScreenCols, firstRow + rows - 1, cells);
  std::string text;
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < columns; ++x) text += static_cast<char>(cells[(r * ScreenCols + x) * 2]);
  return text;
}

// The door's own screen clear: a form feed clears only ANSI-BBS terminals, not the
// VT100 kind, where the old screen would stay around the panes.
void DrawPanes() {
  DoorClearScreen();
  DoorGotoXY(1, 11);
  ColorYellow();
  DoorWriteRepeat("\xCD", ScreenCols);
  DoorGotoXY(33, 11);
  DoorWrite("[");
  WritePieces({{PcColor::LightGreen, " Chat Mode "}, {PcColor::Yellow, "]"}});
  DoorGotoXY(1, 1);
  ColorWhite();
}

// Clears the pane and writes its last four rows again at its top; both screens' own
// wrap at column 80 lays the characters into rows.
void ScrollPane(const Pane& pane) {
  std::string kept = RowCharacters(pane.FirstRow + PaneRows - KeptRows, KeptRows, ScreenCols);
  DoorGotoXY(1, pane.FirstRow);
  for (int i = 0; i < PaneRows; ++i) DoorWriteLn("\x1b[K");
  DoorGotoXY(1, pane.FirstRow);
  DoorSetColor(pane.Colour, PcColor::Black);
  for (int r = 0; r < KeptRows; ++r) DoorWrite(kept.substr(r * ScreenCols, ScreenCols));
}

void NewLine(Pane& pane) {
  ++pane.Row;
  pane.Col = 1;
  if (pane.Row == pane.FirstRow + PaneRows) {
    ScrollPane(pane);
    pane.Row = pane.FirstRow + KeptRows;
  }
  DoorGotoXY(pane.Col, pane.Row);
}

// The cursor stands in column 80: the unfinished word moves to the next row.
void WordWrap(Pane& pane, char key) {
  std::string carried;
  if (key != ' ') {
    std::string line = RowCharacters(pane.Row, 1, LineColumns);
    size_t blank = line.find_last_of(' ');
    if (blank == std::string::npos) {
      DoorWriteLn("");
    } else {
      int position = static_cast<int>(blank) + 1;
      DoorWriteRepeat("\b \b", WrapColumn - position);
      carried = line.substr(blank + 1);
    }
    carried += key;
  }
  NewLine(pane);
  DoorWrite(carried);
  pane.Col = static_cast<int>(carried.size()) + 1;
}

void PaneKey(Pane& pane, char key) {
  if (key == Cr || (key == ' ' && pane.Col == LineColumns)) {
    NewLine(pane);
  } else if (key == Backspace) {
    if (pane.Col == 1) return;
    DoorWrite("\b \b");
    --pane.Col;
  } else if (pane.Col != WrapColumn) {
    DoorWrite(std::string(1, key));
    ++pane.Col;
  } else {
    WordWrap(pane, key);
  }
}

void TakePen(SplitChat& chat, Pane& pane) {
  if (chat.WriterColour == pane.Colour) return;
  DoorSetColor(pane.Colour, PcColor::Black);
  chat.WriterColour = pane.Colour;
  DoorGotoXY(pane.Col, pane.Row);
}

// False once the sysop has ended the chat.
bool SysopKey(SplitChat& chat, char key) {
  if (key == FormFeed || key == 0) return true;
  TakePen(chat, chat.Sysop);
  if (key == Esc) return false;
  PaneKey(chat.Sysop, key);
  return true;
}

void CallerKey(SplitChat& chat, char key) {
  if (key == FormFeed) return;
  TakePen(chat, chat.Caller);
  PaneKey(chat.Caller, key);
}

bool KeyWaiting() {
  return KeyPressed() || (CallerInfo.BaudRate != 0 && CallerKeyWaiting());
}

// After a sysop key it has acted on (F6, Home, F10...) the key wait goes on waiting for
// whoever types next, so the side a key came from is told by whether it was the
// caller's.
bool NextKeyIsCallers(char& key) {
  uint32_t taken = CallerCharset.KeysTaken;
  key = DoorGetKey();
  return CallerCharset.KeysTaken != taken;
}

}  // namespace

void SplitScreenChat() {
  DrawPanes();
  SplitChat chat;
  for (;;) {
    if (!KeyWaiting()) {
      Idle();
      continue;
    }
    char key;
    if (NextKeyIsCallers(key))
      CallerKey(chat, key);
    else if (!SysopKey(chat, key))
      return;
  }
}
