// Chat mode on the headless console and the fake clock. The caller's line is the door's
// receive ring behind a small port bus (carrier on or off); what the door sends the
// caller is captured. A script feeds the sysop's and the caller's keys one turn at a
// time, so that the two sides take turns as they would on a real call.
#include "door/chat.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door/screen_save.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "door_test_support.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/idle.h"
#include "platform/pc/pc_ports.h"
#include "support/captured_line.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"

namespace {

using namespace std::string_literals;

const std::string Esc = "\x1b";
// Function keys arrive as a zero byte and a scan code. The s suffix keeps the length; without it
// the string would end at its leading zero.
const std::string F9 = "\0\x43"s, F10 = "\0\x44"s, F6 = "\0\x40"s;

// ---- the caller's line ----

bool Carrier = true;

uint8_t BusIn(uint16_t port) {
  AdvanceFakeClock(1000);  // a port read takes a little time, so polling loops see it pass
  switch (port & 7) {
    case 2:
      return 0x01;  // no interrupt pending
    case 5:
      return 0x60;  // transmitter empty
    case 6:
      return Carrier ? 0xB0 : 0x30;  // CTS and DSR, and DCD while the carrier is there
    default:
      return 0;
  }
}
// Writes to the port are dropped, because these tests read the caller's side from the capture
// instead.
void BusOut(uint16_t, uint8_t) {}
const PortBus Bus{BusIn, BusOut};

// Appends at Tail without checking for a full ring, so a step's bytes must fit into it.
void Receive(const std::string& bytes) {
  ReceiveRing& ring = SerialPort.Ring;
  for (char c : bytes) {
    ring.Bytes[ring.Tail] = static_cast<uint8_t>(c);
    ring.Tail = (ring.Tail + 1) % ReceiveRingSize;
  }
}

bool RingEmpty() { return SerialPort.Ring.Head == SerialPort.Ring.Tail; }

// ---- what was sent and seen ----

std::string AllSent;
// Adds what was captured since the last call to the running text, so that polling from an Until
// step loses nothing for a later look.
const std::string& Sent() {
  AllSent += TakeCaptured();
  return AllSent;
}

struct Look {
  std::vector<std::string> Rows;  // [1..25]
  int X = 0, Y = 0;
  std::string Sent;  // everything sent up to the look
};
Look Seen;

// Has to run as a script step while the chat is up, since ChatMode puts the old screen back before
// it returns. Row 0 is a filler, so that indices match screen rows. A later look replaces the
// earlier one.
void TakeLook() {
  Seen.Rows.assign(1, "");
  for (int y = 1; y <= 25; ++y) Seen.Rows.push_back(ScreenRowText(y));
  Seen.X = WhereX();
  Seen.Y = WhereY();
  Seen.Sent = Sent();
}

// ---- the script ----

struct Step {
  // What selects the member in use: Bytes for Sysop and Caller, Ready for Until, Action for Do.
  enum Kind { Sysop, Caller, Until, Do } What;
  std::string Bytes;
  std::function<bool()> Ready;
  std::function<void()> Action;
};
std::deque<Step> Script;
// Zero means that no Until step is waiting yet; the first poll of such a step sets the limit.
int64_t UntilGivesUpAt = 0;

Step Sysop(std::string keys) { return {Step::Sysop, std::move(keys), {}, {}}; }
Step Caller(std::string bytes) { return {Step::Caller, std::move(bytes), {}, {}}; }
Step Do(std::function<void()> action) { return {Step::Do, "", {}, std::move(action)}; }
Step Until(std::function<bool()> ready) { return {Step::Until, "", std::move(ready), {}}; }
Step LookNow() { return Do(TakeLook); }

// Runs at every interrupt point: the next step waits until both sides' keys are used up.
void PlayScript() {
  // Holding back until both inputs are empty keeps the order of the two sides fixed. Keys within
  // one step arrive together, as typed ahead.
  if (Script.empty() || KeyPressed() || !RingEmpty()) return;
  Step& step = Script.front();
  switch (step.What) {
    case Step::Sysop:
      PushTestKeys(step.Bytes);
      break;
    case Step::Caller:
      Receive(step.Bytes);
      break;
    case Step::Do:
      step.Action();
      break;
    case Step::Until:
      // The limit is ten minutes of fake time. A state that never comes is reported and its step
      // dropped, so that the rest of the script, with its Esc, can still end the chat.
      if (UntilGivesUpAt == 0) UntilGivesUpAt = ClockNowMicros() + 600 * 1000000LL;
      if (!step.Ready()) {
        if (ClockNowMicros() < UntilGivesUpAt) return;
        ADD_FAILURE() << "the awaited state never came";
      }
      UntilGivesUpAt = 0;
      break;
  }
  // An Until step that is not ready returns earlier and stays in front, to be asked again at the
  // next interrupt point.
  Script.pop_front();
}

// ChatMode runs until the sysop's Esc, so a script needs one unless the door exits first. The
// steps play from within ChatMode's own waiting.
void Play(std::vector<Step> steps) {
  Script.assign(steps.begin(), steps.end());
  ChatMode();
}

// The text must not be longer than 80 characters, as the unsigned difference would wrap around.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class Chat : public testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    StartCallAt(12, 0, 0);
    CallerInfo.BaudRate = 2400;
    CallerInfo.AnsiEnabled = true;
    CallerInfo.TimeLeft = 60;
    Carrier = true;
    UsePortBus(&Bus);
    SerialPort.Base = 0x3F8;
    SerialPort.Open = true;
    Script.clear();
    AllSent.clear();
    Seen = Look{};
    AddInterruptPointStep(PlayScript);
    // Drawn before the capture starts, so that the status line is not part of what the tests
    // compare.
    DrawStatusLine(true);
    StartCapture();
  }
  void TearDown() override {
    // Emptied first, so that a step left over from a failed test cannot play during the cleanup.
    Script.clear();
    UsePortBus(nullptr);
    SetRemoteOutput(nullptr);
    ResetDoorState();
  }
};

// ---- the split screen ----

TEST_F(Chat, SplitScreenDrawsTheRuleAndTitleBetweenThePanes) {
  Play({Sysop("\f"), LookNow(), Sysop(Esc)});  // a form feed is ignored
  // The rule fills the row exactly: 32 + 13 + 35 = 80 columns.
  EXPECT_EQ(Seen.Rows[11].substr(0, 32), std::string(32, '\xCD'));
  EXPECT_EQ(Seen.Rows[11].substr(32, 13), "[ Chat Mode ]");
  EXPECT_EQ(Seen.Rows[11].substr(45), std::string(35, '\xCD'));
  EXPECT_EQ(ScreenAttrAt(1, 11), 0x07) << "the chat's screen is gone again";
  EXPECT_EQ(Seen.Sent.substr(0, 4), "\x1b[2J");
  EXPECT_NE(Seen.Sent.find(AnsiColorCode(10) + " Chat Mode " + AnsiColorCode(14) + "]"),
            std::string::npos);
  EXPECT_EQ(Seen.X, 1);
  EXPECT_EQ(Seen.Y, 1);
}

TEST_F(Chat, SysopLineBreakingInAWordCarriesTheWordToTheNextRow) {
  // 74 + 1 + 4 = 79 characters are on the row, and the e that follows causes the break.
  std::string line = std::string(74, 'x') + " abcd";  // the cursor then stands in column 80
  Play({Sysop(line + "ef"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded(std::string(74, 'x')));
  EXPECT_EQ(Seen.Rows[2], Padded("abcdef"));
  EXPECT_EQ(Seen.X, 7);
  EXPECT_EQ(Seen.Y, 2);
  // The caller's terminal sees the word erased from column 79 back to the blank and
  // written again on the next row.
  std::string erase;
  // Five erasures take back the four letters and the blank. The e was never sent on row 1; it
  // appears first behind the carried word.
  for (int i = 0; i < 5; ++i) erase += "\b \b";
  EXPECT_NE(Seen.Sent.find(line + erase + "\x1b[2;1Habcde" + "f"), std::string::npos);
}

TEST_F(Chat, SysopLineWithoutBlanksBreaksAtColumn80WithoutMovingText) {
  // The z would be the 80th character and starts row 2 instead. With no blank to break at, a plain
  // line end is sent and nothing is erased.
  Play({Sysop(std::string(79, 'y') + "z1"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded(std::string(79, 'y')));
  EXPECT_EQ(Seen.Rows[2], Padded("z1"));
  EXPECT_EQ(Seen.Sent.find("\b"), std::string::npos);
  EXPECT_NE(Seen.Sent.find("\r\n"), std::string::npos);
}

TEST_F(Chat, BlankInColumn79StartsANewLineUnwritten) {
  // The blank would fall in column 79. It only moves the cursor to row 2, and neither side gets
  // the blank itself.
  Play({Sysop(std::string(78, 'w') + " q"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded(std::string(78, 'w')));
  EXPECT_EQ(Seen.Rows[2], Padded("q"));
  EXPECT_NE(Seen.Sent.find(std::string(78, 'w') + "\x1b[2;1Hq"), std::string::npos);
}

TEST_F(Chat, BlankInColumn80GoesToANewLineCarryingNothing) {
  // 70 + 1 + 8 = 79 characters come before the second blank. A letter there would carry the eight
  // u's down, but a blank already ends the word, so they stay.
  Play({Sysop(std::string(70, 'v') + " " + std::string(8, 'u') + " t"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded(std::string(70, 'v') + " " + std::string(8, 'u')));
  EXPECT_EQ(Seen.Rows[2], Padded("t"));
}

TEST_F(Chat, BackspaceErasesButNotPastColumn1) {
  Play({Sysop("\b"), LookNow(), Sysop("ab\b\b\bc"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded("c"));
  EXPECT_EQ(Seen.X, 2);
  // The last positioning to row 1 starts the typed part. Three backspaces after two letters give
  // only two erasures, and the c lands in column 1.
  std::string sent = Seen.Sent.substr(Seen.Sent.rfind("\x1b[1;1H"));
  EXPECT_EQ(sent, "\x1b[1;1Hab\b \b\b \bc");
}

// Ten lines of a pane, then Enter: the last four move to the pane's top and writing goes
// on in its fifth row; the other pane and the rule stay as they were.
TEST_F(Chat, TenthLineScrollsThePaneUp) {
  struct Case {
    bool Caller;
    int FirstRow;
  };
  // The sysop's pane starts in row 1 and the caller's in row 12, with the rule in row 11 between
  // them.
  for (Case c : {Case{false, 1}, Case{true, 12}}) {
    SCOPED_TRACE(c.Caller ? "caller" : "sysop");
    ResetLocalScreen();
    AllSent.clear();
    std::string lines;
    for (int i = 1; i <= 10; ++i) lines += "line " + std::to_string(i) + "\r";
    Step typed = c.Caller ? Caller(lines + "next") : Sysop(lines + "next");
    Step other = c.Caller ? Sysop("me") : Caller("you");
    // The other side types first, so the cursor is left in the pane under test and the other pane
    // has text a scroll could damage.
    Play({other, typed, LookNow(), Sysop(Esc)});
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Seen.Rows[c.FirstRow + i], Padded("line " + std::to_string(7 + i)));
    EXPECT_EQ(Seen.Rows[c.FirstRow + 4], Padded("next"));
    for (int i = 5; i < 10; ++i) EXPECT_EQ(Seen.Rows[c.FirstRow + i], Padded("")) << i;
    EXPECT_EQ(Seen.X, 5);
    EXPECT_EQ(Seen.Y, c.FirstRow + 4);
    EXPECT_EQ(Seen.Rows[11].substr(32, 13), "[ Chat Mode ]");
    EXPECT_EQ(Seen.Rows[c.Caller ? 1 : 12], Padded(c.Caller ? "me" : "you"));
    uint8_t colour = c.Caller ? 11 : 15;
    EXPECT_EQ(ScreenAttrAt(1, c.FirstRow), 7) << "restored afterwards";
    std::string sent = Seen.Sent;
    EXPECT_NE(sent.find("\x1b[" + std::to_string(c.FirstRow) + ";1H" + "\x1b[K"), std::string::npos);
    size_t rewrite = sent.rfind(AnsiColorCode(colour) + Padded("line 7"));
    EXPECT_NE(rewrite, std::string::npos);
  }
}

TEST_F(Chat, PanesKeepTheirOwnCursorsAndColours) {
  Play({Sysop("hi"), Caller("hello"), Sysop(" there"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded("hi there"));
  EXPECT_EQ(Seen.Rows[12], Padded("hello"));
  // At each change of side the colour goes out first, then that pane's own position. The sysop
  // resumes in column 3, right behind "hi".
  EXPECT_NE(Seen.Sent.find(AnsiColorCode(15) + "\x1b[1;1Hhi" + AnsiColorCode(11) +
                           "\x1b[12;1Hhello" + AnsiColorCode(15) + "\x1b[1;3H there"),
            std::string::npos);
}

TEST_F(Chat, OnlyTheSysopsEscEndsTheChat) {
  // The caller's Esc goes through as text. The keys behind the sysop's Esc must stay in the
  // keyboard buffer for whatever reads it next.
  Play({Caller(Esc + "x"), Sysop("k"), LookNow(), Sysop(Esc + "left")});
  EXPECT_EQ(Seen.Rows[1], Padded("k"));
  EXPECT_NE(Seen.Sent.find("\x1b[12;1H" + Esc + "x"), std::string::npos);
  EXPECT_FALSE(SysopChat.InChat);
  std::string rest;
  while (KeyPressed()) rest += static_cast<char>(ReadKey());
  EXPECT_EQ(rest, "left");
}

TEST_F(Chat, F10DuringTheChatIsIgnored) {
  Play({Sysop("a" + F10 + "b"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded("ab"));
  // First and last find agree, so the title was drawn once and F10 opened no second chat.
  EXPECT_EQ(Seen.Sent.find(" Chat Mode "), Seen.Sent.rfind(" Chat Mode "));
  EXPECT_FALSE(SysopChat.InChat);
}

TEST_F(Chat, LocalKeyRefusesF10WhileInChat) {
  SysopChat.InChat = true;
  PushTestKeys(F10);
  // The key is swallowed: 0 stands for no key, and nothing reaches the caller.
  EXPECT_EQ(LocalKey(), 0);
  EXPECT_EQ(Sent(), "");
}

TEST_F(Chat, F9DuringTheChatEndsTheDoor) {
  SetExitHandler(ReportEnd);
  // If F9 did not end the door, the Esc would end the chat, the call would return, and the test
  // would fail rather than wait on.
  EXPECT_EXIT(Play({Sysop("a" + F9), Sysop(Esc)}), testing::ExitedWithCode(0), "ended at");
}

// After a sysop key the key wait acts on (F6 here) it waits on for whoever types next;
// a caller's key then still belongs in the caller's pane.
TEST_F(Chat, CallersKeyAfterASysopKeyGoesToTheCallersPane) {
  Play({Sysop(F6), Caller("z"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[1], Padded(""));
  EXPECT_EQ(Seen.Rows[12], Padded("z"));
  // F6 took five minutes off the 60, which shows that the sysop's key was acted on before the
  // caller's.
  EXPECT_EQ(CallerInfo.TimeLeft, 55);
}

// A drop file without colour, but a terminal that answers the cursor-position request:
// the panes, without positions and colours.
TEST_F(Chat, AnsiAnswerWithoutAnsiEnabledGivesPanesWithoutCodes) {
  CallerInfo.AnsiEnabled = false;
  // The answer must not arrive before the request has gone out, so the script first waits to see
  // the request in the sent text.
  Play({Until([] { return Sent().find("\x1b[6n") != std::string::npos; }),
        Caller("\x1b[1;1R"), Sysop("hi"), LookNow(), Sysop(Esc)});
  EXPECT_FALSE(CallerInfo.AnsiEnabled);
  // The check starts at the form feed, because the position request before it is itself an escape
  // sequence.
  std::string chat = Seen.Sent.substr(Seen.Sent.find('\f'));
  EXPECT_EQ(chat.find("\x1b["), std::string::npos) << chat;
  // Without positioning the rule is sent as a whole row, and the title and the text follow it
  // directly.
  EXPECT_NE(chat.find(std::string(80, '\xCD') + "[ Chat Mode ]hi"), std::string::npos);
}

// ---- the screen put back ----

TEST_F(Chat, RestoreSendsRows1To23WithColourCodesOnlyWhereTheAttributeChanges) {
  DoorGotoXY(10, 3);
  DoorSetColor(PcColor::Yellow, PcColor::Blue);
  DoorWrite("Hello");
  DoorSetColor(PcColor::LightGray, PcColor::Black);
  VideoMemory()[22 * 80 + 78] = {'Z', 7};  // column 79 of row 23: never sent
  DoorGotoXY(5, 7);
  std::vector<std::string> before;
  for (int y = 1; y <= 25; ++y) before.push_back(ScreenRowText(y));
  // Takes what the setup sent out of the capture before AllSent is cleared; otherwise it would
  // turn up in the text compared below.
  Sent();
  AllSent.clear();

  Play({Sysop("hi there" + Esc)});

  std::string sent = Sent();
  // The chat clears the screen when it starts too, so the last clear is the one that begins the
  // restore.
  std::string restore = sent.substr(sent.rfind("\x1b[2J"));
  // Two full rows and nine blanks lead up to column 10 of row 3. With "Hello" and the 1664 blanks
  // after it this makes 1838 cells, two short of 23 rows.
  std::string cells = std::string(2 * 80 + 9, ' ') + AnsiColorCode(0x1E) + "Hello" +
                      AnsiColorCode(7) + std::string(23 * 80 - 2 - 2 * 80 - 9 - 5, ' ');
  EXPECT_EQ(restore, "\x1b[2J\x1b[H" + AnsiColorCode(7) + cells + AnsiColorCode(7) + " \b" +
                         "\x1b[7;5H");
  for (int y = 1; y <= 22; ++y) EXPECT_EQ(ScreenRowText(y), before[y - 1]) << y;
  // The Z is gone here as well: the last two columns of row 23 are not restored on the local
  // screen either.
  EXPECT_EQ(ScreenRowText(23), Padded(""));
  EXPECT_EQ(ScreenRowText(24), before[23]);
  EXPECT_EQ(ScreenAttrAt(10, 3), 0x1E);
  EXPECT_EQ(ScreenAttrAt(15, 3), 0x07);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 7);
  // The emulator's attribute must match the colour last sent, or later output would start in the
  // wrong one.
  EXPECT_EQ(Emulator.CurrentAttr, 7);
}

TEST(ScreenRect, CopiesARectangleOutAndBack) {
  ResetLocalScreen();
  VideoMemory()[1 * 80 + 2] = {'A', 0x1F};  // column 3, row 2
  VideoMemory()[2 * 80 + 3] = {'B', 0x4E};  // column 4, row 3
  uint8_t buffer[2 * 2 * 2];
  // The corners are inclusive, left and top before right and bottom. Two by two cells of character
  // and attribute take 8 bytes, stored row by row.
  SaveScreenRect(3, 2, 4, 3, buffer);
  const uint8_t expected[] = {'A', 0x1F, ' ', 7, ' ', 7, 'B', 0x4E};
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), std::vector<uint8_t>(expected, expected + 8));
  ResetLocalScreen();
  RestoreScreenRect(3, 2, 4, 3, buffer);
  EXPECT_EQ(ScreenRowText(2).substr(2, 1), "A");
  EXPECT_EQ(ScreenAttrAt(4, 3), 0x4E);
  // Column 5 lies just right of the rectangle and must keep its attribute.
  EXPECT_EQ(ScreenAttrAt(5, 3), 7);
  ResetLocalScreen();
}

// ---- the line chat ----

class LineChat : public Chat {
 protected:
  void SetUp() override {
    Chat::SetUp();
    // Set after the base setup, which turns ANSI on. With it off, ChatMode has to ask the terminal
    // before it can choose a chat.
    CallerInfo.AnsiEnabled = false;
  }
  // The terminal does not answer the request: the keys typed before are the sysop's.
  void PlayLine(const std::string& sysopFirst, std::vector<Step> steps) {
    // These keys are already waiting when the chat starts. PlayScript holds its steps back until
    // they are used up, so the sysop speaks first.
    PushTestKeys(sysopFirst);
    Play(std::move(steps));
  }
};

TEST_F(LineChat, UnansweredRequestGivesTheLineChat) {
  PlayLine("hi\r", {Caller("hello there"), LookNow(), Sysop(Esc)});
  EXPECT_EQ(Seen.Rows[2], Padded("Chat mode entered.........."));
  EXPECT_EQ(Seen.Rows[4], Padded("hi"));
  // A change of speaker leaves an empty row, so the caller's text comes two rows below the
  // sysop's.
  EXPECT_EQ(Seen.Rows[6], Padded("hello there"));
  EXPECT_NE(Seen.Sent.find("\r\nChat mode entered..........\r\n\r\nhi\r\n\r\nhello there"),
            std::string::npos);
  std::string sent = Sent();
  EXPECT_NE(sent.find("\r\nChat mode ended..........\r\n"), std::string::npos);
  EXPECT_FALSE(SysopChat.InChat);
  EXPECT_EQ(ScreenRowText(2), Padded(""));
}

TEST_F(LineChat, EchoInColumn80CarriesTheWordToTheNextLine) {
  struct Case {
    std::string Typed;  // 79 characters, then one in column 80
    std::string Row, Next;
  };
  const std::string word = "bcdefghi";
  // 70 + 1 + 8 = 79 characters, so the j lands in column 80 and sets off the wrap.
  for (const Case& c : {
           Case{std::string(70, 'a') + " " + word + "j", std::string(70, 'a'), word + "j"},
           Case{std::string(79, 'a') + "j", std::string(79, 'a') + "j", ""},
           Case{" " + std::string(78, 'a') + "j", " " + std::string(78, 'a') + "j", ""},
       }) {
    SCOPED_TRACE(c.Typed);
    ResetLocalScreen();
    PlayLine(c.Typed + "k", {LookNow(), Sysop(Esc)});
    // Only a blank inside the line breaks it. With none, or with one only in column 1, all 80
    // characters stay and the k starts the next row.
    EXPECT_EQ(Seen.Rows[4], Padded(c.Row));
    EXPECT_EQ(Seen.Rows[5], Padded(c.Next + "k"));
  }
  std::string erase;
  // Eight erasures for the eight letters already sent. Unlike in the split screen, the blank
  // before the word is not erased.
  for (size_t i = 0; i < word.size(); ++i) erase += "\b \b";
  ResetLocalScreen();
  PlayLine(std::string(70, 'a') + " " + word + "j", {LookNow(), Sysop(Esc)});
  EXPECT_NE(Seen.Sent.find(word + erase + " \r\n" + word + "j"), std::string::npos);
}

TEST_F(LineChat, BackspaceIsSentUnchangedAndEscFromTheCallerIsText) {
  PlayLine("\bab\b", {Caller(Esc), LookNow(), Sysop(Esc)});
  // Here a backspace goes out as a bare byte, even at the start of a line, where the split screen
  // would send nothing.
  EXPECT_NE(Seen.Sent.find("\r\n\bab\b" + Esc), std::string::npos);
  EXPECT_FALSE(SysopChat.InChat);
}

TEST_F(LineChat, StatusLineIsRefreshedOnceAMinute) {
  int64_t refreshedAt = 0;
  auto refreshed = [&] {
    // The status line is on row 24, and the time on changes to 1 only when it is drawn again after
    // the first minute.
    if (ScreenRowText(24).find("Time On  :   1") == std::string::npos) return false;
    refreshedAt = ClockNowMicros();
    return true;
  };
  PlayLine("a", {Until(refreshed), Sysop(Esc)});
  // The call starts at 12:00:00 and the refresh is due in the second 12:01:01. Whole seconds are
  // compared, since port reads move the clock by milliseconds.
  EXPECT_EQ(refreshedAt / 1000000, LocalMicros(12, 1, 1) / 1000000);
}

TEST_F(LineChat, CarrierLossEndsTheDoor) {
  SetExitHandler(ReportEnd);
  // Dropping the carrier clears the top bit of the modem status, 0xB0 to 0x30. The pattern
  // requires the end within the first ten seconds of the call.
  EXPECT_EXIT(PlayLine("a", {Do([] { Carrier = false; }), Sysop("b")}),
              testing::ExitedWithCode(0), "^ended at 12:00:0");
}

}  // namespace
