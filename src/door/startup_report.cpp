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
