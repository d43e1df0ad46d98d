// At the start of a call, which character set the caller's terminal reads: one code page
// 437 graphic sent as its three UTF-8 bytes moves the cursor one column on a terminal
// that decodes UTF-8 and three on an 8-bit one, and the cursor-position request says
// which.
#include "door/caller_charset.h"
#include "door/caller_charset_internal.h"
#include "door/caller_info.h"
#include "door/key_input.h"
#include "door/serial/tick_budget.h"
#include "door/serial/uart.h"
#include "door/startup_report.h"
#include "platform/idle.h"
#include "platform/settings.h"
#include "util/text_helpers.h"

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr int AnswerTicks = 36;  // 2 seconds
constexpr int LateRestTicks = 2;  // 55 to 110 ms
// Column 1, then "░" (B0h) in UTF-8, then the request.
constexpr const char* Probe = "\r\xE2\x96\x91\x1b[6n";
// The graphic leaves one to three glyphs; a terminal that prints the request leaves its
// text too.
constexpr const char* ProbeErase = "\r       \r";
constexpr int Utf8Column = 2;
constexpr int MaxColumn = 9999;

// A cursor-position report, ESC [ row ; column R, as far as it has arrived.
struct ReportMatch {
  std::string Taken;
  int Stage = 0;  // next: 0 ESC, 1 "[", 2 the row, 3 the column
  int Column = 0;
};

enum class Match { GoesOn, Complete, NotAReport };

Match MatchReport(ReportMatch& m, uint8_t b) {
  m.Taken.push_back(static_cast<char>(b));
  bool digit = b >= '0' && b <= '9';
  switch (m.Stage) {
    case 0:
    case 1:
      if (b != (m.Stage == 0 ? Esc : '[')) return Match::NotAReport;
      ++m.Stage;
      return Match::GoesOn;
    case 2:
      if (b == ';') m.Stage = 3;
      return b == ';' || digit ? Match::GoesOn : Match::NotAReport;
    default:
      if (b == 'R') return Match::Complete;
      if (!digit || m.Column > MaxColumn) return Match::NotAReport;
      m.Column = m.Column * 10 + (b - '0');
      return Match::GoesOn;
  }
}

// Takes what the line holds of a report; GoesOn when it ran dry in the middle of one.
Match TakeReport(ReportMatch& m) {
  while (CharAvailable()) {
    Match r = MatchReport(m, static_cast<uint8_t>(GetChar()));
    if (r != Match::GoesOn) return r;
  }
  return Match::GoesOn;
}

// Takes a report the line holds or brings before the budget is used up: GoesOn when
// the time ran out in the middle of one.
Match AwaitReport(ReportMatch& m, TickBudget& budget) {
  for (;;) {
    if (!CarrierPresent()) StopOnLostCarrier();
    Match r = TakeReport(m);
    if (r != Match::GoesOn || TickBudgetUsedUp(budget)) return r;
    Idle();
  }
}

// The column the terminal reports within the wait, or 0. What the caller typed
// meanwhile is kept for the keys.
int AwaitReportColumn() {
  TickBudget budget = StartTickBudget(AnswerTicks);
  ReportMatch m;
  for (;;) {
    Match r = AwaitReport(m, budget);
    if (r == Match::Complete) return m.Column;
    CallerCharset.Held += m.Taken;
    if (r == Match::GoesOn) return 0;
    m = ReportMatch{};
  }
}

bool ProbeWanted() {
  return CallerInfo.BaudRate != 0 && SerialPort.Open && CallerInfo.AnsiEnabled;
}

}  // namespace

void ChooseCallerCharset() {
  std::string setting = UpperText(PlatformConfig().CallerCharset);
  if (setting == "UTF8") {
    CallerCharset.Utf8 = true;
    return;
  }
  if (setting == "CP437") return;
  if (setting != "AUTO")
    StopWithReport("\xFE ERROR: QUARRYBOX_CALLER_CHARSET is not auto, cp437 or utf8!");
  if (!ProbeWanted()) return;
  CallerCharset.Probed = true;
  SendString(Probe);
  int column = AwaitReportColumn();
  SendString(ProbeErase);
  CallerCharset.ProbeAnswered = column != 0;
  CallerCharset.LateAnswer = column == 0;
  CallerCharset.Utf8 = column == Utf8Column;
}

bool TerminalAnswers() {
  // The probe asked already: asking again would only make a silent terminal's caller
  // wait once more.
  if (CallerCharset.Probed) return CallerCharset.ProbeAnswered;
  return DetectAnsi();
}

void TakeLateAnswer() {
  ReportMatch m;
  MatchReport(m, Esc);
  // The answer may come in pieces, as the line carries it: its rest follows at once.
  TickBudget rest = StartTickBudget(LateRestTicks);
  if (AwaitReport(m, rest) == Match::Complete) {
    CallerCharset.LateAnswer = false;
    CallerCharset.ProbeAnswered = true;
    return;
  }
  CallerCharset.Held += m.Taken;
}
