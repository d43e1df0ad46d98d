// The common procedure of every drop-file reader and the choice of the reader.
#include "door/drop_files.h"
#include "door/drop_files_internal.h"
#include "door/startup_report.h"
#include "platform/dos/dos_file.h"
#include "util/text_helpers.h"

namespace {

struct BbsType {
  const char* Keyword;
  DropFormat Format;
};

// In the order the keywords are tried.
constexpr BbsType BbsTypes[] = {
    {"GAP", DropFormat::DoorSys},        {"PCB", DropFormat::PcBoardSys},
    {"SF", DropFormat::SfDoorsDat},      {"RBBS", DropFormat::DorInfo1Def},
    {"WC", DropFormat::CallInfoBbs},     {"TRIBBS", DropFormat::TriBbsSys},
    {"WWIV", DropFormat::ChainTxt},      {"DOOR32", DropFormat::Door32Sys},
};

const TextDropFormat* TextFormatOf(DropFormat format) {
  switch (format) {
    case DropFormat::DoorSys: return &DoorSysFormat;
    case DropFormat::SfDoorsDat: return &SfDoorsDatFormat;
    case DropFormat::DorInfo1Def: return &DorInfo1DefFormat;
    case DropFormat::CallInfoBbs: return &CallInfoBbsFormat;
    case DropFormat::TriBbsSys: return &TriBbsSysFormat;
    case DropFormat::ChainTxt: return &ChainTxtFormat;
    case DropFormat::Door32Sys: return &Door32SysFormat;
    case DropFormat::PcBoardSys: break;
  }
  return nullptr;
}

}  // namespace

bool FindBbsType(const std::string& keyword, DropFormat& format) {
  for (const BbsType& type : BbsTypes) {
    if (keyword == type.Keyword) {
      format = type.Format;
      return true;
    }
  }
  return false;
}

bool DropFileExists(const std::string& path) {
  if (path.empty()) return false;
  DosFile file;
  if (DosOpen(path, AccessReadWrite, file) != 0) return false;
  (void)DosClose(file);  // only opened: nothing to lose at the close
  return true;
}

// A file that fails the read-write test is opened to read, to tell a read-only file
// from a missing one; the read-write test then comes again, so that its failure is the
// one a report names.
bool DropFilePresent(const std::string& path, const std::string& shownName,
                     std::string& absence) {
  if (DropFileExists(path)) return true;
  DosFile file;
  bool readable = !path.empty() && DosOpen(path, AccessRead, file) == 0;
  if (readable) (void)DosClose(file);  // only opened
  (void)DropFileExists(path);
  absence = shownName + (readable ? " is read-only!" : " not found!");
  return false;
}

bool LoadTextDropFile(const TextDropFormat& format, const std::string& dir,
                      CallerInfoRecord& info, std::string& report) {
  std::string shownDir = UpperText(dir);
  std::string absence;
  if (!DropFilePresent(dir + format.TestName, format.ShownName, absence)) {
    report = "\xFE ERROR: " + shownDir + absence;
    return false;
  }
  FieldFile file;
  if (OpenFieldFile(dir + format.OpenName, file) != 0) {
    report = "\xFE ERROR opening file:  " + shownDir + format.OpenText;
    return false;
  }
  CallerInfoRecord read = info;
  std::string refusal = format.ReadLines(file, read);
  if (CloseFieldFile(file) != 0) {
    report = format.ReadMessage + shownDir + format.ReadText;
    return false;
  }
  if (!refusal.empty()) {
    report = refusal;
    return false;
  }
  info = read;
  return true;
}

bool LoadDropFile(DropFormat format, const std::string& dir, CallerInfoRecord& info,
                  std::string& report) {
  if (const TextDropFormat* text = TextFormatOf(format))
    return LoadTextDropFile(*text, dir, info, report);
  return LoadPcBoardSys(dir, info, report);
}

void ReadDropFile(DropFormat format) {
  std::string report;
  if (!LoadDropFile(format, CallerInfo.DropFilePath, CallerInfo, report))
    StopWithReport(report);
}
