// The one way out of the program.
#include "platform/halt.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos_error.h"
#include "platform/pc/serial_ports.h"
#include "platform/standard_error.h"

namespace {

enum class HaltPhase { Running, CleaningUp, Closing };

struct HaltState {
  void (*Handler)() = nullptr;
  void (*Cleanup)() = nullptr;
  HaltPhase Phase = HaltPhase::Running;
  std::string ReportName = "quarrybox";
  int RunErrorExitCode = 0;
  std::vector<std::string> StderrLines;
};
HaltState State;

// The bells and line ends go, and so does the "■ " that marks a report on the screen:
// the line is the program's own on standard error.
std::string PlainLine(const std::string& cp437) {
  std::string plain;
  for (char c : cp437)
    if (static_cast<uint8_t>(c) >= ' ' && c != 0x7F) plain += c;
  if (plain.rfind("\xFE ", 0) == 0) plain.erase(0, 2);
  return State.ReportName + ": " + Utf8FromCp437(plain);
}

void WriteStderrLines() {
  for (const std::string& line : State.StderrLines) std::fprintf(stderr, "%s\n", line.c_str());
  State.StderrLines.clear();
}

}  // namespace

void SetExitHandler(void (*handler)()) { State.Handler = handler; }

void SetHaltCleanup(void (*cleanup)()) { State.Cleanup = cleanup; }

void SetReportName(const std::string& name) { State.ReportName = name; }

void SetRunErrorExitCode(int exitCode) { State.RunErrorExitCode = exitCode; }

void Halt(int exitCode) {
  // A Halt from inside the cleanup goes on to the handler, one from inside the handler
  // (a fatal error while closing) straight on to the end.
  if (State.Phase == HaltPhase::Running) {
    State.Phase = HaltPhase::CleaningUp;
    if (State.Cleanup) State.Cleanup();
  }
  if (State.Phase == HaltPhase::CleaningUp) {
    State.Phase = HaltPhase::Closing;
    if (State.Handler) State.Handler();
  }
  CloseLines();
  RenderConsole();
  ConsoleStop();
  WriteStderrLines();
  std::fflush(nullptr);
  std::exit(exitCode);
}

void ReportOnStderr(const std::string& text) {
  std::string line = PlainLine(text);
  std::string detail = DescribeDosError(DosExtendedError());
  if (!detail.empty()) line += " (" + detail + ")";
  State.StderrLines.push_back(line);
}

void RunError(int dosError) {
  std::string text = "Runtime error " + std::to_string(dosError);
  ConsoleWrite(text + "\r\n", 7);
  std::string line = PlainLine(text);
  if (DosLastFailure().Error == dosError) line += ": " + DescribeDosError(DosLastFailure());
  State.StderrLines.push_back(line);
  Halt(State.RunErrorExitCode != 0 ? State.RunErrorExitCode : dosError);
}

void CheckDos(int dosError) {
  if (dosError != DosOk) RunError(dosError);
}
