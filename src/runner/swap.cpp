// The run through the platform's EXEC, with the failure codes of a swapped run.
#include "runner/swap.h"

#include "door/caller_info.h"
#include "platform/exec/exec.h"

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
  DosExecResult r = DosExec(request);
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
