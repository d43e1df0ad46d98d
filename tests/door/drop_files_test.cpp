// The drop-file readers: one fixture file per case, each checked field by field.
#include "door/drop_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door/door_start.h"
#include "door_test_support.h"
#include "platform/pc/serial_ports.h"
#include "support/temp_dir.h"
#include "util/text_helpers.h"

namespace {

using namespace std::string_literals;

// The CallerInfo fields a drop file sets; defaults are CallerInfo's initial values.
struct Fields {
  std::string UserName{}, City{}, PhoneNumber{}, Alias{};
  bool AnsiEnabled = true;
  int16_t SecurityLevel = 0;
  int32_t BaudRate = 0;
  int16_t TimeLeft = 60;
  bool ErrorCorrected = false;
  // Formats whose expected record leaves this out, such as DorInfo and Chain, thereby check that
  // the reader kept node 1.
  int16_t NodeNumber = 1;
  int16_t ComPort = 0;
  // The defaulted comparison covers every member, so a field added here is compared at once and
  // needs a value from FieldsOf as well.
  bool operator==(const Fields&) const = default;
};

// The values are matched by position. Two strings or two 16-bit numbers in the wrong order would
// still compile, so this list must follow the member order of Fields.
Fields FieldsOf(const CallerInfoRecord& c) {
  return {c.UserName, c.City,     c.PhoneNumber,    c.Alias,      c.AnsiEnabled, c.SecurityLevel,
          c.BaudRate, c.TimeLeft, c.ErrorCorrected, c.NodeNumber, c.ComPort};
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, where it
// would otherwise show the raw bytes of the struct.
void PrintTo(const Fields& f, std::ostream* os) {
  *os << "{name '" << f.UserName << "', city '" << f.City << "', phone '" << f.PhoneNumber
      << "', alias '" << f.Alias << "', ansi " << f.AnsiEnabled << ", level " << f.SecurityLevel
      << ", baud " << f.BaudRate << ", time " << f.TimeLeft << ", ec " << f.ErrorCorrected
      << ", node " << f.NodeNumber << ", port " << f.ComPort << "}";
}

using Lines = std::vector<std::string>;

// The lines joined by CR LF, with some lines (numbered from 1) replaced and the file
// optionally cut after a line.
std::string Text(Lines lines, const std::map<int, std::string>& changes = {}, size_t cutAfter = 0,
                 const std::string& lineEnd = "\r\n") {
  // Replacement comes before the cut and uses the 1-based numbers, so {20, "NG"} changes
  // lines[19]. A number past the end makes at() throw instead of writing outside the list.
  for (const auto& [number, text] : changes) lines.at(number - 1) = text;
  if (cutAfter != 0) lines.resize(cutAfter);
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

const Lines DoorSys = {"COM2:",
                       "19200",
                       "8",
                       "3",
                       "19200",
                       "Y",
                       "Y",
                       "Y",
                       "Y",
                       "JOHN DOE",
                       "SPRINGFIELD, IL",
                       "555-1234",
                       "555-9999",
                       "SECRET",
                       "100",
                       "12",
                       "01/01/94",
                       "3600",
                       "45",
                       "GR",
                       "23",
                       "Y",
                       "1,2,3",
                       "7",
                       "12/31/99",
                       "14",
                       "Y",
                       "0",
                       "0",
                       "0",
                       "999",
                       "01/01/94",
                       "C:\\FILES",
                       "C:\\FILES",
                       "SYSOP",
                       "Johnny",
                       "00:05",
                       "Y",
                       "Y",
                       "Y"};
const Fields DoorSysFields = {.UserName = "JOHN DOE",
                              .City = "SPRINGFIELD, IL",
                              .PhoneNumber = "555-1234",
                              .Alias = "Johnny",
                              .AnsiEnabled = true,
                              .SecurityLevel = 100,
                              .BaudRate = 19200,
                              .TimeLeft = 45,
                              .ErrorCorrected = true,
                              .NodeNumber = 3,
                              .ComPort = 2};

const Lines DorInfo = {"MY BBS",           "SYSOP", "NAME", "COM1",
                       "19200 BAUD,N,8,1", "0",     "JOHN", "DOE",
                       "SPRINGFIELD, IL",  "1",     "30",   "45"};
// With no alias in this format, the full name is expected in its place. Phone, node and error
// correction stay at their defaults.
const Fields DorInfoFields = {.UserName = "JOHN DOE",
                              .City = "SPRINGFIELD, IL",
                              .Alias = "JOHN DOE",
                              .SecurityLevel = 30,
                              .BaudRate = 19200,
                              .TimeLeft = 45,
                              .ComPort = 1};

const Lines Chain = {"42",
                     "Johnny",
                     "John Doe",
                     "",
                     "21",
                     "M",
                     "1234",
                     "01/01/94",
                     "80",
                     "25",
                     "100",
                     "0",
                     "1",
                     "1",
                     "1",
                     "3599",
                     "C:\\WWIV\\GFILES\\",
                     "C:\\WWIV\\DATA\\",
                     "SYSOP.LOG",
                     "2400",
                     "2"};
// Whole minutes only: 3599 / 60 is 59 with 59 seconds dropped, so a reader that rounded up would
// give 60 and fail.
const Fields ChainFields = {.UserName = "John Doe",
                            .Alias = "Johnny",
                            .SecurityLevel = 100,
                            .BaudRate = 2400,
                            .TimeLeft = 59,
                            .ComPort = 2};

const Lines TriBbs = {"1",        "John Doe",    "SECRET",   "100",   "Y",     "Y",     "45",
                      "555-1234", "SPRINGFIELD", "01/01/60", "2",     "1",     "14400", "38400",
                      "Y",        "Y",           "MY BBS",   "SYSOP", "Johnny"};
const Fields TriBbsFields = {.UserName = "John Doe",
                             .Alias = "Johnny",
                             .SecurityLevel = 100,
                             .BaudRate = 14400,
                             .TimeLeft = 45,
                             .ErrorCorrected = true,
                             .NodeNumber = 2,
                             .ComPort = 1};

Lines CallInfoLines() {
  Lines lines(35, "x");
  lines[0] = "JOHN DOE";
  lines[1] = "4";
  lines[2] = "SPRINGFIELD, IL";
  lines[3] = "100";
  lines[4] = "45";
  lines[5] = "COLOR";
  lines[16] = "555-1234";
  lines[28] = "COM2";
  lines[32] = "MNP/ARQ";
  lines[34] = "3";
  return lines;
}
const Lines CallInfo = CallInfoLines();
const Fields CallInfoFields = {.UserName = "JOHN DOE",
                               .City = "SPRINGFIELD, IL",
                               .PhoneNumber = "555-1234",
                               .Alias = "JOHN DOE",
                               .SecurityLevel = 100,
                               .BaudRate = 19200,
                               .TimeLeft = 45,
                               .ErrorCorrected = true,
                               .NodeNumber = 3,
                               .ComPort = 2};

Lines SfDoorsLines() {
  Lines lines(24, "x");
  lines[0] = "1";
  lines[1] = "JOHN DOE";
  lines[4] = "2400";
  lines[5] = "1";
  lines[6] = "45";
  lines[9] = "TRUE";
  lines[10] = "100";
  lines[20] = "TRUE";
  lines[23] = "2";
  return lines;
}
const Lines SfDoors = SfDoorsLines();
const Fields SfDoorsFields = {.UserName = "JOHN DOE",
                              .Alias = "JOHN DOE",
                              .SecurityLevel = 100,
                              .BaudRate = 2400,
                              .TimeLeft = 45,
                              .ErrorCorrected = true,
                              .NodeNumber = 2,
                              .ComPort = 1};

const Lines Door32 = {"1", "2", "0", "My BBS", "17", "John Doe", "Johnny", "100", "45", "1", "4"};
const Fields Door32Fields = {.UserName = "John Doe",
                             .Alias = "Johnny",
                             .SecurityLevel = 100,
                             .BaudRate = 38400,
                             .TimeLeft = 45,
                             .NodeNumber = 4,
                             .ComPort = 2};

// Works on a copy, so the shared expected records stay unchanged and each case states only how it
// differs. The plain function pointer accepts only lambdas without captures.
Fields With(Fields f, void (*change)(Fields&)) {
  change(f);
  return f;
}

// Name becomes the last part of the test's name, so it must be unique within the suite and made of
// letters, digits and underscores.
struct ReadCase {
  const char* Name;
  DropFormat Format;
  const char* FileName;
  std::string Content;
  Fields Expected;
};

// Keeps test listings and failure messages to the case name instead of the whole file content.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }

class DropFileReads : public testing::TestWithParam<ReadCase> {
 protected:
  TempDir Dir;
};

// The directory is passed in DOS form with a closing backslash, while the files are created under
// names in various cases, so each pass also covers finding the file on a case-sensitive file
// system. The report is printed if the load fails.
TEST_P(DropFileReads, FillCallerInfo) {
  const ReadCase& c = GetParam();
  mkdir("drop", 0755);
  WriteTestFile("drop/"s + c.FileName, c.Content);
  CallerInfoRecord info;
  std::string report;
  ASSERT_TRUE(LoadDropFile(c.Format, "drop\\", info, report)) << report;
  EXPECT_EQ(FieldsOf(info), c.Expected);
}

// Longer than the 255 characters a text field holds, so the case that uses it expects the first
// 255 and no error.
std::string LongName() { return std::string(300, 'N'); }

INSTANTIATE_TEST_SUITE_P(
    Formats, DropFileReads,
    testing::Values(
        ReadCase{"DoorSys", DropFormat::DoorSys, "door.sys", Text(DoorSys), DoorSysFields},
        ReadCase{"DoorSysUpperCaseName", DropFormat::DoorSys, "DOOR.SYS", Text(DoorSys),
                 DoorSysFields},
        ReadCase{"DoorSysLinuxLineEnds", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {}, 0, "\n"), DoorSysFields},
        ReadCase{"DoorSysOldMacLineEnds", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {}, 0, "\r"), DoorSysFields},
        ReadCase{"DoorSysEndsAtCtrlZ", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {}, 20) + "\x1a" + "garbage\r\n",
                 With(DoorSysFields,
                      [](Fields& f) {
                        f.Alias = "";
                        f.ErrorCorrected = false;
                      })},
        ReadCase{"DoorSysCom0IsLocal", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {{1, "COM0:"}, {2, "not a number"}}),
                 With(DoorSysFields,
                      [](Fields& f) {
                        // With port 0 the speed line is not parsed at all. Its text is no number
                        // and would otherwise make the whole load fail.
                        f.ComPort = 0;
                        f.BaudRate = 0;
                      })},
        ReadCase{"DoorSysNoGraphics", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {{20, "NG"}, {38, "N"}}),
                 With(DoorSysFields,
                      [](Fields& f) {
                        f.AnsiEnabled = false;
                        f.ErrorCorrected = false;
                      })},
        ReadCase{"DoorSysGraphicsFlagIsCaseSensitive", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {{20, "gr"}, {38, "Y "}}),
                 With(DoorSysFields,
                      [](Fields& f) {
                        // Only the exact texts "GR" and "Y" switch these on: lower case fails for
                        // the first, a trailing blank for the second.
                        f.AnsiEnabled = false;
                        f.ErrorCorrected = false;
                      })},
        ReadCase{"DoorSysShortFile", DropFormat::DoorSys, "door.sys", Text(DoorSys, {}, 12),
                 With(DoorSysFields,
                      [](Fields& f) {
                        // Lines past the end of the file read as empty texts and as zeros, without
                        // an error. TimeLeft thus becomes 0 and does not keep its initial 60. An
                        // empty number line inside the file is different: DoorSysBadNumber expects
                        // that to fail.
                        f.SecurityLevel = 0;
                        f.TimeLeft = 0;
                        f.AnsiEnabled = false;
                        f.Alias = "";
                        f.ErrorCorrected = false;
                      })},
        ReadCase{"DoorSysNumbersClampedAndHex", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {{2, "99999999999"}, {4, "$1F"}, {15, "-40000"}, {19, "99999"}}),
                 With(DoorSysFields,
                      [](Fields& f) {
                        // Values outside a field's type stop at its nearest limit instead of
                        // wrapping: 99999999999 becomes the largest 32-bit number, -40000 becomes
                        // -32768 and 99999 becomes 32767. A dollar sign marks hexadecimal, so $1F
                        // is 1 * 16 + 15 = 31.
                        f.BaudRate = 2147483647;
                        f.NodeNumber = 31;
                        f.SecurityLevel = -32768;
                        f.TimeLeft = 32767;
                      })},
        ReadCase{"DoorSysNumberWordEndsAtBlankOrTab", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {{2, "  \t2400\tbps"}, {15, "+50 (normal)"}}),
                 With(DoorSysFields,
                      [](Fields& f) {
                        // Leading blanks and tabs are skipped and the number ends at the next one,
                        // so the words behind it do no harm. A plus sign is accepted.
                        f.BaudRate = 2400;
                        f.SecurityLevel = 50;
                      })},
        ReadCase{"DoorSysTextsCutAt255", DropFormat::DoorSys, "door.sys",
                 Text(DoorSys, {{10, LongName()}}),
                 With(DoorSysFields, [](Fields& f) { f.UserName = std::string(255, 'N'); })},
        ReadCase{"DorInfo", DropFormat::DorInfo1Def, "dorinfo1.def", Text(DorInfo), DorInfoFields},
        ReadCase{"DorInfoCom0StillReadsSpeedAndMono", DropFormat::DorInfo1Def, "DORINFO1.DEF",
                 Text(DorInfo, {{4, "COM0"}, {10, "0"}}),
                 With(DorInfoFields,
                      [](Fields& f) {
                        // Unlike DOOR.SYS, port 0 does not stop the speed line from being read
                        // here, so BaudRate stays at the expected 19200.
                        f.ComPort = 0;
                        f.AnsiEnabled = false;
                      })},
        ReadCase{"DorInfoShortPortLine", DropFormat::DorInfo1Def, "dorinfo1.def",
                 Text(DorInfo, {{4, "COM"}}),
                 With(DorInfoFields, [](Fields& f) { f.ComPort = 0; })},
        ReadCase{"DorInfoEmptyNumberLineShiftsLaterFields", DropFormat::DorInfo1Def, "dorinfo1.def",
                 Text(DorInfo, {{11, ""}}),
                 With(DorInfoFields,
                      [](Fields& f) {
                        f.SecurityLevel = 45;
                        f.TimeLeft = 0;
                      })},
        ReadCase{"Chain", DropFormat::ChainTxt, "chain.txt", Text(Chain), ChainFields},
        ReadCase{"ChainSecondsToMinutes", DropFormat::ChainTxt, "CHAIN.TXT",
                 Text(Chain, {{14, "0"}, {16, "45000"}}),
                 With(ChainFields,
                      [](Fields& f) {
                        // 45000 seconds / 60 = 750 minutes. The seconds do not fit a signed 16-bit
                        // number, so they have to be divided before they are stored in TimeLeft.
                        f.TimeLeft = 750;
                        f.AnsiEnabled = false;
                      })},
        ReadCase{"TriBbs", DropFormat::TriBbsSys, "tribbs.sys", Text(TriBbs), TriBbsFields},
        ReadCase{"TriBbsNoAnsiNoErrorCorrection", DropFormat::TriBbsSys, "TriBBS.Sys",
                 Text(TriBbs, {{6, "N"}, {16, "N"}}),
                 With(TriBbsFields,
                      [](Fields& f) {
                        f.AnsiEnabled = false;
                        f.ErrorCorrected = false;
                      })},
        ReadCase{"CallInfo", DropFormat::CallInfoBbs, "callinfo.bbs", Text(CallInfo),
                 CallInfoFields},
        ReadCase{"CallInfoLocalMonoNormal", DropFormat::CallInfoBbs, "CALLINFO.BBS",
                 Text(CallInfo, {{2, "5"}, {6, "MONO"}, {33, "Normal Connection"}}),
                 With(CallInfoFields,
                      [](Fields& f) {
                        f.BaudRate = 0;
                        f.AnsiEnabled = false;
                        f.ErrorCorrected = false;
                      })},
        ReadCase{"CallInfoLettersAreCodeZero", DropFormat::CallInfoBbs, "callinfo.bbs",
                 Text(CallInfo, {{2, "fast"}}),
                 With(CallInfoFields, [](Fields& f) { f.BaudRate = 2400; })},
        ReadCase{"CallInfoLeadingBlanksAllowed", DropFormat::CallInfoBbs, "callinfo.bbs",
                 Text(CallInfo, {{2, "  3"}}),
                 With(CallInfoFields, [](Fields& f) { f.BaudRate = 9600; })},
        ReadCase{"CallInfoUnknownCodeKeepsSpeed", DropFormat::CallInfoBbs, "callinfo.bbs",
                 Text(CallInfo, {{2, "7"}}),
                 With(CallInfoFields, [](Fields& f) { f.BaudRate = 0; })},
        ReadCase{"CallInfoCodesOneAndTwo", DropFormat::CallInfoBbs, "callinfo.bbs",
                 Text(CallInfo, {{2, "1"}}),
                 With(CallInfoFields, [](Fields& f) { f.BaudRate = 300; })},
        ReadCase{"SfDoors", DropFormat::SfDoorsDat, "sfdoors.dat", Text(SfDoors), SfDoorsFields},
        ReadCase{"SfDoorsFlagsAreCaseSensitive", DropFormat::SfDoorsDat, "SFDOORS.DAT",
                 Text(SfDoors, {{10, "True"}, {21, "true"}}),
                 With(SfDoorsFields,
                      [](Fields& f) {
                        // Only "TRUE" in capitals counts. Any other spelling reads as false and is
                        // not an error.
                        f.AnsiEnabled = false;
                        f.ErrorCorrected = false;
                      })},
        ReadCase{"Door32Serial", DropFormat::Door32Sys, "door32.sys", Text(Door32), Door32Fields},
        ReadCase{"Door32SerialKeepsItsSpeed", DropFormat::Door32Sys, "DOOR32.SYS",
                 Text(Door32, {{3, "57600"}, {10, "0"}}),
                 With(Door32Fields,
                      [](Fields& f) {
                        // The 38400 stands in only for a speed of 0; a speed given in the file is
                        // kept.
                        f.BaudRate = 57600;
                        f.AnsiEnabled = false;
                      })},
        ReadCase{"Door32Local", DropFormat::Door32Sys, "door32.sys",
                 Text(Door32, {{1, "0"}, {3, "2400"}}, 0, "\n"),
                 With(Door32Fields,
                      [](Fields& f) {
                        f.ComPort = 0;
                        f.BaudRate = 0;
                      })}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.Name; });

// Writes text into a fixed-width field of a record, padded with blanks.
void Put(std::string& record, size_t offset, size_t width, const std::string& text) {
  // Pads by the full width and then cuts back to it, so exactly width bytes are replaced and the
  // record keeps its length. "555-1234" in a field of 13 gets five blanks behind it.
  record.replace(offset, width, (text + std::string(width, ' ')).substr(0, width));
}

// PCBOARD.SYS: a 128-byte record; USERS: 400-byte caller records.
std::string PcBoard(const std::string& speed = "2400 ", uint16_t userRecord = 2, char port = '1') {
  std::string r(128, ' ');
  r[9] = '-';
  r[10] = '1';
  r[11] = 'Y';
  Put(r, 18, 5, speed);
  // The number of the caller's USERS record is stored low byte first: 2 becomes the bytes 2 and 0.
  r[23] = static_cast<char>(userRecord & 0xFF);
  r[24] = static_cast<char>(userRecord >> 8);
  // The leading blanks are there to be trimmed: the expected name starts at the J.
  Put(r, 84, 25, "   JOHN DOE");
  // Low byte first again: 0xFFFB read as a signed 16-bit number is 65531 - 65536 = -5.
  r[109] = static_cast<char>(0xFB);  // -5 minutes: the board lets the door decide
  r[110] = static_cast<char>(0xFF);
  // Above 127 on purpose: read as a signed byte, 200 would come out as -56.
  r[111] = static_cast<char>(200);
  r[125] = port;
  return r;
}

std::string Users(int records) {
  std::string all;
  for (int n = 1; n <= records; ++n) {
    std::string r(400, 'u');
    Put(r, 25, 24, "  SPRINGFIELD, IL");
    Put(r, 61, 13, "555-1234");
    // Only record 2 has level 250, so that level in the result proves the right record was picked,
    // with records counted from 1. The value also needs an unsigned read.
    r[107] = static_cast<char>(n == 2 ? 250 : 10);
    all += r;
  }
  return all;
}

const Fields PcBoardFields = {.UserName = "JOHN DOE",
                              .City = "SPRINGFIELD, IL",
                              .PhoneNumber = "555-1234",
                              .Alias = "JOHN DOE",
                              .AnsiEnabled = true,
                              .SecurityLevel = 250,
                              .BaudRate = 2400,
                              .TimeLeft = -5,
                              .ErrorCorrected = true,
                              .NodeNumber = 200,
                              .ComPort = 1};

// Info and Report are members, so a test can look at them after Load. The directory is made in
// SetUp, which runs after TempDir has been constructed.
class PcBoardSys : public testing::Test {
 protected:
  TempDir Dir;
  CallerInfoRecord Info;
  std::string Report;
  void SetUp() override { mkdir("pcb", 0755); }
  // Writes both files anew on each call, so one test can run several pairs of contents in turn.
  bool Load(const std::string& pcb, const std::string& users) {
    WriteTestFile("pcb/PCBOARD.SYS", pcb);
    WriteTestFile("pcb/USERS", users);
    return LoadDropFile(DropFormat::PcBoardSys, "pcb\\", Info, Report);
  }
};

TEST_F(PcBoardSys, FieldsComeFromBothRecords) {
  ASSERT_TRUE(Load(PcBoard(), Users(3))) << Report;
  EXPECT_EQ(FieldsOf(Info), PcBoardFields);
}

// The word in the speed field decides that the call is local. The port is still read and stays 1.
TEST_F(PcBoardSys, LocalSpeedIsALocalCallWhateverThePort) {
  ASSERT_TRUE(Load(PcBoard("Local"), Users(2))) << Report;
  EXPECT_EQ(Info.BaudRate, 0);
  EXPECT_EQ(Info.ComPort, 1);
}

// Four extra bytes behind the 128 are ignored, and the blank before 9600 is skipped.
TEST_F(PcBoardSys, LongerFileIsReadForItsFirstRecord) {
  ASSERT_TRUE(Load(PcBoard(" 9600") + "more", Users(2))) << Report;
  EXPECT_EQ(Info.BaudRate, 9600);
}

TEST_F(PcBoardSys, NothingChangesUnlessBothRecordsAreRead) {
  struct Case {
    std::string Pcb, Users, Report;
  };
  // The first case asks for record 2 of a file with one record, the second for record 0, which
  // does not exist, and the third has PCBOARD.SYS one byte short of 128. The last one fails on
  // PCBOARD.SYS although USERS is complete.
  for (const Case& c : {
           Case{PcBoard(), Users(1), "\xFE ERROR reading from file: PCB\\USERS!"},
           Case{PcBoard("2400 ", 0), Users(3), "\xFE ERROR reading from file: PCB\\USERS!"},
           Case{PcBoard().substr(0, 127), Users(3),
                "\xFE ERROR reading from file: PCB\\PCBOARD.SYS!"},
       }) {
    // Starts each round from the initial values, so a field filled before the failure was noticed
    // shows up in the comparison with Fields{}.
    Info = CallerInfoRecord{};
    EXPECT_FALSE(Load(c.Pcb, c.Users));
    EXPECT_EQ(Report, c.Report);
    EXPECT_EQ(FieldsOf(Info), Fields{});
  }
}

TEST_F(PcBoardSys, BothFilesMustBePresent) {
  WriteTestFile("pcb/pcboard.sys", PcBoard());
  EXPECT_FALSE(LoadDropFile(DropFormat::PcBoardSys, "pcb\\", Info, Report));
  EXPECT_EQ(Report, "\xFE ERROR: PCB\\USERS not found!");
  // Without this removal the second half would find both files and load them, instead of reporting
  // PCBOARD.SYS as missing.
  std::remove("pcb/pcboard.sys");
  WriteTestFile("pcb/users", Users(2));
  EXPECT_FALSE(LoadDropFile(DropFormat::PcBoardSys, "pcb\\", Info, Report));
  EXPECT_EQ(Report, "\xFE ERROR: PCB\\PCBOARD.SYS not found!");
}

// The expected report is compared in full, so the differences in wording between formats count
// too, such as the closing exclamation mark that is absent for DORINFO1.DEF.
struct ErrorCase {
  const char* Name;
  DropFormat Format;
  const char* FileName;  // nullptr: no file; ending in "/": a directory
  std::string Content;
  std::string Report;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Name; }

class DropFileErrors : public testing::TestWithParam<ErrorCase> {
 protected:
  TempDir Dir;
};

TEST_P(DropFileErrors, ReportAndLeaveCallerInfoAlone) {
  const ErrorCase& c = GetParam();
  mkdir("Drop", 0755);
  // The directory is created as "Drop" but asked for as "drop\\", so a found file also proves that
  // directory names match in any case. An empty name means nothing is created inside it.
  std::string name = c.FileName != nullptr ? "Drop/"s + c.FileName : "";
  if (!name.empty() && name.back() == '/')
    mkdir(name.c_str(), 0755);
  else if (!name.empty())
    WriteTestFile(name, c.Content);
  CallerInfoRecord info;
  std::string report;
  EXPECT_FALSE(LoadDropFile(c.Format, "drop\\", info, report));
  EXPECT_EQ(report, c.Report);
  // A failed load must leave the caller's record as it was, even when several lines were good
  // before the bad one.
  EXPECT_EQ(FieldsOf(info), Fields{});
}

// The bad numbers each break a different rule: an empty line, a letter after the digits, a sign
// without digits, a dollar sign without hexadecimal digits, a decimal point. "19200BAUD" fails
// because no blank ends the number. A directory that has the file's name counts as not found.
INSTANTIATE_TEST_SUITE_P(
    Reports, DropFileErrors,
    testing::Values(
        ErrorCase{"DoorSysMissing", DropFormat::DoorSys, nullptr, "",
                  "\xFE ERROR: DROP\\DOOR.SYS not found!"},
        ErrorCase{"DorInfoMissing", DropFormat::DorInfo1Def, nullptr, "",
                  "\xFE ERROR: DROP\\DORINFO1.DEF not found!"},
        ErrorCase{"ChainMissing", DropFormat::ChainTxt, nullptr, "",
                  "\xFE ERROR: DROP\\CHAIN.TXT not found!"},
        ErrorCase{"TriBbsMissing", DropFormat::TriBbsSys, nullptr, "",
                  "\xFE ERROR: DROP\\TRIBBS.SYS not found!"},
        ErrorCase{"CallInfoMissing", DropFormat::CallInfoBbs, nullptr, "",
                  "\xFE ERROR: DROP\\CALLINFO.BBS not found!"},
        ErrorCase{"SfDoorsMissing", DropFormat::SfDoorsDat, nullptr, "",
                  "\xFE ERROR: DROP\\SFDOORS.DAT not found!"},
        ErrorCase{"Door32Missing", DropFormat::Door32Sys, nullptr, "",
                  "\xFE ERROR: DROP\\DOOR32.SYS not found!"},
        ErrorCase{"DoorSysBadNumber", DropFormat::DoorSys, "door.sys", Text(DoorSys, {{4, ""}}),
                  "\xFE ERROR: Could not read from file: DROP\\DOOR.SYS"},
        ErrorCase{"DorInfoSpeedWithoutBlank", DropFormat::DorInfo1Def, "dorinfo1.def",
                  Text(DorInfo, {{5, "19200BAUD"}}),
                  "\xFE ERROR reading from file: DROP\\DORINFO1.DEF"},
        ErrorCase{"ChainBadNumber", DropFormat::ChainTxt, "chain.txt", Text(Chain, {{11, "1x"}}),
                  "\xFE ERROR reading from file: DROP\\CHAIN.TXT!"},
        ErrorCase{"ChainSignWithoutDigits", DropFormat::ChainTxt, "chain.txt",
                  Text(Chain, {{20, "-"}}), "\xFE ERROR reading from file: DROP\\CHAIN.TXT!"},
        ErrorCase{"TriBbsBadNumber", DropFormat::TriBbsSys, "tribbs.sys",
                  Text(TriBbs, {{13, "$XYZ"}}), "\xFE ERROR reading from file: DROP\\TRIBBS.SYS!"},
        ErrorCase{"CallInfoBadNumber", DropFormat::CallInfoBbs, "callinfo.bbs",
                  Text(CallInfo, {{35, "three"}}),
                  "\xFE ERROR reading from file: DROP\\CALLINFO.BBS!"},
        ErrorCase{"SfDoorsBadNumber", DropFormat::SfDoorsDat, "sfdoors.dat",
                  Text(SfDoors, {{5, "2400.0"}}),
                  "\xFE ERROR reading from file: DROP\\SFDOORS.DAT!"},
        ErrorCase{"Door32BadNumber", DropFormat::Door32Sys, "door32.sys", Text(Door32, {{8, "hi"}}),
                  "\xFE ERROR reading from file: DROP\\DOOR32.SYS!"},
        ErrorCase{"Door32TelnetHandleNotOpen", DropFormat::Door32Sys, "door32.sys",
                  Text(Door32, {{1, "2"}, {2, "999"}}),
                  "\xFE ERROR: DOOR32.SYS socket handle 999 is not an open socket!"},
        ErrorCase{"Door32TelnetNegativeHandle", DropFormat::Door32Sys, "door32.sys",
                  Text(Door32, {{1, "2"}, {2, "-1"}}),
                  "\xFE ERROR: DOOR32.SYS socket handle -1 is not an open socket!"},
        ErrorCase{"Door32UnknownCommType", DropFormat::Door32Sys, "door32.sys",
                  Text(Door32, {{1, "7"}}), "\xFE ERROR: Unknown comm type 7 in DOOR32.SYS!"},
        ErrorCase{"DirectoryNamedLikeTheFile", DropFormat::DoorSys, "door.sys/", "",
                  "\xFE ERROR: DROP\\DOOR.SYS not found!"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.Name; });

// Comm type 2: the socket handle on line 2 becomes COM1's line, spoken to as telnet.
class Door32Telnet : public testing::Test {
 protected:
  // Fds[0] is the end handed to the door and Fds[1] plays the caller. The reset makes sure that
  // COM1 has no line left over from an earlier test.
  void SetUp() override {
    ResetPcHardware();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Fds), 0);
  }
  // The hardware is reset before the descriptors are closed, so COM1 does not go on using numbers
  // that the system may give out again.
  void TearDown() override {
    ResetPcHardware();
    for (int fd : Fds) close(fd);
  }
  bool Load(const std::string& handle, const std::string& baud) {
    WriteTestFile("door32.sys", Text(Door32, {{1, "2"}, {2, handle}, {3, baud}}));
    return LoadDropFile(DropFormat::Door32Sys, Dir.Path + "/", Info, Report);
  }
  TempDir Dir;
  int Fds[2] = {-1, -1};
  CallerInfoRecord Info;
  std::string Report;
};

TEST_F(Door32Telnet, TheSocketBecomesComOneAtTheDefaultSpeed) {
  ASSERT_TRUE(Load(std::to_string(Fds[0]), "0")) << Report;
  EXPECT_EQ(FieldsOf(Info), With(Door32Fields, [](Fields& f) { f.ComPort = 1; }))
      << "COM1 at 38400, whatever the handle's number";
  // The descriptor from the file itself is attached, not a number derived from it.
  EXPECT_EQ(ComLineFd(1), Fds[0]);
  // Pushes out what is waiting for the line, so the offers are in the socket before the read
  // below.
  FlushLines();
  char offers[64];
  // Does not wait: if nothing was sent, recv returns -1 and the test fails instead of hanging.
  ssize_t n = recv(Fds[1], offers, sizeof offers, MSG_DONTWAIT);
  ASSERT_GT(n, 0) << "the door offers its telnet options";
  // 255 is the byte that starts every telnet command. The cast is needed because a plain char may
  // be signed and would compare as -1.
  EXPECT_EQ(static_cast<uint8_t>(offers[0]), 255);
}

TEST_F(Door32Telnet, AGivenSpeedIsKept) {
  ASSERT_TRUE(Load(std::to_string(Fds[0]), "115200")) << Report;
  EXPECT_EQ(Info.BaudRate, 115200);
  EXPECT_EQ(Info.ComPort, 1);
}

// A pipe end is an open descriptor, so this shows that being open is not enough: the handle has to
// be a socket. COM1 must then stay without a line, which ComLineFd shows as -1.
TEST_F(Door32Telnet, AHandleThatIsNoSocketIsReported) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_FALSE(Load(std::to_string(pipeFds[0]), "0"));
  EXPECT_EQ(Report, "\xFE ERROR: DOOR32.SYS socket handle " + std::to_string(pipeFds[0]) +
                        " is not an open socket!");
  EXPECT_EQ(ComLineFd(1), -1);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(Door32Telnet, AFileThatFailedToReadLeavesTheSocketAlone) {
  WriteTestFile("door32.sys", Text(Door32, {{1, "2"}, {2, std::to_string(Fds[0])}, {9, "x"}}));
  EXPECT_FALSE(LoadDropFile(DropFormat::Door32Sys, Dir.Path + "/", Info, Report));
  EXPECT_EQ(Report, "\xFE ERROR reading from file: " + UpperText(Dir.Path) + "/DOOR32.SYS!");
  EXPECT_EQ(ComLineFd(1), -1);
}

class DropFilePlaces : public testing::Test {
 protected:
  TempDir Dir;
};

// DropFileExists answers no both for a read-only file and for an empty name, yet LoadDropFile must
// tell the read-only file apart from a missing one in its report.
TEST_F(DropFilePlaces, ReadOnlyDoorSysIsReportedAsThat) {
  WriteTestFile("door.sys", Text(DoorSys));
  chmod("door.sys", 0444);
  EXPECT_FALSE(DropFileExists("door.sys"));
  EXPECT_FALSE(DropFileExists(""));
  CallerInfoRecord info;
  std::string report;
  EXPECT_FALSE(LoadDropFile(DropFormat::DoorSys, Dir.Path + "\\", info, report));
  EXPECT_EQ(report, "\xFE ERROR: " + UpperText(Dir.Path) + "\\DOOR.SYS is read-only!");
}

// Slash and backslash are mixed in one path, and both the directory and the file differ in case
// from what is on disk.
TEST_F(DropFilePlaces, LinuxDirectoryAndAnyCaseOfTheFileName) {
  mkdir("Node1", 0755);
  WriteTestFile("Node1/Door.Sys", Text(DoorSys, {}, 0, "\n"));
  CallerInfoRecord info;
  std::string report;
  ASSERT_TRUE(LoadDropFile(DropFormat::DoorSys, Dir.Path + "/node1\\", info, report)) << report;
  EXPECT_EQ(FieldsOf(info), DoorSysFields);
}

// Matching is exact: lower case, a trailing blank and the empty text are all refused, so a caller
// has to prepare the word before the lookup.
TEST(BbsTypes, KeywordsSelectTheirFormats) {
  struct Case {
    const char* Keyword;
    DropFormat Format;
  };
  for (const Case& c :
       {Case{"GAP", DropFormat::DoorSys}, Case{"PCB", DropFormat::PcBoardSys},
        Case{"SF", DropFormat::SfDoorsDat}, Case{"RBBS", DropFormat::DorInfo1Def},
        Case{"WC", DropFormat::CallInfoBbs}, Case{"TRIBBS", DropFormat::TriBbsSys},
        Case{"WWIV", DropFormat::ChainTxt}, Case{"DOOR32", DropFormat::Door32Sys}}) {
    DropFormat format;
    ASSERT_TRUE(FindBbsType(c.Keyword, format)) << c.Keyword;
    EXPECT_EQ(format, c.Format) << c.Keyword;
  }
  DropFormat format;
  EXPECT_FALSE(FindBbsType("gap", format));
  EXPECT_FALSE(FindBbsType("GAP ", format));
  EXPECT_FALSE(FindBbsType("", format));
}

// The whole path from the door configuration: the report on the local screen, then the
// end with exit code 0.
TEST(DropFileReport, EndsTheDoorFromTheConfiguration) {
  TempDir dir;
  ResetDoorState();
  // The lower-case "wwiv" must still lead to CHAIN.TXT, although FindBbsType itself knows only the
  // capitals.
  WriteTestFile("door.cfg", "wwiv\r\nc:\\no\\such\\dir\r\n");
  Startup.CommandLine = {"quarrybox", "door.cfg"};
  SetExitHandler(ReportEnd);
  // ReportEnd writes the screen to stderr, where the pattern is matched. The line breaks on both
  // sides require the report to fill a row of its own, and Literal keeps the star, dots and
  // backslashes from acting as pattern characters.
  EXPECT_EXIT(ReadDoorConfig(), testing::ExitedWithCode(0),
              "\n" + Literal("* ERROR: C:\\NO\\SUCH\\DIR\\CHAIN.TXT not found!") + "\n");
  ResetDoorState();
}

}  // namespace
