// The emulator as a script: feed these bytes to a cleared door window (rows 1-23), then
// expect this cursor, this colour, these cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "support/local_screen.h"
#include "term/ansi_emulator.h"

using namespace std::string_literals;

namespace {

// A run starts at the one-based column X of row Y and is compared over the length of Text only.
// Many cases end theirs in a blank, as in "Hi ", to show that nothing was drawn after the last
// visible character.
struct CellRun {
  int X, Y;
  std::string Text;
  int Attr = -1;  // -1: not checked
};

struct EmulatorCase {
  const char* Name;
  // Held as a std::string because a case may contain a NUL: "a\0b"s keeps all three characters,
  // where a plain C string would stop after the first.
  std::string Input;
  int Col, Row;
  // The PC attribute byte: bits 0 to 3 are the foreground, with bit 3 for bold, bits 4 to 6 the
  // background and bit 7 blink. 0x1E is bold yellow on blue, and 0xB7 is 0x80 for blink, 0x30 for
  // cyan behind and 7 for grey in front.
  uint8_t Attr;
  std::vector<CellRun> Cells;
  size_t Pending = 0;  // AnsiPending's length afterwards: 0 is idle
};

// This string and Blank80 must stay above Cases. Objects at namespace scope in one source file are
// initialised from top to bottom, and the table is built from both.
const std::string E = "\x1b";
const std::string Blank80(80, ' ');

// Leading zeros lengthen a parameter without changing its value, which lets the cases reach the
// length limit with a number that is still easy to predict.
std::string Zeros(size_t n) { return std::string(n, '0'); }

// Position values wrap at 256, so 268;261 means row 12, column 5; colour codes wrap at 65536, so
// 65567 means 31, red. Pending input is cut at 255 characters, ESC and bracket included. With 253
// zeros these make 255, the 1 after them is dropped and m sees 0, a reset; with 252 zeros the 1
// still fits and sets bold. A move that would leave the window is dropped whole, not shortened to
// the edge.
const std::vector<EmulatorCase> Cases = {
    {"PlainTextAdvances", "Hi", 3, 1, 7, {{1, 1, "Hi ", 7}}},
    {"CrLfStartsNextLine", "ab\r\ncd", 3, 2, 7, {{1, 1, "ab "}, {1, 2, "cd "}}},
    {"TextWrapsAfterColumn80", E + "[1;80Hab", 2, 2, 7, {{80, 1, "a"}, {1, 2, "b "}}},
    {"LineFeedOnLastRowScrollsWindow", "top" + E + "[23;1Hx\r\n", 1, 23, 7,
     {{1, 1, Blank80}, {1, 22, "x "}, {1, 23, Blank80}}},
    {"NulIsIgnored", "a\0b"s, 3, 1, 7, {{1, 1, "ab "}}},
    {"OtherControlsAreGlyphs", "\x01\x1a", 3, 1, 7, {{1, 1, "\x01\x1a"}}},
    {"FormFeedClearsWindow", "abc\f", 1, 1, 7, {{1, 1, Blank80}}},

    {"RowAndColumn", E + "[12;5H", 5, 12, 7, {}},
    {"RowOnlyGoesToColumn1", E + "[5;9H" + E + "[12H", 1, 12, 7, {}},
    {"HomeWithoutParameters", "abc" + E + "[H", 1, 1, 7, {}},
    {"FIsLikeH", E + "[3;4F" + E + "[F", 1, 1, 7, {}},
    {"RowWithEmptyColumnDoesNothing", E + "[5;5H" + E + "[12;H", 5, 5, 7, {}},
    {"ExtraPositionParametersIgnored", E + "[5;10;3H", 10, 5, 7, {}},
    {"RowAndColumnWrapAt256", E + "[268;261H", 5, 12, 7, {}},
    {"PositionZeroIsOutsideWindow", E + "[5;5H" + E + "[0;0H", 5, 5, 7, {}},
    {"RowZeroIsOutsideWindow", E + "[5;5H" + E + "[0H", 5, 5, 7, {}},
    {"RowBelowWindowIgnored", E + "[5;5H" + E + "[24;1H", 5, 5, 7, {}},
    {"LeadingSemicolonIsNotRecognised", E + "[;5H", 3, 1, 7, {{1, 1, "5H "}}},
    {"LowercaseFIsDropped", E + "[12;5f", 1, 1, 7, {{1, 1, Blank80}}},

    {"MovesByOne", E + "[5;5H" + E + "[A" + E + "[C" + E + "[C" + E + "[B" + E + "[B" + E + "[D", 6, 6,
     7, {}},
    {"MovesByN", E + "[10;10H" + E + "[4A" + E + "[3D" + E + "[7B" + E + "[20C", 27, 13, 7, {}},
    {"MoveUpToRow1", E + "[5;5H" + E + "[4A", 5, 1, 7, {}},
    {"MovePastRightEdgeIgnoredWhole", E + "[1;10H" + E + "[99C", 10, 1, 7, {}},
    {"MovePastEdgesIgnoredWhole", E + "[5;5H" + E + "[5A" + E + "[5D" + E + "[19B", 5, 5, 7, {}},
    {"SingleMovesStopAtEdges", E + "[A" + E + "[D" + E + "[23;80H" + E + "[B" + E + "[C", 80, 23, 7,
     {}},

    {"ResetBoldColours", E + "[0;1;33;44m", 1, 1, 0x1E, {}},
    {"EmptyCodeAfterSemicolonIsReset", E + "[1;m", 1, 1, 7, {}},
    {"BlinkSetsBit7", E + "[5m", 1, 1, 0x87, {}},
    {"ForegroundKeepsBold", E + "[1;34m", 1, 1, 0x09, {}},
    {"BackgroundKeepsBlink", E + "[5;42m" + E + "[46m", 1, 1, 0xB7, {}},
    {"BlackOnLightGrey", E + "[30;47m", 1, 1, 0x70, {}},
    {"AnsiRedIsPcRed", E + "[31;41m", 1, 1, 0x44, {}},
    {"AnsiYellowIsPcBrown", E + "[33;43m", 1, 1, 0x66, {}},
    {"AnsiCyanIsPcCyan", E + "[36;45m", 1, 1, 0x53, {}},
    {"UnknownCodesIgnored", E + "[31m" + E + "[7;38;99m", 1, 1, 0x04, {}},
    {"CodesWrapAt16Bits", E + "[65567m", 1, 1, 0x04, {}},
    {"MWithoutParametersDropped", E + "[31m" + E + "[m", 1, 1, 0x04, {}},
    {"TextDrawnInCurrentAttr", E + "[1;33;44mX" + E + "[0mY", 3, 1, 7,
     {{1, 1, "X", 0x1E}, {2, 1, "Y", 7}, {3, 1, " ", 7}}},

    {"EraseDisplay2ClearsInCurrentColour", "abc" + E + "[44m" + E + "[2J", 1, 1, 0x17,
     {{1, 1, "  ", 0x17}, {80, 23, " ", 0x17}}},
    {"EraseDisplayWithoutParameterDropped", "abc" + E + "[J", 4, 1, 7, {{1, 1, "abc"}}},
    {"EraseDisplay1DoesNothing", "abc" + E + "[1J", 4, 1, 7, {{1, 1, "abc"}}},
    {"ClearToEndOfLine", "abcdefgh" + E + "[1;4H" + E + "[41m" + E + "[K", 4, 1, 0x47,
     {{1, 1, "abc", 7}, {4, 1, std::string(77, ' '), 0x47}}},
    {"ClearToEndOfLineWithParameterDropped", "abc" + E + "[1;2H" + E + "[2K", 2, 1, 7,
     {{1, 1, "abc"}}},

    {"SaveAndRestore", E + "[5;10H" + E + "[shello" + E + "[3;3H" + E + "[u", 10, 5, 7,
     {{10, 5, "hello"}}},
    {"RestoreBeforeSaveGoesHome", E + "[5;10H" + E + "[u", 1, 1, 7, {}},
    {"SaveWithParameterDropped", E + "[5;10H" + E + "[1s" + E + "[1;1H" + E + "[u", 1, 1, 7, {}},

    {"EscThenOtherShowsBoth", E + "X", 3, 1, 7, {{1, 1, "\x1bX "}}},
    {"EscThenControlWritesIt", "ab" + E + "\b", 3, 1, 7, {{1, 1, "ab\x1b "}}},
    {"EscEscOpensSecondSequence", E + E + "[31mx", 3, 1, 0x04, {{1, 1, "\x1b", 7}, {2, 1, "x", 4}}},
    {"EscEscThenClear", "ab" + E + E + "[2J", 1, 1, 7, {{1, 1, Blank80}}},
    {"UnknownAfterBracketDropped", E + "[xy", 2, 1, 7, {{1, 1, "y "}}},
    {"EscAfterBracketDropped", E + "[" + E + "a", 2, 1, 7, {{1, 1, "a "}}},
    {"EscInParametersEndsSequence", E + "[3" + E + "[31m", 5, 1, 7, {{1, 1, "[31m "}}},
    {"CursorPositionRequestSilent", E + "[6n", 1, 1, 7, {{1, 1, Blank80}}},
    {"OpenSequenceStaysOpen", E + "[12;", 1, 1, 7, {}, 5},

    {"TabFromColumn1", "\tx", 10, 1, 7, {{1, 1, "        x"}}},
    {"TabFromColumn8", "1234567\tx", 10, 1, 7, {{1, 1, "1234567 x"}}},
    {"TabFromColumn9WritesEight", "12345678\t", 17, 1, 7, {}},
    {"TabFromColumn80Wraps", E + "[1;80H\t", 1, 2, 7, {{80, 1, " "}}},
    {"TabBlanksInCurrentAttr", E + "[44m\t", 9, 1, 0x17, {{1, 1, "        ", 0x17}}},
    {"BackspaceInColumn1DoesNothing", "ab\r\b", 1, 1, 7, {{1, 1, "ab "}}},
    {"BackspaceErasesLeft", "abcd\b", 4, 1, 7, {{1, 1, "abc "}}},
    {"DeleteErasesLeft", "abcd\x7f\x7f", 3, 1, 7, {{1, 1, "ab  "}}},
    {"BackspaceAtLineStartAfterWrap", E + "[2;1H\b", 1, 2, 7, {}},

    {"ParametersCutAt255", E + "[" + Zeros(300), 1, 1, 7, {}, 255},
    {"DigitsBeyond255Dropped", E + "[" + Zeros(253) + "1m", 1, 1, 7, {}},
    {"DigitsUpTo255Kept", E + "[" + Zeros(252) + "1m", 1, 1, 0x0F, {}},
    {"CutSequenceStillEnds", E + "[" + Zeros(300) + "Hz", 2, 1, 7, {{1, 1, "z "}}},
};

class AnsiEmulator : public testing::TestWithParam<EmulatorCase> {
 protected:
  // The cases count on this start: cursor in column 1 of row 1, attribute 7, blank rows and no
  // open sequence. Without the reset a case such as OpenSequenceStaysOpen would leak its
  // unfinished sequence into the next.
  void SetUp() override { ResetLocalScreen(); }
};

// Feeds the input one byte at a time and looks at the result once, after the last byte. Cursor,
// attribute and pending length are checked for each case; cells are checked where the case lists
// them.
TEST_P(AnsiEmulator, DrawsExpectedScreen) {
  const EmulatorCase& c = GetParam();
  for (char ch : c.Input) AnsiPutChar(static_cast<uint8_t>(ch));

  EXPECT_EQ(WhereX(), c.Col);
  EXPECT_EQ(WhereY(), c.Row);
  EXPECT_EQ(Emulator.CurrentAttr, c.Attr);
  EXPECT_EQ(Emulator.AnsiPending.size(), c.Pending);
  for (const CellRun& run : c.Cells) {
    // Columns count from 1 and string positions from 0, hence the X - 1.
    EXPECT_EQ(ScreenRowText(run.Y).substr(run.X - 1, run.Text.size()), run.Text)
        << "at column " << run.X << ", row " << run.Y;
    // The text has been checked by now; a run without an expected attribute skips just the colour
    // loop.
    if (run.Attr < 0) continue;
    for (size_t i = 0; i < run.Text.size(); ++i)
      EXPECT_EQ(ScreenAttrAt(run.X + static_cast<int>(i), run.Y), run.Attr)
          << "at column " << run.X + i << ", row " << run.Y;
  }
  // The status rows below the window are never touched.
  EXPECT_EQ(ScreenRowText(24), Blank80);
  EXPECT_EQ(ScreenRowText(25), Blank80);
}

// The case name becomes part of the test name, so GoogleTest requires it to be unique in the table
// and made of letters and digits alone.
INSTANTIATE_TEST_SUITE_P(Script, AnsiEmulator, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<EmulatorCase>& info) {
                           return std::string(info.param.Name);
                         });

// TakeNumber changes the string it is given: the digits go and the rest stays for the caller to
// parse on. Without a leading digit it returns 0 and removes nothing, and 65537 comes back as
// 65537 - 65536 = 1.
TEST(TakeNumber, RemovesLeadingDigitsAndWrapsAt16Bits) {
  struct Case {
    std::string In;
    uint16_t Value;
    std::string Rest;
  } cases[] = {
      {"12;5H", 12, ";5H"}, {"H", 0, "H"}, {"", 0, ""}, {"007m", 7, "m"}, {"65537", 1, ""},
  };
  for (Case& c : cases) {
    // Works on a copy, since the call shortens its argument and the failure messages should still
    // show the whole input.
    std::string text = c.In;
    EXPECT_EQ(TakeNumber(text), c.Value) << c.In;
    EXPECT_EQ(text, c.Rest) << c.In;
  }
}

TEST(AnsiEmulatorState, SequenceSplitAcrossWritesCarriesOver) {
  // This test does not use the fixture class, so it has to clear the state left by earlier tests
  // itself.
  ResetLocalScreen();
  // Stops in the middle of a sequence. The three bytes received so far stay in AnsiPending, and
  // the mode records that parameters are being collected.
  for (char ch : E + "[1") AnsiPutChar(static_cast<uint8_t>(ch));
  EXPECT_EQ(Emulator.AnsiPending, E + "[1");
  EXPECT_EQ(Emulator.Mode, AnsiMode::Parameters);
  for (char ch : std::string(";31m")) AnsiPutChar(static_cast<uint8_t>(ch));
  // The 1 arrived before the break and the 31 after it, yet both count: red 0x04 plus bold 0x08
  // gives 0x0C.
  EXPECT_EQ(Emulator.CurrentAttr, 0x0C);
  EXPECT_TRUE(Emulator.AnsiPending.empty());
  EXPECT_EQ(Emulator.Mode, AnsiMode::Idle);
}

}  // namespace
