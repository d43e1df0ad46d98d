#include "caller/transfer_guard.h"

#include "platform/dos/dos_file.h"
#include "platform/exec/exec.h"
#include "platform/halt.h"
#include "door/activity_log.h"
#include "util/file_helpers.h"

namespace {

struct TransferGuardState {
  std::string DoorDir;  // the end may come while the door is inside "files"; empty: unknown
  std::string WorkDir;
  std::vector<std::string> Unlogged;
};
TransferGuardState Guard;

// Runs once, from the program's end.
void FinishInterruptedTransfer() {
  // Logging or removing anywhere else would touch another directory's files.
  if (!Guard.DoorDir.empty()) CheckDos(DosChangeDir(Guard.DoorDir));
  for (const std::string& line : Guard.Unlogged) LogActivity(line);
  if (DirExists(Guard.WorkDir)) RemoveDirTree(Guard.WorkDir);
}

}  // namespace

void BeginTransfer(const std::string& workDir) {
  Guard = TransferGuardState{};
  // A door directory outside drive C has no DOS name: the end then stays where it is.
  (void)DosGetCurrentDir(DosCurrentDrive(), Guard.DoorDir);
  Guard.WorkDir = workDir;
  SetHaltCleanup(FinishInterruptedTransfer);
}

void SetUnloggedFailure(std::vector<std::string> lines) { Guard.Unlogged = std::move(lines); }

void EndTransfer() {
  Guard = TransferGuardState{};
  SetHaltCleanup(nullptr);
}
