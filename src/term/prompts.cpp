// The four ways the door waits for the caller. Every key comes from the door's key wait,
// so the watchdog and the sysop's keys stay in force in each of them.
#include "term/prompts.h"

#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/dos/text_file.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/term_hooks.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

constexpr char Backspace = 8;
constexpr char CtrlN = 14;
constexpr char Enter = 13;
constexpr char CtrlU = 21;
constexpr char CtrlX = 24;
constexpr const char* RubOut = "\b \b";
constexpr int PromptLength = 13;
// A page holds 20 rows: the question goes on row 22 once the cursor reaches row 21.
constexpr int LastPageRow = 20;

char UpperKey(char key) { return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 32) : key; }

bool Printable(char key) { return key >= 32 && key <= 126; }

void AskContinue() {
  static constexpr KeyColors Colors{PcColor::White, PcColor::LightBlue, PcColor::Blue};
  DoorNewLine();
  WriteKeyWords(Colors, {{"(", "C", ")", "ontinue"},
                         {", (", "S", ")", "top"},
                         {", (", "N", ")", "onstop "},
                         {.Open = ": "}});
}

void NewCyanPage() {
  DoorClearScreenWhite();
  ColorCyan();
}

// The line as typed; each character stored is echoed as itself, or as the mask.
void EditLine(std::string& buffer, int maximum, char mask) {
  if (maximum > static_cast<int>(MaxText)) maximum = static_cast<int>(MaxText);
  buffer.clear();
  for (;;) {
    char key = NextKey();
    if (key == Enter || key == CtrlN) break;
    if (Printable(key)) {
      if (static_cast<int>(buffer.size()) < maximum) {
        buffer += key;
        DoorWrite(std::string(1, mask ? mask : key));
      }
    } else if (key == Backspace) {
      if (!buffer.empty()) {
        buffer.pop_back();
        DoorWrite(RubOut);
      }
    } else if (key == CtrlU || key == CtrlX) {
      while (!buffer.empty()) {
        buffer.pop_back();
        DoorWrite(RubOut);
      }
    }
  }
  DoorNewLine();
}

}  // namespace

char HotKeyPrompt(const std::string& allowed) {
  for (;;) {
    char key = UpperKey(NextKey());
    if (allowed.find(key) != std::string::npos) return key;
  }
}

void LineInput(std::string& buffer, int maximum) { EditLine(buffer, maximum, 0); }

void PasswordInput(std::string& buffer, int maximum) { EditLine(buffer, maximum, '*'); }

void PausePrompt() {
  int column = WhereX();
  int row = WhereY();
  if (AnsiOn()) {
    static constexpr KeyColors Colors{PcColor::Red, PcColor::White, PcColor::Blue};
    WriteKeyWords(Colors, {{"[", "\xFE", "] ", "PAUSE"}, {" [", "\xFE", "]"}});
  } else {
    DoorWrite("[\xFE] PAUSE [\xFE]");
  }
  // The blanks that wipe the prompt go out black on black.
  DoorSetColor(PcColor::Black, PcColor::Black);
  DoorGotoXY(column, row);
  NextKey();
  DoorWriteLnRepeat(" ", PromptLength);
  ColorWhite();
}

void RedPause(const std::string& line, unsigned ms) {
  ColorRed();
  DoorWriteLn(line);
  Delay(ms);
}

void PagePause() {
  DoorWriteRepeat(" ", 32);
  PausePrompt();
}

void ShowTextFile(const std::string& fileName, bool paged) {
  // A missing file gets its message and nothing else: no page was shown, so there is
  // nothing to pause after.
  if (!FileExists(fileName)) {
    RedPause(fileName + " not found!", 1500);
    return;
  }
  TextFile text;
  CheckDos(TextOpenRead(fileName, text, true));
  bool showing = true;
  bool nonstop = !paged;
  NewCyanPage();
  while (!TextEof(text)) {
    char c;
    CheckDos(TextReadChar(text, c));
    if (!showing) continue;
    DoorWrite(std::string(1, c));
    if (WhereY() <= LastPageRow || nonstop) continue;
    AskContinue();
    char key = HotKeyPrompt("CSN");
    ColorCyan();
    if (key == 'C') {
      DoorWrite("Continue");
      Delay(250);
      NewCyanPage();
    } else if (key == 'S') {
      DoorWrite("Stop");
      Delay(250);
      showing = false;
    } else {
      DoorWrite("Nonstop");
      Delay(250);
      nonstop = true;
      NewCyanPage();
    }
  }
  CheckDos(TextClose(text));
  if (showing) {
    DoorNewLine();
    PagePause();
  }
}
