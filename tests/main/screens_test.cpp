// The logo and the help screens: layout, colours, escape codes and their pauses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "door/call_state.h"
#include "door/caller_info.h"
#include "main/call_fixture.h"
#include "main/program.h"
#include "main/screens.h"
#include "support/captured_line.h"
#include "support/local_screen.h"
#include "sysop/sysop_menu.h"

namespace {

// The tests queue their keys before they draw a screen, because the screen waits for a key at its
// pause. The bytes sent to the caller are then taken with TakeCaptured, and the local screen is
// read back cell by cell.
class Screens : public CallTest {};

const std::string PlainPrompt = "[\xFE] PAUSE [\xFE]";
// The prompt is 13 characters wide, so the line is 32 blanks, the prompt and 13 more blanks, 58 in
// all.
const std::string PauseLine = std::string(32, ' ') + PlainPrompt + std::string(13, ' ');
const std::string Slogan = "THE ULTIMATE Download Door.....";
const std::string Presents = "OakenSOFT presents......";

// Splits a control sequence ESC [ params final at text[at]; returns the index past it.
size_t ReadSequence(const std::string& text, size_t at, std::string& params, char& final) {
  // The caller has already checked that text[at] is ESC and text[at + 1] is '[', so scanning
  // starts two characters on.
  size_t p = at + 2;
  while (p < text.size() && ((text[p] >= '0' && text[p] <= '9') || text[p] == ';')) ++p;
  params = text.substr(at + 2, p - at - 2);
  // A text that ends inside the sequence gives '\0' as the final, and the returned index then lies
  // one past the size. For ESC[0;37m at index 0, params is "0;37", final is 'm' and the result is
  // 7.
  final = p < text.size() ? text[p] : '\0';
  return p + 1;
}

TEST_F(Screens, ColourLogoUsesOnlyItsFewSequencesIn43Lines) {
  PushTestKeys(" ");
  ShowLogo();
  std::string sent = TakeCaptured();
  // The clear and home sequences take 4 + 3 = 7 characters, so the picture starts just behind
  // them. It ends before the closing reset, which keeps both out of the checks on allowed codes.
  size_t start = sent.find(E + "[2J" + E + "[H") + 7;
  size_t end = sent.find(E + "[0m" + E + "[255D");
  ASSERT_NE(end, std::string::npos);
  std::string picture = sent.substr(start, end - start);
  EXPECT_EQ(Count(picture, "\r\n"), 43u);
  const std::set<std::string> allowed = {"0", "1", "30", "34", "37", "40", "44", "47"};
  for (size_t at = picture.find(E); at != std::string::npos; at = picture.find(E, at + 1)) {
    ASSERT_EQ(picture[at + 1], '[');
    std::string params;
    char final;
    ReadSequence(picture, at, params, final);
    if (final == 'm') {
      // Cuts the parameters at each ';', so "0;1;34" is checked as "0", "1" and "34". Because p
      // may equal the size, empty parameters still give one empty piece, which is not in the
      // allowed set and fails.
      for (size_t p = 0, q; p <= params.size(); p = q + 1) {
        q = params.find(';', p);
        if (q == std::string::npos) q = params.size();
        EXPECT_TRUE(allowed.count(params.substr(p, q - p))) << params;
      }
    } else if (final == 'C') {
      int n = std::stoi(params);
      EXPECT_GE(n, 13);
      EXPECT_LE(n, 77);
      // A line starts with the colour that DoorWriteLn gives back, then the move.
      size_t lineStart = picture.rfind("\r\n", at) + 2;
      // What stands between the line start and the move must begin with ESC, hold no second ESC
      // and end in 'm'. Text or another move before this one would break that.
      std::string lead = picture.substr(lineStart, at - lineStart);
      EXPECT_TRUE(lead.rfind(E, 0) == 0 && lead.find(E, 1) == std::string::npos &&
                  lead.back() == 'm')
          << "cursor-forward starts a line";
    } else {
      EXPECT_EQ(final, 'A');
      EXPECT_EQ(params, "");
      // ESC[A is 3 characters long, so the comparison starts at + 3. The colour sequence and the
      // line end that must follow take 1 + 9 + 2 = 12 characters.
      EXPECT_EQ(picture.compare(at + 3, 12, E + "[0;37;40m\r\n"), 0) << "cursor-up ends a line";
    }
  }
  // The length counts the escape codes as well as the visible text, but not the CR LF. What
  // follows the last CR LF is not measured.
  for (size_t from = 0, to; (to = picture.find("\r\n", from)) != std::string::npos; from = to + 2)
    EXPECT_LE(to - from, 255u);
}

TEST_F(Screens, ColourLogoPlacesItsTextsTheVersionAndThePause) {
  PushTestKeys(" ");
  ShowLogo();
  std::string sent = TakeCaptured();
  EXPECT_EQ(ScreenRowText(20).substr(15, 4), "v1.1");
  // ScreenRowText gives a string indexed from 0, while ScreenAttrAt counts columns from 1, so
  // index 15 above is column 16 here. The high half of an attribute is the background and the low
  // half the text colour.
  EXPECT_EQ(ScreenAttrAt(16, 20), 0x0F);
  EXPECT_EQ(ScreenRowText(19).substr(3, Slogan.size()), Slogan);
  EXPECT_EQ(ScreenAttrAt(4, 19), 0x01);
  EXPECT_EQ(ScreenRowText(21).substr(13, 9), "QuarryBox");
  EXPECT_EQ(ScreenAttrAt(14, 21), 0x01);
  size_t presents = ScreenRowText(3).find(Presents);
  ASSERT_NE(presents, std::string::npos);
  // The mask drops the background, so only the blue of the text counts here.
  EXPECT_EQ(ScreenAttrAt(int(presents) + 1, 3) & 0x0F, 0x01);
  // Searching back from index 38 keeps a \xBF further right out of the result. With none found the
  // search returns npos, and the check fails.
  EXPECT_GT(presents, ScreenRowText(2).find_last_of('\xBF', 38));  // right of the first panel
  // Grey panels, blue shadows, and nothing in the last two columns.
  EXPECT_EQ(ScreenAttrAt(10, 10) >> 4, 7);
  EXPECT_EQ(ScreenAttrAt(60, 15) >> 4, 7);
  EXPECT_EQ(ScreenRowText(22)[59], '\xDF');
  EXPECT_EQ(ScreenAttrAt(60, 22), 0x01);
  for (int y = 1; y <= 22; ++y) EXPECT_EQ(ScreenRowText(y).substr(78), "  ") << y;
  // The pause stood at row 22, column 12, and was wiped there.
  EXPECT_NE(sent.find(E + "[20;16H" + "v1.1" + E + "[22;12H" + E + "[0;31;40m["),
            std::string::npos);
  // The 13 cells are the width of the prompt. Attribute 0x00 as well as the blank shows that the
  // prompt was overwritten rather than just left in another colour.
  for (int x = 12; x < 12 + 13; ++x) {
    EXPECT_EQ(ScreenRowText(22)[x - 1], ' ') << x;
    EXPECT_EQ(ScreenAttrAt(x, 22), 0x00) << x;
  }
  EXPECT_EQ(WhereY(), 23);
}

TEST_F(Screens, PlainLogoHasNoEscapeCodeAndPausesOnRow23) {
  CallerInfo.AnsiEnabled = false;
  PushTestKeys(" ");
  ShowLogo();
  std::string sent = TakeCaptured();
  EXPECT_EQ(sent.find(E), std::string::npos);
  // An index here is one less than the screen row in the colour test: the slogan on row 19 is
  // lines[18], and the pause on row 23 is lines[22].
  std::vector<std::string> lines = PlainLines(sent);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "");
  for (int i = 1; i < 22; ++i) {
    EXPECT_LE(lines[i].size(), 78u) << i;
    EXPECT_FALSE(lines[i].empty()) << i;
  }
  EXPECT_NE(lines[2].find(Presents), std::string::npos);
  EXPECT_EQ(lines[18].substr(3, Slogan.size()), Slogan);
  EXPECT_EQ(lines[19].substr(15, 4), "v1.1");
  EXPECT_EQ(lines[20].substr(13, 9), "QuarryBox");
  EXPECT_NE(lines[21].find("\xDF\xDF\xDF"), std::string::npos);
  EXPECT_EQ(lines[22], PauseLine);
  EXPECT_EQ(lines[23], "");
}

TEST_F(Screens, CallerHelpLayout) {
  CallerInfo.AnsiEnabled = false;
  PushTestKeys("x");
  ShowCallerHelp();
  std::vector<std::string> lines = PlainLines(TakeCaptured());
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "\xB2\xB1\xB0" + std::string(14, ' ') + MenuTitle() + std::string(14, ' ') +
                          "\xB0\xB1\xB2");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lines[i], "");
  EXPECT_EQ(lines[5], "      " + Dashes(17) + "[ D ]" + Dashes(3) + "[ Download File(s)    ]");
  EXPECT_EQ(lines[11], Dashes(23) + "[ S ]" + Dashes(3) + "[ Sysop Menu          ]");
  // The slanted menu keeps its right edge: the first row is 6 + 17 + 5 + 3 + 23 = 54 characters
  // and the last 0 + 23 + 5 + 3 + 23 = 54. An indent changed without its dashes shows up here.
  for (int i = 5; i <= 11; ++i) EXPECT_EQ(lines[i].size(), 54u) << i;
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13],
            "D - Download marked files, add/delete more files, change protocol, etc...");
  EXPECT_EQ(lines[19], "S - Goto Sysop menu if seclevel is high enough.");
  EXPECT_EQ(lines[20], "");
  EXPECT_EQ(lines[21], "");
  EXPECT_EQ(lines[22], PauseLine);
}

TEST_F(Screens, CallerHelpIsCyanUnderAWhiteOnBlueTitle) {
  PushTestKeys("x");
  ShowCallerHelp();
  // Rows count from 1, so 0 means not found. The rows are looked up by their text, because a fixed
  // number would tie this colour check to the height of the title.
  int menu = 0, keys = 0;
  for (int y = 1; y <= 23; ++y) {
    if (ScreenRowText(y).compare(0, 7, "      " + Dash) == 0) menu = y;
    if (ScreenRowText(y).compare(0, 4, "D - ") == 0) keys = y;
  }
  ASSERT_NE(menu, 0);
  // The same distance as in the plain layout, where the menu starts at lines[5] and the key list
  // at lines[13].
  ASSERT_EQ(keys, menu + 8);
  // Six blanks come before the first dash, so column 7 is the first cell with something drawn in
  // it.
  EXPECT_EQ(ScreenAttrAt(7, menu), 0x03);
  EXPECT_EQ(ScreenAttrAt(1, keys), 0x03);
}

TEST_F(Screens, SysopHelpHasFourPagesEachWaitingForItsOwnKey) {
  CallerInfo.AnsiEnabled = false;
  PushTestKeys("abcd");
  ShowSysopHelp();
  std::string sent = TakeCaptured();
  std::vector<std::vector<std::string>> pages;
  size_t from = 0;
  // Each page is the text between two prompts, so its last line is the indent in front of the
  // prompt. Anything sent after the fourth prompt is left out.
  for (size_t at; (at = sent.find(PlainPrompt, from)) != std::string::npos;
       from = at + PlainPrompt.size())
    pages.push_back(PlainLines(sent.substr(from, at - from)));
  ASSERT_EQ(pages.size(), 4u);
  const char* const firstLines[] = {
      "                       S y s o p   H e l p   F i l e",
      "A - Add a file to the database.  When added files,  you will be prompted",
      "C - Allows you to change the protocol program name.  ie: DSZ, GSZ.",
      "V - View Activity.Log.",
  };
  // The prompt's own indent is the last line of a page, so the number of lines is also the row on
  // which the page pauses.
  const size_t pauseRows[] = {22, 22, 23, 23};
  for (int p = 0; p < 4; ++p) {
    const std::vector<std::string>& lines = pages[p];
    EXPECT_EQ(lines[0].substr(0, 3), "\xB2\xB1\xB0") << p;
    EXPECT_EQ(lines[1], "") << p;
    EXPECT_EQ(lines[2], firstLines[p]) << p;
    EXPECT_EQ(lines.back(), std::string(32, ' ')) << p;
    EXPECT_EQ(lines.size(), pauseRows[p]) << p;
  }
  const std::vector<std::string>& first = pages[0];
  EXPECT_EQ(first[5], std::string(14, ' ') + Dashes(9) + "[ A ]" + Dashes(3) +
                          "[ Add a File              ]");
  EXPECT_EQ(first[18], " " + Dashes(22) + "[ Q ]" + Dashes(3) + "[ Quit to Main            ]");
  // As the indent shrinks from 14 to 1 the dashes grow from 9 to 22, and the width stays at 58: 14
  // + 9 + 5 + 3 + 27 for the first row.
  for (int i = 5; i <= 18; ++i) EXPECT_EQ(first[i].size(), 58u) << i;
  EXPECT_EQ(pages[3][4], "\xFE\xFE\xFE\xFE For Z through X below, do NOT enter port # !!!  "
                         "This is handled \xFE\xFE\xFE\xFE");
}

}  // namespace
