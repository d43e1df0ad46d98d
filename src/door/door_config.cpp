// The command line and the door configuration file, up to the drop file or the local
// logon.
#include <string>

#include "door/caller_info.h"
#include "door/door_start.h"
#include "door/drop_files.h"
#include "door/local_logon.h"
#include "door/startup_report.h"
#include "door/text_fields.h"
#include "util/text_helpers.h"

namespace {

struct DoorConfig {
  std::string BbsType;
  std::string DropDir;
  int32_t LockedBaud = 0;
};

// Fields are taken by position, and the reads are not checked one by one: a nonzero result from
// CloseFieldFile stops the start once the last of them is done.
DoorConfig ReadConfigFile(const std::string& path) {
  FieldFile file;
  if (OpenFieldFile(path, file) != 0)
    StopWithReport("\xFE ERROR: Unable to open file '" + path + "'!");
  DoorConfig config;
  std::string unused;
  ReadTextField(file, config.BbsType);
  ReadTextField(file, config.DropDir);
  // The third and fourth fields are read only to move past them, so that LockedBaud comes from the
  // fifth.
  ReadTextField(file, unused);
  ReadTextField(file, unused);
  ReadNumberField(file, config.LockedBaud);
  if (CloseFieldFile(file) != 0)
    StopWithReport("\xFE Error in configuration file '" + path + "'!");
  return config;
}

}  // namespace

// Element 1 is the configuration file and element 2 the option, in either case: "/l" counts too.
bool LocalLogonRequested() {
  return Startup.CommandLine.size() > 2 && UpperText(Startup.CommandLine[2]) == "/L";
}

void ReadDoorConfig() {
  if (Startup.CommandLine.size() < 2)
    StopWithReport("\xFE ERROR: Config file name not specified on command line!");
  DoorConfig config = ReadConfigFile(Startup.CommandLine[1]);
  CallerInfo.DropFilePath = config.DropDir;
  CallerInfo.LockedBaud = config.LockedBaud;
  // A local logon ends here: no drop file is read, and an invalid BBS type in the configuration
  // goes unnoticed.
  if (LocalLogonRequested()) {
    CallerInfo.UserName = LocalLogon();
    return;
  }
  // "C:\NODE1" becomes "C:\NODE1\", and an empty path becomes "\".
  if (CallerInfo.DropFilePath.empty() || CallerInfo.DropFilePath.back() != '\\')
    CallerInfo.DropFilePath = CutText(CallerInfo.DropFilePath + "\\");
  std::string type = UpperText(config.BbsType);
  DropFormat format;
  if (!FindBbsType(type, format))
    StopWithReport("\xFE Error in configuration--invalid BBS type '" + type + "'!");
  ReadDropFile(format);
  if (CallerInfo.LockedBaud != 0)
    LocalMessage("\xFE Serial port locked at: " + NumberToText(CallerInfo.LockedBaud));
}
