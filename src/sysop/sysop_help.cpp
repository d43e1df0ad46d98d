// The sysop's four help pages. The texts are fixed: they do not follow the current
// settings.
#include "door/call_state.h"
#include "sysop/sysop_menu.h"
#include "term/door_output.h"
#include "term/prompts.h"

namespace {

// A fixed copy of the menu for page 1: the same fourteen keys, order and labels as the Commands
// table in sysop_menu.cpp, so a change there has to be repeated here. Each row has one blank less
// and one \xC4 (a horizontal line in the DOS character set) more than the row above: 14 + 9 for A,
// 1 + 22 for Q. The sum stays 23, which keeps the key brackets in one column. A hex escape takes
// in every hex digit after it, so a letter from A to F can't directly follow \xC4 in the same
// literal; the bracket ends it.
const char* const SysopMenuLines[] = {
    "              \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ A ]\xC4\xC4\xC4[ Add a File              ]",
    "             \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ C ]\xC4\xC4\xC4[ Change DSZ/GSZ filename ]",
    "            \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ D ]\xC4\xC4\xC4[ Delete a File           ]",
    "           \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ E ]\xC4\xC4\xC4[ Edit a File             ]",
    "          \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ H ]\xC4\xC4\xC4[ Help Me!! (Sysop)       ]",
    "         \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ K ]\xC4\xC4\xC4[ Kill Activity.Log       ]",
    "        \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ L ]\xC4\xC4\xC4[ Toggle Logoff Status    ]",
    "       \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ S ]\xC4\xC4\xC4[ Sysop SecLevel          ]",
    "      \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ V ]\xC4\xC4\xC4[ View Activity.Log       ]",
    "     \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ Z ]\xC4\xC4\xC4[ Edit ZModem Cmds        ]",
    "    \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ Y ]\xC4\xC4\xC4[ Edit YModem Cmds        ]",
    "   \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ G ]\xC4\xC4\xC4[ Edit YModem-G Cmds      ]",
    "  \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ X ]\xC4\xC4\xC4[ Edit XModem Cmds        ]",
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4[ Q ]\xC4\xC4\xC4[ Quit to Main            ]",
};

// Pages 2 to 4: an empty text stands for an empty line.
const char* const SysopPage2[] = {
    "A - Add a file to the database.  When added files,  you will be prompted",
    "    for a filename.  The downloadable files MUST be in the subdirectory",
    "    named FILES.  The door will search this directory for the file, if",
    "    it's NOT found, you will be asked if you want to add it to the database",
    "    anyway.  If it IS found, in the FILES subdirectory,  the file will be",
    "    searched to see if it contains FILE_ID.DIZ. If so, the first 10 lines",
    "    will be read into the description, if not you must add the description",
    "    manually, and you will be prompted for the information.  The prompts",
    "    will stop when you press [ENTER] on a blank line.  You are also asked",
    "    for a password (Password protected download), and a download security",
    "    level (no-one under this security level will be able to see or download",
    "    the file).",
    "",
    "    Files that are NOT found in the FILES subdirectory will be listed as",
    "    [OFFLINE] when listing files, otherwise the actual filesize is shown.",
    "",
    "    (PKUNZIP, ARJ, and LHA > MUST < be in your path as set in",
    "    AUTOEXEC.BAT)",
};

// The K entry matches AskKillLog, which sets a flag and leaves the log in place during the call.
// The empty text at the end adds to the empty line from EndPage(1), so two stand before the pause.
const char* const SysopPage3[] = {
    "C - Allows you to change the protocol program name.  ie: DSZ, GSZ.",
    "    Ships as DSZ.  The program MUST be in your path as set in ",
    "    AUTOEXEC.BAT.  The file extension no longer needs to be specified!",
    "",
    "D - Delete a file of out the database.",
    "",
    "E - Edit a files database information.",
    "",
    "H - View this Helpfile.",
    "",
    "K - Delete Activity.Log when you logoff.",
    "",
    "L - Toggle logoff status.  (Whether or not the user can choose to logoff",
    "    after downloading the file(s)).  Ships as toggled ON.",
    "",
    "S - Set sysop security level.  No-one BELOW this security level will be",
    "    allowed to enter the Sysop area (here).  The option will not be shown",
    "    to them, nor accepted as a command.",
    "",
};

// "Z through X" follows the menu's order, not the alphabet: Z, Y, G and X, the rows of
// TextSettings marked as protocol lines, where EditTextSetting repeats this warning in red. \xFE
// is the small filled square of the DOS character set. The closing empty text has the same effect
// as on page 3.
const char* const SysopPage4[] = {
    "V - View Activity.Log.",
    "",
    "\xFE\xFE\xFE\xFE For Z through X below, do NOT enter port # !!!  This is handled \xFE\xFE\xFE\xFE",
    "\xFE\xFE\xFE\xFE internally. Adding this commandstring will cause errors!        \xFE\xFE\xFE\xFE",
    "",
    "Z - Allows you to change the ZModem send command.  Ships as sz (which",
    "    is the send command for DSZ/GSZ)",
    "",
    "Y - Allows you to change the YModem send command.  Ships as sb (which",
    "    is the send command for DSZ/GSZ)",
    "",
    "G - Allows you to change the YModem-G send command.  Ships as sb -g (which",
    "    is the send command for DSZ/GSZ)",
    "",
    "X - Allows you to change the XModem send command.  Ships as sx (which",
    "    is the send command for DSZ/GSZ)",
    "",
    "Q - Quit back to the main menu.",
    "",
};

// The pause holds the page until a key is pressed. The last page needs it as much as the others,
// since the menu is drawn over it once the help returns.
void EndPage(int emptyLines) {
  DoorNewLines(emptyLines);
  PagePause();
}

// Cyan is set last because clearing the screen leaves white in force and the title bar comes after
// that. The page texts set no colour themselves, so they take the one left here.
void StartSysopPage() {
  DoorClearScreenWhite();
  DoorTitleBar(MenuTitle());
  DoorNewLine();
  ColorCyan();
}

}  // namespace

// Every page runs between StartSysopPage and EndPage, and nothing in between asks for a key, so a
// page has to fit the window as a whole. From the heading or first text line to the pause, page 1
// takes 1 + 2 + 14 + 2 = 19 lines, page 2 takes 18 + 1 = 19, and pages 3 and 4 take 19 + 1 = 20.
// The arrays are passed without a count or end marker, so adding a line needs no change here.
void ShowSysopHelp() {
  StartSysopPage();
  DoorWriteLn("                       S y s o p   H e l p   F i l e");
  DoorNewLines(2);
  DoorWriteLines(SysopMenuLines);
  EndPage(2);

  StartSysopPage();
  DoorWriteLines(SysopPage2);
  EndPage(1);

  StartSysopPage();
  DoorWriteLines(SysopPage3);
  EndPage(1);

  StartSysopPage();
  DoorWriteLines(SysopPage4);
  EndPage(1);
}
