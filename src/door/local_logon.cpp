#include "door/local_logon.h"

#include "door/startup_report.h"
#include "platform/console/console.h"
#include "util/text_helpers.h"

namespace {

constexpr uint8_t PlainAttr = 7;
constexpr uint8_t Enter = 13;
constexpr uint8_t Backspace = 8;

// One line typed at the local keyboard, echoed, with Backspace taking back the last
// character. Extended keys and other control codes are not part of a name.
std::string ReadLocalLine() {
  std::string line;
  for (;;) {
    uint8_t key = ReadKey();
    if (key == 0) {
      ReadKey();
    } else if (key == Enter) {
      ConsoleWrite("\r\n", PlainAttr);
      return line;
    } else if (key == Backspace) {
      if (!line.empty()) {
        line.pop_back();
        ConsoleWrite("\b \b", PlainAttr);
      }
    } else if (key >= ' ' && line.size() < MaxText) {
      line += static_cast<char>(key);
      ConsoleWriteChar(key, PlainAttr);
    }
  }
}

}  // namespace

std::string LocalLogon() {
  ConsoleBeside(0);  // no caller's line: the terminal at hand is the sysop's
  RequireLocalScreen();
  LocalMessage("\xFE Local Logon");
  std::string name;
  while (name.empty()) {
    ConsoleWrite("\xFE Please enter your name: ", PlainAttr);
    name = ReadLocalLine();
  }
  return name;
}
