// The sysop menu: one command key at a time until Q.
#include "sysop/sysop_menu.h"

#include "door/call_state.h"
#include "sysop/add_entries.h"
#include "sysop/edit_entries.h"
#include "sysop/sysop_settings.h"
#include "term/door_output.h"
#include "term/menu.h"
#include "term/prompts.h"

namespace {

// The ? row needs an action of its own, because the null one belongs to Q, which ends the menu.
// The redraw comes from the menu being drawn again after each action.
void Nothing() {}
// Table actions take no argument, so each of these fixes the key. It must match a Key in
// TextSettings, or EditTextSetting returns without asking anything.
void EditDriverName() { EditTextSetting('C'); }
void EditZModem() { EditTextSetting('Z'); }
void EditYModem() { EditTextSetting('Y'); }
void EditYModemG() { EditTextSetting('G'); }
void EditXModem() { EditTextSetting('X'); }
void ViewLog() { ShowTextFile("ACTIVITY.LOG", true); }

// In the order of the menu screen, labels of 24 characters.
const MenuCommand Commands[] = {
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
}  // namespace

void DrawSysopMenu() {
  DoorClearScreenWhite();
  DoorTitleBar(MenuTitle());
  DoorNewLines(2);
  // Commands has fifteen rows, but ? has no label to draw, so it stays last and outside the count.
  // A new command goes before it and raises the 14.
  WriteMenuLines(Commands, 14);  // the last of the fourteen lines one column in
  DoorNewLines(2);
}

void SysopMenu() { RunMenu(Commands, DrawSysopMenu); }
