#pragma once
#include <span>

// The door's menus: a table of commands drawn as sloped lines, "   ───[ K ]───[ Label ]",
// over the "[ Which ] : " prompt whose bracket stands under theirs, and run one key at a
// time.

struct MenuCommand {
  char Key;
  const char* Label;  // nullptr: not on the menu
  const char* Echo;
  void (*Action)();   // nullptr: leave the menu
};

// The lines of the commands that have a label, the first indented by firstIndent, each
// next one a column less.
void WriteMenuLines(std::span<const MenuCommand> commands, int firstIndent);
void WriteMenuPrompt();

// Until the command that leaves: draw the menu, take one of its keys, echo the command's
// word in cyan, run it.
void RunMenu(std::span<const MenuCommand> commands, void (*draw)());
