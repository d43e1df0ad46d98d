// The sysop menu: one command key at a time until Q.
#include "sysop/sysop_menu.h"

#include <iterator>
#include <string>

#include "door/call_state.h"
#include "platform/clock.h"
#include "sysop/add_entries.h"
#include "sysop/edit_entries.h"
#include "sysop/sysop_settings.h"
#include "term/door_output.h"
#include "term/menu_line.h"
#include "term/prompts.h"

namespace {

constexpr int MenuLines = 14;

struct SysopCommand {
  char Key;
  const char* Label;  // 24 characters; nullptr: not on the menu
  const char* Echo;
  void (*Action)();   // nullptr: leave the menu
};

void Nothing() {}
void EditDriverName() { EditTextSetting('C'); }
void EditZModem() { EditTextSetting('Z'); }
void EditYModem() { EditTextSetting('Y'); }
void EditYModemG() { EditTextSetting('G'); }
void EditXModem() { EditTextSetting('X'); }
void ViewLog() { ShowTextFile("ACTIVITY.LOG", true); }

// In the order of the menu screen.
const SysopCommand Commands[] = {
    {'A', "Add a File              ", "Add Files", AddEntries},
    {'C', "Change DSZ/GSZ filename ", "Change DSZ/GSZ Filename", EditDriverName},
    {'D', "Delete a File           ", "Delete Files", DeleteEntry},
    {'E', "Edit a File             ", "Edit a File", EditEntry},
    {'H', "Help Me!! (Sysop)       ", "Sysop Help", ShowSysopHelp},
    {'K', "Kill Activity.Log       ", "Kill logfile", AskKillLog},
    {'L', "Toggle Logoff Status    ", "Toggle Logoff", ToggleLogoff},
    {'S', "Sysop SecLevel          ", "Change Sysop SecLevel", EditSysopLevel},
    {'V', "View Activity.Log       ", "View Logfile", ViewLog},
    {'Z', "Edit ZModem Cmds        ", "ZModem Edit", EditZModem},
    {'Y', "Edit YModem Cmds        ", "YModem Edit", EditYModem},
    {'G', "Edit YModem-G Cmds      ", "YModem-G Edit", EditYModemG},
    {'X', "Edit XModem Cmds        ", "XModem Edit", EditXModem},
    {'Q', "Quit to Main            ", "Quit to Main", nullptr},
    {'?', nullptr, "Redraw Menu", Nothing},
};
static_assert(std::size(Commands) == MenuLines + 1);

const SysopCommand& CommandFor(char key) {
  for (const SysopCommand& command : Commands)
    if (command.Key == key) return command;
  return Commands[MenuLines];
}

}  // namespace

void DrawSysopMenu() {
  DoorClearScreenWhite();
  DoorTitleBar(MenuTitle());
  DoorNewLines(2);
  // Every line's bracket stands in column 24, so the runs grow as the indents shrink.
  for (int i = 0; i < MenuLines; ++i)
    WriteMenuLine(MenuLines - i, 9 + i, Commands[i].Key, Commands[i].Label);
  DoorNewLines(2);
}

void SysopMenu() {
  for (;;) {
    DrawSysopMenu();
    WriteMenuPrompt();
    const SysopCommand& command = CommandFor(HotKeyPrompt("ACDEGHKLQSVXYZ?"));
    ColorCyan();
    DoorWriteLn(command.Echo);
    Delay(250);
    if (command.Action == nullptr) return;
    command.Action();
  }
}
