// The main menu: one command key at a time until the caller quits to the BBS.
#include <iterator>
#include <string>

#include "caller/catalogue_listing.h"
#include "caller/download_basket.h"
#include "caller/file_marking.h"
#include "catalogue/file_list.h"
#include "catalogue/records.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "main/program.h"
#include "main/screens.h"
#include "platform/clock.h"
#include "sysop/sysop_menu.h"
#include "term/door_output.h"
#include "term/menu_line.h"
#include "term/prompts.h"
#include "util/text_helpers.h"

namespace {

// The basket works from the marks file, which is rebuilt from the catalogue first.
void DownloadMarked() {
  RebuildMarks();
  DownloadBasket();
}
void ListFiles() { ShowFileList(MarkFromList); }

// "?" only redraws, which every command does on its way back.
void RedrawMenu() {}

void ToggleColor() {
  if (CallerInfo.AnsiEnabled) {
    // Leave the caller's terminal in a plain colour while codes still reach it.
    ColorLightGray();
    CallerInfo.AnsiEnabled = false;
  } else {
    CallerInfo.AnsiEnabled = true;
  }
}

struct Command {
  char Key;
  const char* Label;  // menu line text, 20 characters; nullptr: not on the menu
  const char* Echo;
  void (*Action)();   // nullptr: leave the menu
};

// In the order of the menu screen; S is last so that it can be left off.
const Command Commands[] = {
    {'D', "Download File(s)    ", "Download Files", DownloadMarked},
    {'L', "View List of Files  ", "List Files", ListFiles},
    {'H', "Help Me!!           ", "Help!!", ShowCallerHelp},
    {'T', "Toggle Color        ", "Toggle Color", ToggleColor},
    {'X', "Download Filelist   ", "Download List", BuildListing},
    {'Q', "Quit to BBS         ", "Quit to BBS", nullptr},
    {'S', "Sysop Menu          ", "Sysop Menu", SysopMenu},
    {'?', nullptr, "Redraw Menu", RedrawMenu},
};

// Indent and run of every menu line fill this many columns, so that the brackets of
// all lines and of the prompt stand in one column.
constexpr int LeadWidth = 23;

const Command& CommandFor(char key) {
  for (const Command& command : Commands) {
    if (command.Key == key) return command;
  }
  return Commands[std::size(Commands) - 1];
}

}  // namespace

void ShowMainMenu() {
  DoorClearScreenWhite();
  DoorTitleBar(MenuTitle());
  DoorNewLines(3);
  int indent = 6;
  for (const Command& command : Commands) {
    if (command.Label == nullptr) continue;
    if (command.Key == 'S' && !Call.SysopAccess) continue;
    WriteMenuLine(indent, LeadWidth - indent, command.Key, command.Label);
    --indent;
  }
  DoorNewLines(2);
}

void MainMenu() {
  for (;;) {
    ShowMainMenu();
    WriteMenuPrompt();
    char key = HotKeyPrompt(Call.SysopAccess ? "XLDQTS?H" : "XLDTQ?H");
    const Command& command = CommandFor(key);
    ColorCyan();
    DoorWriteLn(command.Echo);
    Delay(250);
    if (command.Action == nullptr) return;
    command.Action();
  }
}

void ShowConnectionInfo() {
  const std::string port = NumberToText(CallerInfo.ComPort);
  DoorClearScreenWhite();
  ColorLightGray();
  DoorWriteLn("Comport = " + port);
  DoorWriteLn("Node    = " + NumberToText(CallerInfo.NodeNumber));
  DoorWriteLn("BPS     = " + NumberToText(CallerInfo.BaudRate));
  DoorWriteLn(CutText("DSZ/GSZ = " + Settings.DriverName + " port " + port));
  DoorNewLines(4);
  PausePrompt();
}
