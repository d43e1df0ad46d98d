// The basket's menu: continue to the download, change the basket or the protocol, or
// go back to the main menu.
#include "caller/download_basket.h"

#include "caller/send_files.h"
#include "catalogue/records.h"
#include "door/call_state.h"
#include "platform/clock.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"

namespace {

// The wait leaves the word readable before the next screen replaces it.
void Echo(const std::string& word) {
  DoorWriteLn(word);
  Delay(250);
}

void ShowCurrentProtocol() {
  using enum PcColor;
  DoorNewLine();
  WritePieces({{White, " [ "}, {LightBlue, "Current protocol "}, {White, ": "},
               {LightCyan, ProtocolName(Call.CurrentProtocol)}, {White, " ]"}});
  DoorNewLine();
}

void ShowBasketMenu() {
  WriteKeyWords(PromptKeys, {{" [", "C", "]", "ontinue "},
                             {"[", "D", "]", "elete files "},
                             {"[", "A", "]", "dd files "},
                             {"[", "P", "]", "rotocol "},
                             {"[", "Q", "]", "uit "},
                             {.Open = ": "}});
}

// Asked only when the sysop lets callers log off after a download.
bool LogoffChoice() {
  if (!Records.Settings.LogoffToggle) return false;
  DoorNewLine();
  WriteFieldLabel(" Logoff after download ");
  char key = HotKeyPrompt("YN");
  ColorLightCyan();
  Echo(key == 'Y' ? "Yes" : "No");
  return key == 'Y';
}

}  // namespace

void ChooseProtocol() {
  // The pieces run together on screen, so the "YModem-" closing the X piece is the start of the
  // label for G.
  WriteKeyWords(PromptKeys, {{" [", "Z", "]", "Modem "},
                             {"[", "Y", "]", "Modem "},
                             {"[", "X", "]", "Modem YModem-"},
                             {"[", "G", "] : "}});
  // Turns the key into lower case, 'Z' (90) to 90 - 65 + 97 = 122, 'z'. The switches on
  // CurrentProtocol compare lower-case letters, and an upper-case one would fall through to their
  // ZModem default.
  char protocol = static_cast<char>(HotKeyPrompt("ZYXG") - 'A' + 'a');
  ColorLightCyan();
  Echo(ProtocolName(protocol));
  Call.CurrentProtocol = protocol;
}

// Each pass draws the basket again, so a deleted or added file or a new protocol shows at once in
// the totals and times. Only Continue and Quit leave the loop.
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
        // The copy has to come first, because it fills the staging directory and records whether
        // it was completed. SendMarkedFiles is called even after a failed copy: it then reports
        // and logs the failure, removes the directory and ends the transfer.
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
