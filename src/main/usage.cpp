// The usage and the version, for a sysop at a shell.
#include "main/usage.h"

#include <cstdio>

#include "door/call_state.h"
#include "platform/settings.h"

namespace {

// Counts the indent but not the line end: 79 less 6 leaves 73 columns for words.
constexpr size_t UsageWidth = 79;
constexpr const char* Indent = "      ";

// Broken by hand, since Wrapped never sees it; it ends on the heading that PrintUsage's list of
// settings continues.
const char* const Synopsis =
    "Usage: quarrybox CONFIG [/L | IRQ]\n"
    "       quarrybox --help | --version\n"
    "\n"
    "A file-download door for bulletin-board systems. The BBS starts it for one\n"
    "caller, in the door's own directory, with the caller's drop file written.\n"
    "\n"
    "  CONFIG  the door configuration file (one named --help is given as ./--help)\n"
    "  /L      a local logon: the person at the door's own keyboard, the sysop\n"
    "  IRQ     the serial port's interrupt line, 0 to 15; 0 is the port's own\n"
    "  Later arguments are the BBS's; a line setting may take its port from one.\n"
    "\n"
    "The configuration file, five lines:\n"
    "  1  the BBS type, which names the drop file: GAP (DOOR.SYS),\n"
    "     PCB (PCBOARD.SYS), SF (SFDOORS.DAT), RBBS (DORINFO1.DEF),\n"
    "     WC (CALLINFO.BBS), TRIBBS (TRIBBS.SYS), WWIV (CHAIN.TXT) or\n"
    "     DOOR32 (DOOR32.SYS)\n"
    "  2  the directory of the drop file\n"
    "  3  free text, not used\n"
    "  4  free text, not used\n"
    "  5  a locked port speed, 0 for none\n"
    "\n"
    "Settings from the environment:\n";

// The text in lines that fit the usage's width, each after the indent.
std::string Wrapped(const std::string& text) {
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    // The last word has no space after it; taking the text's end puts start past the size, which
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    // With 60 characters in line, a 12-letter word fits (6+60+1+12 = 79) and a 13-letter one
    // starts a new line. A word too long for any line stands alone, uncut, with no blank line
    // before it.
    if (!line.empty() && std::string(Indent).size() + line.size() + 1 + word.size() > UsageWidth) {
      out += Indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // The loop writes a line only when the next word overflows it, so the last one is still held
  // here.
  return out + Indent + line + "\n";
}

void PrintUsage() {
  std::string text = Synopsis;
  for (const SettingHelp& s : SettingsHelp())
    text += std::string("  ") + s.Name + "\n" + Wrapped(s.Meaning) +
            Wrapped(std::string("default: ") + s.Default);
  text +=
      "  COMSPEC\n" +
      Wrapped("the command interpreter of the sysop's DOS shell, a DOS path") +
      Wrapped("default: the door's own command.com") +
      "\nSee quarrybox(1).\n";
  std::fputs(text.c_str(), stdout);
}

}  // namespace

// Looks at argument 1 alone, args[0] being the program's own name: a --help further along returns
// false.
bool AnswerAboutProgram(const std::vector<std::string>& args) {
  if (args.size() < 2) return false;
  if (args[1] == "--version") {
    std::printf("%s %s\n", ProgramName, ProgramVersion);
    return true;
  }
  if (args[1] != "--help") return false;
  PrintUsage();
  return true;
}
