// The caller's help page. The texts are fixed: they do not follow the current settings.
#include <string>

#include "door/call_state.h"
#include "main/screens.h"
#include "term/door_output.h"
#include "term/prompts.h"

namespace {

// Each row has one space fewer and one line character more than the row above, which keeps the
// bracketed keys in one column. Change both counts together.
const char* const CallerMenuLines[] = {
    "      \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ D ]\xC4\xC4\xC4[ Download File(s)    ]",
    "     \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ L ]\xC4\xC4\xC4[ View List of Files  ]",
    "    \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ H ]\xC4\xC4\xC4[ Help Me!!           ]",
    "   \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ T ]\xC4\xC4\xC4[ Toggle Color        ]",
    "  \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ X ]\xC4\xC4\xC4[ Download Filelist   ]",
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ Q ]\xC4\xC4\xC4[ Quit to BBS         ]",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ S ]\xC4\xC4\xC4[ Sysop Menu          ]",
};

// These rows repeat the keys of the main menu's command table by hand, so a key changed there must
// be changed here and in the rows above. The S row is shown even to callers whose menu leaves that
// command off.
const char* const CallerKeyLines[] = {
    "D - Download marked files, add/delete more files, change protocol, etc...",
    "L - View list of files and mark files for download.",
    "H - View this help file.",
    "T - Toggle ANSI/ASCII display.",
    "X - Download complete filelist.",
    "Q - Quit back to the BBS.",
    "S - Goto Sysop menu if seclevel is high enough.",
};

}  // namespace

void ShowCallerHelp() {
  DoorClearScreenWhite();
  DoorTitleBar(MenuTitle());
  ColorCyan();
  DoorNewLines(4);
  DoorWriteLines(CallerMenuLines);
  DoorNewLine();
  DoorWriteLines(CallerKeyLines);
  DoorNewLines(2);
  // The menu is redrawn when a command returns, and that clears the screen; without this pause the
  // page would vanish before it could be read.
  PagePause();
}
