// The text drop files, line by line. Each reader follows its format's table; a number
// field that finds its line empty takes the next word, so later fields move with it.
#include <iterator>

#include "door/drop_files_internal.h"
#include "util/text_helpers.h"

namespace {

std::string ReadDoorSysLines(FieldFile& f, CallerInfoRecord& info) {
  ReadPortField(f, info.ComPort);
  if (info.ComPort != 0) {
    ReadNumberField(f, info.BaudRate);
  } else {
    info.BaudRate = 0;
    SkipLines(f, 1);
  }
  SkipLines(f, 1);
  ReadNumberField(f, info.NodeNumber);
  SkipLines(f, 5);
  ReadTextField(f, info.UserName);
  ReadTextField(f, info.City);
  ReadTextField(f, info.PhoneNumber);
  SkipLines(f, 2);
  ReadNumberField(f, info.SecurityLevel);
  SkipLines(f, 3);
  ReadNumberField(f, info.TimeLeft);
  ReadFlagField(f, "GR", info.AnsiEnabled);
  SkipLines(f, 15);
  ReadTextField(f, info.Alias);
  SkipLines(f, 1);
  bool reliable = false;
  ReadFlagField(f, "Y", reliable);
  // Only a yes is stored; otherwise ErrorCorrected keeps the value the record came with.
  if (reliable) info.ErrorCorrected = true;
  return "";
}

// Nothing here sets the node number, phone number or ErrorCorrected, so they keep what info
// already held.
std::string ReadDorInfo1DefLines(FieldFile& f, CallerInfoRecord& info) {
  SkipLines(f, 3);
  ReadPortField(f, info.ComPort);
  ReadNumberField(f, info.BaudRate);
  SkipLines(f, 1);
  std::string firstName, lastName;
  ReadTextField(f, firstName);
  ReadTextField(f, lastName);
  info.UserName = CutText(firstName + " " + lastName);
  info.Alias = info.UserName;
  ReadTextField(f, info.City);
  ReadFlagField(f, "1", info.AnsiEnabled);
  ReadNumberField(f, info.SecurityLevel);
  ReadNumberField(f, info.TimeLeft);
  return "";
}

std::string ReadChainTxtLines(FieldFile& f, CallerInfoRecord& info) {
  SkipLines(f, 1);
  ReadTextField(f, info.Alias);
  ReadTextField(f, info.UserName);
  SkipLines(f, 7);
  ReadNumberField(f, info.SecurityLevel);
  SkipLines(f, 2);
  ReadFlagField(f, "1", info.AnsiEnabled);
  SkipLines(f, 1);
  int32_t secondsLeft = 0;
  ReadNumberField(f, secondsLeft);
  // The line holds seconds and the division drops the remainder: 3599 gives 59 minutes. A 32-bit
  // count can yield more minutes than 16 bits hold (2,400,000 gives 40,000), hence the clamp.
  info.TimeLeft = ClampTo16(secondsLeft / 60);
  SkipLines(f, 3);
  ReadNumberField(f, info.BaudRate);
  ReadNumberField(f, info.ComPort);
  return "";
}

std::string ReadTriBbsSysLines(FieldFile& f, CallerInfoRecord& info) {
  SkipLines(f, 1);
  ReadTextField(f, info.UserName);
  SkipLines(f, 1);
  ReadNumberField(f, info.SecurityLevel);
  SkipLines(f, 1);
  ReadFlagField(f, "Y", info.AnsiEnabled);
  ReadNumberField(f, info.TimeLeft);
  SkipLines(f, 3);
  ReadNumberField(f, info.NodeNumber);
  ReadNumberField(f, info.ComPort);
  ReadNumberField(f, info.BaudRate);
  SkipLines(f, 2);
  bool reliable = false;
  ReadFlagField(f, "Y", reliable);
  if (reliable) info.ErrorCorrected = true;
  SkipLines(f, 2);
  ReadTextField(f, info.Alias);
  return "";
}

// CALLINFO.BBS line 2: a code for the speed, the whole line as one number.
void ApplySpeedCode(const std::string& line, int32_t& baudRate) {
  int32_t code = 0;
  size_t start = line.find_first_not_of(' ');
  // A blank line is caught before substr, which would throw at npos. Blank or unparsable text
  // counts as code 0 and so yields 2400.
  if (start == std::string::npos || !ParseWholeNumber(line.substr(start), code)) code = 0;
  static constexpr int32_t Speeds[] = {2400, 300, 1200, 9600, 19200, 0};
  // Code 3 gives 9600 and code 5 gives 0, a local call; a code outside 0 to 5 leaves baudRate as
  // it was.
  if (code >= 0 && code < static_cast<int32_t>(std::size(Speeds))) baudRate = Speeds[code];
}

std::string ReadCallInfoBbsLines(FieldFile& f, CallerInfoRecord& info) {
  ReadTextField(f, info.UserName);
  info.Alias = info.UserName;
  std::string speedCode;
  bool read = f.Error == 0;
  ReadTextField(f, speedCode);
  // A speedCode left empty by a failed read would pass as code 0 and set 2400; the error tests
  // before and after the read keep the old speed instead.
  if (read && f.Error == 0) ApplySpeedCode(speedCode, info.BaudRate);
  ReadTextField(f, info.City);
  ReadNumberField(f, info.SecurityLevel);
  ReadNumberField(f, info.TimeLeft);
  ReadFlagField(f, "COLOR", info.AnsiEnabled);
  SkipLines(f, 10);
  ReadTextField(f, info.PhoneNumber);
  SkipLines(f, 11);
  ReadPortField(f, info.ComPort);
  SkipLines(f, 3);
  bool plain = false;
  read = f.Error == 0;
  ReadFlagField(f, "Normal Connection", plain);
  // Both answers are stored here, not just a yes. As plain starts false, a failed read would
  // switch ErrorCorrected on without the error tests.
  if (read && f.Error == 0) info.ErrorCorrected = !plain;
  SkipLines(f, 1);
  ReadNumberField(f, info.NodeNumber);
  return "";
}

std::string ReadSfDoorsDatLines(FieldFile& f, CallerInfoRecord& info) {
  SkipLines(f, 1);
  ReadTextField(f, info.UserName);
  info.Alias = info.UserName;
  SkipLines(f, 2);
  ReadNumberField(f, info.BaudRate);
  ReadNumberField(f, info.ComPort);
  ReadNumberField(f, info.TimeLeft);
  SkipLines(f, 2);
  ReadFlagField(f, "TRUE", info.AnsiEnabled);
  ReadNumberField(f, info.SecurityLevel);
  SkipLines(f, 9);
  bool reliable = false;
  ReadFlagField(f, "TRUE", reliable);
  if (reliable) info.ErrorCorrected = true;
  SkipLines(f, 2);
  ReadNumberField(f, info.NodeNumber);
  return "";
}

}  // namespace

// LoadTextDropFile joins dir directly to these names, so dir must end in its separator. The
// header's extern declarations give these const objects external linkage; without them each would
// be local to this source file.
const TextDropFormat DoorSysFormat = {
    "door.sys", "door.sys", "DOOR.SYS", "DOOR.SYS!",
    "\xFE ERROR: Could not read from file: ", "DOOR.SYS", ReadDoorSysLines};
const TextDropFormat DorInfo1DefFormat = {
    "dorinfo1.def", "dorinfo1.def", "DORINFO1.DEF", "DORINFO1.DEF!",
    "\xFE ERROR reading from file: ", "DORINFO1.DEF", ReadDorInfo1DefLines};
const TextDropFormat ChainTxtFormat = {
    "CHAIN.TXT", "CHAIN.TXT", "CHAIN.TXT", "CHAIN.TXT!",
    "\xFE ERROR reading from file: ", "CHAIN.TXT!", ReadChainTxtLines};
const TextDropFormat TriBbsSysFormat = {
    "tribbs.sys", "TRIBBS.SYS", "TRIBBS.SYS", "TRIBBS.SYS!",
    "\xFE ERROR reading from file: ", "TRIBBS.SYS!", ReadTriBbsSysLines};
const TextDropFormat CallInfoBbsFormat = {
    "callinfo.bbs", "callinfo.bbs", "CALLINFO.BBS", "CALLINFO.BBS!",
    "\xFE ERROR reading from file: ", "CALLINFO.BBS!", ReadCallInfoBbsLines};
const TextDropFormat SfDoorsDatFormat = {
    "sfdoors.dat", "sfdoors.dat", "SFDOORS.DAT", "SFDOORS.DAT!",
    "\xFE ERROR reading from file: ", "SFDOORS.DAT!", ReadSfDoorsDatLines};
