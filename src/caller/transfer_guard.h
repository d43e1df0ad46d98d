#pragma once
#include <string>
#include <vector>

// A transfer the call may end in the middle of (a stop request or a hang-up acted on
// at a wait): before the exit handler runs, what the transfer has not logged yet is
// logged as failed and its work directory is removed.

// From here on the transfer works in workDir, relative to the door's directory.
void BeginTransfer(const std::string& workDir);
// The log lines that record as failed what is not logged yet; none once it is.
void SetUnloggedFailure(std::vector<std::string> lines);
// The transfer is over and its work directory gone.
void EndTransfer();
