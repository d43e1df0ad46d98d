// The basket's menu: continue to the download, change the basket or the protocol, or
// go back to the main menu.
#include "caller/download_basket.h"

#include "caller/send_files.h"
#include "catalogue/records.h"
#include "door/call_state.h"
#include "platform/clock.h"
#include "term/door_output.h"
#include "term/prompts.h"

namespace {

void Echo(const std::string& word) {
  DoorWriteLn(word);
  Delay(250);
}

// "[K]" followed by the rest of the word, in the basket's colours.
void MenuWord(const std::string& open, char key, const std::string& rest) {
  ColorWhite();
  DoorWrite(open);
  ColorLightBlue();
  DoorWrite(std::string(1, key));
  ColorWhite();
  DoorWrite("]");
  ColorGreen();
  DoorWrite(rest);
}

void ShowCurrentProtocol() {
  DoorNewLine();
  ColorWhite();
  DoorWrite(" [ ");
  ColorLightBlue();
  DoorWrite("Current protocol ");
  ColorWhite();
  DoorWrite(": ");
  ColorLightCyan();
  DoorWrite(ProtocolName(Call.CurrentProtocol));
  ColorWhite();
  DoorWriteLn(" ]");
}

void ShowBasketMenu() {
  MenuWord(" [", 'C', "ontinue ");
  MenuWord("[", 'D', "elete files ");
  MenuWord("[", 'A', "dd files ");
  MenuWord("[", 'P', "rotocol ");
  MenuWord("[", 'Q', "uit ");
  ColorWhite();
  DoorWrite(": ");
}

// Asked only when the sysop lets callers log off after a download.
bool LogoffChoice() {
  if (!Settings.LogoffToggle) return false;
  DoorNewLine();
  ColorGreen();
  DoorWrite(" Logoff after download ");
  ColorWhite();
  DoorWrite(": ");
  char key = HotKeyPrompt("YN");
  ColorLightCyan();
  Echo(key == 'Y' ? "Yes" : "No");
  return key == 'Y';
}

}  // namespace

void ChooseProtocol() {
  MenuWord(" [", 'Z', "Modem ");
  MenuWord("[", 'Y', "Modem ");
  MenuWord("[", 'X', "Modem YModem-");
  ColorWhite();
  DoorWrite("[");
  ColorLightBlue();
  DoorWrite("G");
  ColorWhite();
  DoorWrite("] : ");
  char protocol = static_cast<char>(HotKeyPrompt("ZYXG") - 'A' + 'a');
  ColorLightCyan();
  Echo(ProtocolName(protocol));
  Call.CurrentProtocol = protocol;
}

void DownloadBasket() {
  for (;;) {
    ShowBasket();
    ShowCurrentProtocol();
    ShowBasketMenu();
    char key = HotKeyPrompt("CQADP");
    ColorLightCyan();
    switch (key) {
      case 'C': {
        Echo("Continue");
        bool logoff = LogoffChoice();
        CopyMarkedFiles();
        SendMarkedFiles(logoff);
        return;
      }
      case 'D':
        Echo("Delete");
        DeleteMark();
        break;
      case 'A':
        Echo("Add");
        AddMark();
        break;
      case 'P':
        Echo("Protocol");
        ChooseProtocol();
        break;
      default:
        Echo("Quit");
        return;
    }
  }
}
