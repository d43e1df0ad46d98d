// The run through the platform's EXEC, with the failure codes of a swapped run.
#include "runner/swap.h"

#include "door/caller_info.h"
#include "platform/exec/exec.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"

namespace {

constexpr uint8_t ProgramAttr = 7;

// What a program writes goes through the local screen's ANSI emulator into the door's
// window, as DOS programs wrote to the screen under the status rows.
void ShowInWindow(std::string_view bytes) { LocalWrite(std::string(bytes)); }

}  // namespace

void ConnectProgramOutput() { SetProgramOutput(ShowInWindow); }

int PrepareSwap() { return 0; }

SpawnResult SwapAndRun(const std::string& program, const std::string& arguments,
                       const RedirectionTargets& targets) {
  DosExecRequest request;
  request.Program = program;
  request.Tail = arguments;
  request.Input = targets.Input;
  request.Output = targets.Output;
  request.Error = targets.Error;
  request.AuxPort = CallerInfo.ComPort;
  // The program writes in light grey, as at a DOS prompt; afterwards the door's
  // emulator is as it was: its colour in force again, and a sequence the program left
  // open swallows nothing of the door's.
  EmulatorState door = Emulator;
  Emulator.CurrentAttr = ProgramAttr;
  DosExecResult r = DosExec(request);
  Emulator = door;
  SpawnResult result;
  switch (r.Outcome) {
    case ExecRan:
      result.Ran = true;
      result.TerminationType = r.TerminationType;
      result.ExitCode = r.ExitCode;
      result.ErrorLines = r.ErrorLines;
      break;
    case ExecRedirectionFailed:
      result.FailureCode = static_cast<uint16_t>(FailRedirection + (r.DosError & 0xFF));
      break;
    case ExecFailed:
      result.FailureCode = static_cast<uint16_t>(FailExec + (r.DosError & 0xFF));
      break;
  }
  return result;
}
