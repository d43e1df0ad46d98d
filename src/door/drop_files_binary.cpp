// PCBOARD.SYS, a binary record, completed from the caller's record in the board's USERS
// file. CallerInfo changes only once both records have been read.
#include <cstdint>
#include <string_view>

#include "door/drop_files.h"
#include "door/drop_files_internal.h"
#include "platform/dos/dos_file.h"
#include "util/text_helpers.h"

namespace {

constexpr uint32_t PcBoardRecordSize = 128;
constexpr uint32_t UsersRecordSize = 400;

// Reads record (from 0) of a record file and closes it; false when the file cannot
// give the whole record or will not close.
bool ReadRecordAndClose(DosFile& file, uint32_t size, uint32_t record, std::string& data) {
  data.assign(size, '\0');
  uint32_t done = 0;
  int64_t offset = int64_t{record} * size;
  bool ok = offset <= INT32_MAX && DosSeek(file, static_cast<int32_t>(offset)) == 0 &&
            DosRead(file, data.data(), size, done) == 0 && done == size;
  return DosClose(file) == 0 && ok;
}

uint16_t Word(const std::string& data, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[offset]) |
                               static_cast<uint8_t>(data[offset + 1]) << 8);
}

std::string Field(const std::string& data, size_t offset, size_t size) {
  return TrimBlanks(std::string_view(data).substr(offset, size));
}

void ApplyRecords(const std::string& pcb, const std::string& user, CallerInfoRecord& info) {
  info.ComPort = static_cast<int16_t>(static_cast<uint8_t>(pcb[125]) - '0');
  info.ErrorCorrected = pcb[10] == '1';
  info.NodeNumber = static_cast<uint8_t>(pcb[111]);
  int32_t speed = 0;
  info.BaudRate = ParseWholeNumber(Field(pcb, 18, 5), speed) ? speed : 0;
  info.UserName = Field(pcb, 84, 25);
  info.Alias = info.UserName;
  info.City = Field(user, 25, 24);
  info.AnsiEnabled = pcb[11] == 'Y';
  info.SecurityLevel = static_cast<uint8_t>(user[107]);
  info.TimeLeft = static_cast<int16_t>(Word(pcb, 109));
  info.PhoneNumber = Field(user, 61, 13);
}

}  // namespace

bool LoadPcBoardSys(const std::string& dir, CallerInfoRecord& info, std::string& report) {
  std::string shownDir = UpperText(dir);
  std::string pcbPath = dir + "pcboard.sys", usersPath = dir + "USERS";
  auto fail = [&](const std::string& text) {
    report = text;
    return false;
  };
  std::string absence;
  if (!DropFilePresent(pcbPath, "PCBOARD.SYS", absence) ||
      !DropFilePresent(usersPath, "USERS", absence))
    return fail("\xFE ERROR: " + shownDir + absence);
  // Record files are opened for reading and writing, as DOS opens them; nothing is written.
  DosFile file;
  if (DosOpen(pcbPath, AccessReadWrite, file) != 0)
    return fail("\xFE ERROR opening file:  " + shownDir + "PCBOARD.SYS!");
  std::string pcb, user;
  if (!ReadRecordAndClose(file, PcBoardRecordSize, 0, pcb))
    return fail("\xFE ERROR reading from file: " + shownDir + "PCBOARD.SYS!");
  if (DosOpen(dir + "users", AccessReadWrite, file) != 0)
    return fail("\xFE ERROR opening file:  " + shownDir + "USERS!");
  uint16_t recordNumber = Word(pcb, 23);
  bool userRead = recordNumber != 0 &&
                  ReadRecordAndClose(file, UsersRecordSize, recordNumber - 1u, user);
  if (recordNumber == 0) (void)DosClose(file);  // only opened: nothing to lose at the close
  if (!userRead) return fail("\xFE ERROR reading from file: " + shownDir + "USERS!");
  ApplyRecords(pcb, user, info);
  return true;
}
