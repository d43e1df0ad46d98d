/*
 * Sets the process up before a command does its work: ConnectTool decides how errors and waits are
 * reported, EnterDirectory moves into the chosen directory, and InDoorDirectory tests whether it
 * holds "files". The names tested here are relative, so the change of directory has to come before
 * the other checks.
 */
#include "files_tool/door_directory.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "catalogue/busy_lock.h"
#include "catalogue/records.h"
#include "files_tool/tool_support.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "platform/standard_error.h"
#include "util/file_helpers.h"

namespace {

void SayBusyWait(const std::string& dataFileName) {
  std::fprintf(stderr, "quarrybox-files: Waiting to access %s\n",
               Utf8FromCp437(dataFileName).c_str());
  std::fflush(stderr);
}

}  // namespace

void ConnectTool() {
  SetReportName("quarrybox-files");
  SetRunErrorExitCode(ExitFileError);
  SetBusyNotice(SayBusyWait);
}

bool EnterDirectory(const std::string& directory, std::ostream& err) {
  std::error_code failed;
  // An empty directory skips the call and leaves failed clear, so the test below returns true.
  if (!directory.empty()) std::filesystem::current_path(directory, failed);
  if (!failed) return true;
  Complain(err, directory + ": " + failed.message());
  return false;
}

bool InDoorDirectory(std::ostream& err) {
  if (DirExists("files")) return true;
  Complain(err, "no files directory here: not a door's directory (give -C DIR)");
  return false;
}

void PrepareCatalogue() {
  if (!DirExists("data")) CheckDos(DosMakeDir("data"));
  EnsureCatalogue();
}
