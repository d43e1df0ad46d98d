// The sysop's status rows and keys. They live on the local screen only: the caller
// never receives any of this.
#include "door/status_line.h"

#include <cstdint>
#include <string>

#include "door/caller_info.h"
#include "door/chat.h"
#include "door/dos_shell.h"
#include "door/key_input.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "util/text_helpers.h"

StatusRowsState StatusRows;

void ResetStatusRows() { StatusRows = StatusRowsState{}; }

namespace {

constexpr uint8_t StatusAttr = 0x70;
constexpr uint8_t KeyAltD = 0x20, KeyF6 = 0x40, KeyF7 = 0x41, KeyF9 = 0x43, KeyF10 = 0x44,
                  KeyHome = 0x47;
constexpr int16_t MinutesPerKey = 5;
constexpr int LastStatusColumn = 79;  // writing column 80 of row 25 would scroll the rows

// Nothing is drawn for a start column outside 1..79, and longer text is cut so that its last
// character lands on column 79: from column 66 at most 14 characters fit.
void StatusText(int column, int row, const std::string& text) {
  if (column < 1 || column > LastStatusColumn) return;
  GotoXY(column, row);
  ConsoleWrite(std::string_view(text).substr(0, LastStatusColumn - column + 1), StatusAttr);
}

std::string Width3(int16_t minutes) { return AlignRight(NumberToText(minutes), 2); }

void DrawCallData() {
  const std::string& title = CallerInfo.ProgramTitle;
  StatusText(2, 1, CallerInfo.UserName + " ");
  // Half the length is taken off to centre the title on column 40. A title of 80 characters or
  // more would start at column 0 or less, so StatusText leaves it out whole.
  StatusText(40 - static_cast<int>(title.size()) / 2, 1, title);
  StatusText(66, 1, "Time On  : " + Width3(MinutesOnline()));
  StatusText(2, 2, "Security Level: " + NumberToText(CallerInfo.SecurityLevel));
  StatusText(33, 2, "[HOME] For Help");
  std::string speed =
      CallerInfo.BaudRate != 0 ? "(" + NumberToText(CallerInfo.BaudRate) + ")" : "(LOCAL)";
  StatusText(55 - static_cast<int>(speed.size()) / 2, 2, speed);
  StatusText(66, 2, "Time Left :" + Width3(MinutesLeft()));
}

void DrawKeyHelp() {
  StatusText(2, 1, "[F6] Take 5 Minutes");
  StatusText(30, 1, "[ALT]+[D] Drop To DOS");
  StatusText(65, 1, "[F9] Quit Door");
  StatusText(2, 2, "[F7] Give 5 Minutes");
  StatusText(30, 2, "[F10] Chat Mode");
}

// The sysop may take or give time without bound, but the count must not wrap round and
// turn a long call into an expired one or the reverse.
void ChangeTimeLeft(int minutes) {
  // The sum is made in an int, so 32765 + 5 gives 32770 and is cut to 32767 before it is narrowed
  // to 16 bits.
  int changed = CallerInfo.TimeLeft + minutes;
  if (changed > INT16_MAX) changed = INT16_MAX;
  if (changed < INT16_MIN) changed = INT16_MIN;
  CallerInfo.TimeLeft = static_cast<int16_t>(changed);
  DrawStatusLine(false);
}

// Must run before any change of shape: a later first read would save the hidden shape, and
// ShowCursor could not bring the real one back.
void ReadCursorShapeOnce() {
  if (StatusRows.SavedCursorShape == CursorShapeNotRead)
    StatusRows.SavedCursorShape = GetCursorShape();
}

}  // namespace

char LocalKey() {
  uint8_t key = ReadKey();
  if (key != 0) return static_cast<char>(key);
  // A first byte of 0 announces an extended key, and this second read takes its key code.
  switch (ReadKey()) {
    case KeyAltD:
      DosShell();
      break;
    case KeyF6:
      ChangeTimeLeft(-MinutesPerKey);
      break;
    case KeyF7:
      ChangeTimeLeft(MinutesPerKey);
      break;
    case KeyF9:
      // Halt does not return, so control cannot fall into the F10 case.
      Halt(0);
    case KeyF10:
      if (!SysopChat.InChat) ChatMode();
      break;
    case KeyHome:
      StatusRows.HelpLineShown = !StatusRows.HelpLineShown;
      // The help and the call data use different columns, so the rows are cleared first or pieces
      // of the old text would stay between the new ones.
      DrawStatusLine(true);
      break;
    default:
      break;
  }
  return 0;
}

void WatchQuitKey() {
  if (TakeExtendedKey(KeyF9)) Halt(0);
}

void DrawStatusLine(bool clear) {
  HideCursor();
  // The cursor position is read before the window changes, since coordinates count from the
  // window's corner. It is put back only after the window of rows 1 to 23 is set again.
  int column = WhereX(), row = WhereY();
  SetTextWindow(1, 24, 80, 25);
  if (clear) ClearWindow(StatusAttr);
  if (StatusRows.HelpLineShown)
    DrawKeyHelp();
  else
    DrawCallData();
  SetTextWindow(1, 1, 80, 23);
  GotoXY(column, row);
  ShowCursor();
}

void RedrawStatusLine() { DrawStatusLine(true); }

void HideCursor() {
  ReadCursorShapeOnce();
  SetCursorShape(0x2000);
}

void ShowCursor() {
  ReadCursorShapeOnce();
  SetCursorShape(StatusRows.SavedCursorShape);
}
