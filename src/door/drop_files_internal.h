#pragma once
#include <string>

#include "door/caller_info.h"
#include "door/text_fields.h"

// Between the common reading procedure and the formats.

struct TextDropFormat {
  const char* TestName;  // the name the presence test uses
  const char* OpenName;  // the name the file is read under
  const char* ShownName;  // the name in the reports ("DOOR.SYS")
  const char* OpenText;
  const char* ReadMessage;
  const char* ReadText;
  // Reads the format's lines into info; returns a report when the lines, though read,
  // describe a call the door cannot take.
  std::string (*ReadLines)(FieldFile& file, CallerInfoRecord& info);
};

extern const TextDropFormat DoorSysFormat;
extern const TextDropFormat DorInfo1DefFormat;
extern const TextDropFormat ChainTxtFormat;
extern const TextDropFormat TriBbsSysFormat;
extern const TextDropFormat CallInfoBbsFormat;
extern const TextDropFormat SfDoorsDatFormat;
extern const TextDropFormat Door32SysFormat;

// The presence test of a drop file. When it fails, absence says why: "NAME not found!",
// or "NAME is read-only!" for a file that opens for reading only.
bool DropFilePresent(const std::string& path, const std::string& shownName,
                     std::string& absence);

bool LoadTextDropFile(const TextDropFormat& format, const std::string& dir,
                      CallerInfoRecord& info, std::string& report);
bool LoadPcBoardSys(const std::string& dir, CallerInfoRecord& info, std::string& report);
