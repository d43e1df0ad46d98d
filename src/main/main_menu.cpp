// The main menu: one command key at a time until the caller quits to the BBS.
#include <span>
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
#include "sysop/sysop_menu.h"
#include "term/door_output.h"
#include "term/menu.h"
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

// In the order of the menu screen, labels of 20 characters; S is last so that it can be
// left off.
const MenuCommand Commands[] = {
    {'D', "Download File(s)    ", "Download Files", DownloadMarked},
    {'L', "View List of Files  ", "List Files", ListFiles},
    {'H', "Help Me!!           ", "Help!!", ShowCallerHelp},
    {'T', "Toggle Color        ", "Toggle Color", ToggleColor},
    {'X', "Download Filelist   ", "Download List", BuildListing},
    {'Q', "Quit to BBS         ", "Quit to BBS", nullptr},
    {'?', nullptr, "Redraw Menu", RedrawMenu},
    {'S', "Sysop Menu          ", "Sysop Menu", SysopMenu},
};

// The S line and key only for a caller with sysop access.
std::span<const MenuCommand> OfferedCommands() {
  std::span<const MenuCommand> all(Commands);
  return Call.SysopAccess ? all : all.first(all.size() - 1);
}

}  // namespace

void ShowMainMenu() {
  DoorClearScreenWhite();
  DoorTitleBar(MenuTitle());
  DoorNewLines(3);
  WriteMenuLines(OfferedCommands(), 6);
  DoorNewLines(2);
}

void MainMenu() { RunMenu(OfferedCommands(), ShowMainMenu); }

void ShowConnectionInfo() {
  const std::string port = NumberToText(CallerInfo.ComPort);
  DoorClearScreenWhite();
  ColorLightGray();
  DoorWriteLn("Comport = " + port);
  DoorWriteLn("Node    = " + NumberToText(CallerInfo.NodeNumber));
  DoorWriteLn("BPS     = " + NumberToText(CallerInfo.BaudRate));
  DoorWriteLn(CutText("DSZ/GSZ = " + Records.Settings.DriverName + " port " + port));
  DoorNewLines(4);
  PausePrompt();
}
