#pragma once
#include <string>

#include "door/caller_info.h"

// The BBS drop files that tell the door who is calling.

enum class DropFormat {
  DoorSys,
  PcBoardSys,
  SfDoorsDat,
  DorInfo1Def,
  CallInfoBbs,
  TriBbsSys,
  ChainTxt,
  Door32Sys
};

// The BBS type keyword (line 1 of the door configuration, upper-cased) of a format.
bool FindBbsType(const std::string& keyword, DropFormat& format);

// The file opens for reading and writing: a read-only drop file cannot be taken.
bool DropFileExists(const std::string& path);

// Reads the format's drop file from dir into info. On a failure info is left as it was
// and report holds the message (without the BELs).
bool LoadDropFile(DropFormat format, const std::string& dir, CallerInfoRecord& info,
                  std::string& report);

// Fills CallerInfo from the drop file in CallerInfo.DropFilePath, or reports on the
// local screen and ends the program.
void ReadDropFile(DropFormat format);
