// Door output on both screens: what the caller's line receives (captured) and what the
// local screen shows (video memory).
#include <gtest/gtest.h>

#include <string>

#include "door/caller_info.h"
#include "platform/console/console.h"
#include "support/captured_line.h"
#include "support/door_state.h"
#include "support/local_screen.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"
#include "term/pieces.h"

namespace {

const std::string E = "\x1b";
// The code for attribute 7, light grey on black. DoorWriteLn sends it ahead of each line end while
// colour is on, whatever the colour in force.
const std::string GreyCode = E + "[0;37;40m";

class DoorOutput : public testing::Test {
 protected:
  // A baud rate other than 0 makes this a remote call, so output reaches the captured line as well
  // as the local screen. Tests that need a local call or no colour change these fields after this
  // point.
  void SetUp() override {
    ResetDoorState();
    StartCapture();
    CallerInfo.BaudRate = 2400;
    CallerInfo.AnsiEnabled = true;
  }
  // Puts the shared door state back, so the caller settings made here do not reach tests outside
  // this class.
  void TearDown() override { ResetDoorState(); }
};

TEST_F(DoorOutput, WriteSendsTextUnchangedAndShowsItLocally) {
  // The same string takes two paths: the line gets it byte for byte, while the local emulator acts
  // on the colour code and shows nothing for it. "Hello " fills six columns, so the red text
  // begins in column 7.
  DoorWrite("Hello " + E + "[31mred");
  EXPECT_EQ(TakeCaptured(), "Hello " + E + "[31mred");
  EXPECT_EQ(ScreenRowText(1).substr(0, 10), "Hello red ");
  EXPECT_EQ(ScreenAttrAt(7, 1), 0x04);
  EXPECT_EQ(Emulator.CurrentAttr, 0x04);
}

TEST_F(DoorOutput, WriteLnWrapsLineEndInGreyAndRestoresColour) {
  DoorSetColor(PcColor::Yellow, PcColor::Blue);
  EXPECT_EQ(TakeCaptured(), E + "[0;1;33;44m");
  DoorWriteLn("Hi");
  // The colour code follows the line end because the grey sent before it would otherwise remain in
  // force for the next text. The captured text starts at "Hi", as the TakeCaptured above has
  // already removed the colour code.
  EXPECT_EQ(TakeCaptured(), "Hi" + GreyCode + "\r\n" + E + "[0;1;33;44m");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x1E);
  EXPECT_EQ(Emulator.CurrentAttr, 0x1E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(DoorOutput, WriteLnRestoresBlinkingBackground) {
  ColorBlinkLightRed();
  TakeCaptured();
  DoorWriteLn("");
  // 0x8C splits into blink (5), bold (1) and red (31) on black (40). The blink travels with the
  // background and must come back with it.
  EXPECT_EQ(TakeCaptured(), GreyCode + "\r\n" + E + "[0;5;1;31;40m");
  EXPECT_EQ(Emulator.CurrentAttr, 0x8C);
}

TEST_F(DoorOutput, LocalCallSendsNothingButShowsEverything) {
  // A baud rate of 0 marks a local call: text, colour codes and cursor moves all stay off the
  // line, while the local screen and attribute follow as usual.
  CallerInfo.BaudRate = 0;
  ColorYellow();
  DoorWriteLn("local");
  DoorGotoXY(5, 12);
  DoorWrite("x");
  EXPECT_EQ(TakeCaptured(), "");
  EXPECT_EQ(ScreenRowText(1).substr(0, 6), "local ");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x0E);
  EXPECT_EQ(ScreenRowText(12).substr(4, 1), "x");
  EXPECT_EQ(Emulator.CurrentAttr, 0x0E);
}

TEST_F(DoorOutput, NothingIsSentBeforeARemoteOutputIsSet) {
  // The baud rate still says remote, yet with no output function set nothing is sent, and the text
  // still appears locally.
  SetRemoteOutput(nullptr);
  DoorWriteLn("text");
  EXPECT_EQ(TakeCaptured(), "");
  EXPECT_EQ(ScreenRowText(1).substr(0, 5), "text ");
}

TEST_F(DoorOutput, ColourOffProducesNoCodesOnEitherScreen) {
  // Without colour the setters and DoorGotoXY do nothing on either side: the attribute stays 7 and
  // the cursor stays at 1,1. Line ends lose their grey codes, and clearing the screen sends a form
  // feed in place of the escape sequences.
  CallerInfo.AnsiEnabled = false;
  ColorLightRed();
  DoorSetColor(PcColor::Blue, PcColor::LightGray);
  DoorGotoXY(5, 12);
  EXPECT_EQ(TakeCaptured(), "");
  EXPECT_EQ(Emulator.CurrentAttr, 7);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);

  DoorWriteLn("plain");
  EXPECT_EQ(TakeCaptured(), "plain\r\n");
  DoorClearScreen();
  EXPECT_EQ(TakeCaptured(), "\f");
  EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
}

TEST_F(DoorOutput, GotoXYSendsRowFirst) {
  // The arguments are column, then row, but the ANSI sequence wants the row first: 5, 12 is sent
  // as 12;5.
  DoorGotoXY(5, 12);
  EXPECT_EQ(TakeCaptured(), E + "[12;5H");
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 12);
}

TEST_F(DoorOutput, GotoXYOutsideWindowGoesOutButLocalCursorStays) {
  DoorGotoXY(3, 3);
  TakeCaptured();
  // Row 24 lies below the door window of 23 rows. The code goes to the caller unfiltered, while
  // the local emulator ignores the position and leaves its cursor where it was.
  DoorGotoXY(1, 24);
  EXPECT_EQ(TakeCaptured(), E + "[24;1H");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(DoorOutput, ClearScreenClearsWindowInCurrentColourAndRedrawsStatus) {
  DoorWrite("some text");
  ColorBlue();
  TakeCaptured();
  DoorClearScreen();
  EXPECT_EQ(TakeCaptured(), E + "[2J" + E + "[H") << "homed for VT100-class terminals";
  EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x01);
  EXPECT_EQ(ScreenAttrAt(80, 23), 0x01);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  // The two rows below the window must hold something after the clear, which shows that the status
  // display was drawn again; what it says is not checked.
  EXPECT_NE(ScreenRowText(24) + ScreenRowText(25), std::string(160, ' '));
}

TEST_F(DoorOutput, ClearScreenWhiteSetsWhiteFirst) {
  DoorClearScreenWhite();
  // The order matters: the screen is cleared in the colour in force, so the white code has to come
  // before the clear for the cells to get 0x0F.
  EXPECT_EQ(TakeCaptured(), E + "[0;1;37;40m" + E + "[2J" + E + "[H");
  EXPECT_EQ(ScreenAttrAt(40, 12), 0x0F);
}

TEST_F(DoorOutput, ForegroundAndBackgroundGiveTheColourBack) {
  ColorBlinkLightRed();
  EXPECT_EQ(DoorForeground(), PcColor::LightRed);
  EXPECT_EQ(DoorBackground(), BlinkOnBlack);
  // Switches to another colour first, so that the getters read what DoorSetColor has just set and
  // not what is left from ColorBlinkLightRed.
  ColorGreen();
  DoorSetColor(PcColor::LightRed, BlinkOnBlack);
  // The way to borrow the colour: read both halves, draw in another colour, then hand them back.
  // BlinkOnBlack passes through as a background value, so the blink survives.
  PcColor fg = DoorForeground(), bg = DoorBackground();
  ColorCyan();
  DoorSetColor(fg, bg);
  EXPECT_EQ(Emulator.CurrentAttr, 0x8C);
}

TEST_F(DoorOutput, ColourSettersSetTheirAttribute) {
  struct Case {
    void (*Setter)();
    uint8_t Attr;
  } cases[] = {
      {ColorWhite, 0x0F},     {ColorYellow, 0x0E},       {ColorRed, 0x04},
      {ColorLightRed, 0x0C},  {ColorBlue, 0x01},         {ColorLightBlue, 0x09},
      {ColorGreen, 0x02},     {ColorLightGreen, 0x0A},   {ColorLightMagenta, 0x0D},
      {ColorDarkGray, 0x08},  {ColorLightGray, 0x07},    {ColorCyan, 0x03},
      {ColorLightCyan, 0x0B}, {ColorBlinkLightRed, 0x8C},
  };
  for (const Case& c : cases) {
    c.Setter();
    EXPECT_EQ(Emulator.CurrentAttr, c.Attr);
    // One call sends exactly one code, and the same one that AnsiColorCode builds. Emptying the
    // capture in each round keeps the setters apart.
    EXPECT_EQ(TakeCaptured(), AnsiColorCode(c.Attr));
  }
}

// The code opens with a reset, so it need not know the earlier colour; blink and bold appear only
// when set. PC and ANSI number the colours differently: blue is 1 on the PC and 4 in ANSI, so 0x1F
// gives 37 on 44. 0x58 is bit 3 with colour 0 in front and magenta behind, hence 1;30;45.
TEST(AnsiColorCode, BuildsResetBlinkBoldForegroundBackground) {
  struct Case {
    uint8_t Attr;
    std::string Code;
  } cases[] = {
      {0x8C, E + "[0;5;1;31;40m"}, {0x1F, E + "[0;1;37;44m"}, {0x07, E + "[0;37;40m"},
      {0x00, E + "[0;30;40m"},     {0x6E, E + "[0;1;33;43m"}, {0xF5, E + "[0;5;35;47m"},
      {0x23, E + "[0;36;42m"},     {0x58, E + "[0;1;30;45m"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiColorCode(c.Attr), c.Code) << int(c.Attr);
}

TEST(AnsiColorCode, EmulatorSetsExactlyTheAttributeTheCodeWasMadeFrom) {
  ResetLocalScreen();
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach the limit.
  for (int attr = 0; attr < 256; ++attr) {
    // Starts from the attribute with all bits inverted, 0xF8 for 0x07, so a bit that the code
    // failed to set or clear would show.
    Emulator.CurrentAttr = static_cast<uint8_t>(255 - attr);
    LocalWrite(AnsiColorCode(static_cast<uint8_t>(attr)));
    EXPECT_EQ(Emulator.CurrentAttr, attr);
  }
}

TEST_F(DoorOutput, RepeatBuildsOneWriteCutAt255) {
  // A count of zero or less, or an empty piece, sends nothing at all, not even a colour code.
  DoorWriteRepeat("-", 0);
  DoorWriteRepeat("-", -3);
  DoorWriteRepeat("", 40);
  EXPECT_EQ(TakeCaptured(), "");
  DoorWriteRepeat("=", 3);
  EXPECT_EQ(TakeCaptured(), "===");
  DoorWriteRepeat("ab", 200);
  std::string expected;
  // 200 times "ab" would be 400 characters. 128 pairs make 256, and taking one off leaves the 255
  // expected: 127 whole pairs and a single "a".
  for (int i = 0; i < 128; ++i) expected += "ab";
  expected.pop_back();
  EXPECT_EQ(TakeCaptured(), expected);
  DoorWriteLnRepeat("ab", 200);
  EXPECT_EQ(TakeCaptured(), expected + GreyCode + "\r\n" + GreyCode);
}

TEST_F(DoorOutput, NewLinesWriteEmptyLines) {
  DoorNewLines(-1);
  DoorNewLines(0);
  EXPECT_EQ(TakeCaptured(), "");
  DoorNewLines(2);
  // Each empty line is a complete DoorWriteLn of its own. Two grey codes meet in the middle, one
  // restoring the colour after the first line and one opening the end of the second, and the
  // colour restored here is grey itself.
  EXPECT_EQ(TakeCaptured(), GreyCode + "\r\n" + GreyCode + GreyCode + "\r\n" + GreyCode);
  EXPECT_EQ(WhereY(), 3);
  DoorNewLine();
  EXPECT_EQ(TakeCaptured(), GreyCode + "\r\n" + GreyCode);
}

TEST_F(DoorOutput, TitleBarIs80WideForEvenTitle) {
  const std::string title(46, 'T');
  DoorTitleBar(title);
  // Three shade characters at each end and 46 letters leave 80 - 6 - 46 = 28 columns, 14 on each
  // side.
  const std::string pad(14, ' ');
  const std::string bar = "\xB2\xB1\xB0" + pad + title + pad + "\xB0\xB1\xB2";
  const std::string onBlue = E + "[0;1;37;44m";
  // The move to row 2 is where the 80th character took an ANSI-BBS terminal already.
  EXPECT_EQ(TakeCaptured(), E + "[0;1;37;40m" + E + "[2J" + E + "[H" + onBlue + bar + E +
                                "[2;1H" + GreyCode + "\r\n" + onBlue);
  EXPECT_EQ(ScreenRowText(1), bar);
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x1F);
  EXPECT_EQ(ScreenAttrAt(80, 1), 0x1F);
  // The 80th character already took the cursor to the next row; the line end adds one.
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(Emulator.CurrentAttr, 0x1F);
}

TEST_F(DoorOutput, TitleBarIs81WideForOddTitle) {
  const std::string title(45, 'T');
  DoorTitleBar(title);
  // With 45 letters 29 columns are left, which cannot be halved. The padding is rounded up to 15
  // on both sides, so the bar is 3 + 15 + 45 + 15 + 3 = 81 wide.
  const std::string pad(15, ' ');
  const std::string bar = "\xB2\xB1\xB0" + pad + title + pad + "\xB0\xB1\xB2";
  ASSERT_EQ(bar.size(), 81u);
  std::string sent = TakeCaptured();
  // Here the line end follows the bar directly, without the move to row 2 that the 80-column bar
  // needs: the 81st character has already taken the cursor there.
  EXPECT_EQ(sent.substr(sent.find(bar) + bar.size()), GreyCode + "\r\n" + E + "[0;1;37;44m");
  // The 81st character wraps onto the second row, and the line end follows it.
  EXPECT_EQ(ScreenRowText(1), bar.substr(0, 80));
  EXPECT_EQ(ScreenRowText(2).substr(0, 2), "\xB2 ");
  EXPECT_EQ(WhereY(), 3);
}

}  // namespace

// The caller's terminal gets a code for every piece, the colour in force or not; a key
// word's empty parts send none.
TEST_F(DoorOutput, EveryPieceSendsItsColourAKeyWordOnlyThoseOfItsParts) {
  const std::string green = E + "[0;32;40m", white = E + "[0;1;37;40m",
                    blue = E + "[0;1;34;40m";
  // The empty green piece still sends its colour code, which is why green appears twice before
  // white.
  WritePieces({{PcColor::Green, "a"}, {PcColor::Green, ""}, {PcColor::White, "b"}});
  EXPECT_EQ(TakeCaptured(), green + "a" + green + white + "b");
  // The word "Ok " has no key, so its green text is all it sends. In "[Y/" the brackets are white
  // and the key is blue. The last word has no opening part, so its blue N follows the white slash
  // with no further white code in between.
  WriteKeyWords(PromptKeys, {{.Rest = "Ok "}, {"[", "Y", "/"}, {.Key = "N", .Close = "] "}});
  EXPECT_EQ(TakeCaptured(), green + "Ok " + white + "[" + blue + "Y" + white + "/" + blue + "N" +
                                white + "] ");
  EXPECT_EQ(ScreenAttrAt(6, 1), 0x0F);  // "ab", "Ok ", then the bracket and the key
  EXPECT_EQ(ScreenAttrAt(7, 1), 0x09);
}
