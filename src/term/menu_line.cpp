#include "term/menu_line.h"

#include "term/door_output.h"

namespace {

const std::string Rule = "\xC4";
constexpr int PromptRun = 23;

}  // namespace

void WriteMenuLine(int indent, int run, char key, const std::string& label) {
  // Dark grey before the indent too: a first line right under the title bar would
  // otherwise show its blanks in the bar's blue.
  ColorDarkGray();
  DoorWriteRepeat(" ", indent);
  DoorWriteRepeat(Rule, run);
  DoorWrite("[ ");
  ColorWhite();
  DoorWrite(std::string(1, key));
  ColorDarkGray();
  DoorWrite(" ]\xC4\xC4\xC4[ ");
  ColorCyan();
  DoorWrite(label);
  ColorDarkGray();
  DoorWriteLn("]");
}

void WriteMenuPrompt() {
  ColorDarkGray();
  DoorWriteRepeat(Rule, PromptRun);
  DoorWrite("[ ");
  ColorWhite();
  DoorWrite("Which ");
  ColorDarkGray();
  DoorWrite("] ");
  ColorWhite();
  DoorWrite(": ");
}
