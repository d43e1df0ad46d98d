#include "term/menu.h"

#include <string>

#include "platform/clock.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"

namespace {

// Indent and run of every line fill this many columns, so that the brackets of all lines
// and of the prompt stand in one column.
constexpr int LeadWidth = 23;

std::string Rules(int n) { return std::string(n, '\xC4'); }

void WriteMenuLine(int indent, char key, const std::string& label) {
  using enum PcColor;
  // Dark grey before the indent too: a first line right under the title bar would
  // otherwise show its blanks in the bar's blue.
  WritePieces({{DarkGray, std::string(indent, ' ') + Rules(LeadWidth - indent) + "[ "},
               {White, std::string(1, key)}, {DarkGray, " ]\xC4\xC4\xC4[ "}, {Cyan, label},
               {DarkGray, "]"}});
  DoorNewLine();
}

std::string MenuKeys(std::span<const MenuCommand> commands) {
  std::string keys;
  for (const MenuCommand& command : commands) keys += command.Key;
  return keys;
}

const MenuCommand& CommandFor(std::span<const MenuCommand> commands, char key) {
  for (const MenuCommand& command : commands)
    if (command.Key == key) return command;
  return commands.back();  // not reached: the prompt takes only the commands' keys
}

}  // namespace

void WriteMenuLines(std::span<const MenuCommand> commands, int firstIndent) {
  int indent = firstIndent;
  for (const MenuCommand& command : commands) {
    if (command.Label == nullptr) continue;
    WriteMenuLine(indent, command.Key, command.Label);
    --indent;
  }
}

void WriteMenuPrompt() {
  using enum PcColor;
  WritePieces({{DarkGray, Rules(LeadWidth) + "[ "}, {White, "Which "}, {DarkGray, "] "},
               {White, ": "}});
}

void RunMenu(std::span<const MenuCommand> commands, void (*draw)()) {
  for (;;) {
    draw();
    WriteMenuPrompt();
    const MenuCommand& command = CommandFor(commands, HotKeyPrompt(MenuKeys(commands)));
    ColorCyan();
    DoorWriteLn(command.Echo);
    Delay(250);
    if (command.Action == nullptr) return;
    command.Action();
  }
}
