#include "door/startup_report.h"

#include "platform/console/console.h"
#include "platform/halt.h"

namespace {

constexpr uint8_t PlainAttr = 7;

}  // namespace

void LocalMessage(const std::string& text) { ConsoleWrite(text + "\r\n", PlainAttr); }

void StopWithReport(const std::string& text) {
  LocalMessage("\a\a" + text);
  ReportOnStderr(text);
  Halt(0);
}

void RequireLocalScreen() {
  // Keys already waiting for a headless console are someone to answer, as in the tests.
  if (!ConsoleHeadless() || KeyPressed()) return;
  ReportOnStderr("\xFE ERROR: A local logon needs a local screen, and there is none!");
  Halt(1);
}
