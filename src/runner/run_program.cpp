// RunProgram and the steps of one run: find the program, route a batch file through
// the command interpreter, take the redirections out, run it.
#include "runner/program_search.h"
#include "runner/redirection.h"
#include "runner/runner.h"
#include "runner/swap.h"
#include "term/door_output.h"
#include "util/text_helpers.h"

RunnerState Runner;

namespace {

SpawnResult Failure(int code) {
  SpawnResult result;
  result.FailureCode = static_cast<uint16_t>(code);
  return result;
}

struct FixedMessage {
  uint16_t Code;
  const char* Text;
};

constexpr FixedMessage Messages[] = {
    {FailNoSwapSpace, "Error preparing for swap: no space for swapping"},
    {FailProgramTooLow, "Error preparing for swap: program too low in memory"},
    {FailNotFound, "Program file not found"},
    {FailInvalidDrive, "Program file: Invalid drive"},
    {FailInvalidPath, "Program file: Invalid path"},
    {FailInvalidName, "Program file: Invalid name"},
    {FailInvalidDriveLetter, "Program file: Invalid drive letter"},
    {FailPathTooLong, "Program file: Path too long"},
    {FailDriveNotReady, "Program file: Drive not ready"},
    {FailNoInterpreter, "Batchfile/COMMAND: COMMAND.COM not found"},
    {FailMcbMismatch, "MCBs don't match expected setup"},
    {FailSwapOut, "Error while swapping out"},
    {FailRedirection, "Redirection syntax error"},
};

std::string EndingText(const SpawnResult& result) {
  switch (result.TerminationType) {
    case 0: return "Program ended with exit code " + std::to_string(result.ExitCode);
    case 1: return "Program ended by Ctrl-Break";
    default: return "Program ended by signal " + std::to_string(result.ExitCode - 128);
  }
}

}  // namespace

void StartRunner() {
  Runner = RunnerState{};
  ConnectProgramOutput();
}

std::string FailureMessage(uint16_t code) {
  for (const FixedMessage& m : Messages)
    if (m.Code == code) return m.Text;
  if ((code & 0xFF00) == FailExec) return "DOS-error-code calling EXEC";
  if ((code & 0xFF00) == FailRedirection) return " DOS error on redirection";
  return "";
}

SpawnResult SpawnProgram(std::string program, std::string arguments) {
  Runner.Redirection = RedirectionTargets{};
  ResolveComspec();
  int kind = FindProgram(program);
  if (kind <= 0) return Failure(FailNotFound - kind);
  if (kind == KindBatch || kind == KindInterpreter) {
    if (Runner.ComspecPath.empty()) return Failure(FailNoInterpreter);
    if (kind == KindBatch) arguments = "/c " + program + " " + arguments;
    arguments = Runner.ComspecArgs + arguments;
    program = Runner.ComspecPath;
  }
  size_t start = RedirectionStart(arguments);
  if (start != std::string::npos && !ParseRedirection(arguments, start))
    return Failure(FailRedirection);
  // The door takes over no DOS vectors on this host, so there are none to hand back
  // around the run.
  if (int reason = PrepareSwap()) return Failure(0x100 - reason);
  return SwapAndRun(program, arguments, Runner.Redirection);
}

bool RunProgram(const std::string& program, const std::string& arguments) {
  ColorRed();
  SpawnResult result = SpawnProgram(program, arguments);
  if (!result.Ran) {
    DoorWriteLn(FailureMessage(result.FailureCode));
    return true;
  }
  if (result.TerminationType == 0 && result.ExitCode == 0) return false;
  // For the sysop, in the red now in force; the caller hears of it from the dialogue.
  for (const std::string& line : result.ErrorLines) LocalWrite(CutText(line) + "\r\n");
  LocalWrite(EndingText(result) + "\r\n");
  return true;
}
