// The catalogue listing: written in code page 437 with CR LF line ends, packed by the
// archiver, sent by the protocol driver. Neither the catalogue nor the marks change.
// Each outcome is logged before its wait, so that a call that ends during the wait has
// it on record.
#include "caller/catalogue_listing.h"

#include "catalogue/file_list.h"
#include "caller/send_files.h"
#include "caller/transfer_guard.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "door/activity_log.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/text_file.h"
#include "platform/halt.h"
#include "runner/runner.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

constexpr int InnerWidth = 77;
const std::string Indent(28, ' ');

std::string WorkDir() { return "node" + NumberToText(CallerInfo.NodeNumber); }
std::string ListingPath() { return WorkDir() + "\\QBOXALL.LST"; }
std::string ArchivePath() { return WorkDir() + "\\QBOXALL.ZIP"; }

std::string Rule(int n) { return std::string(n, '\xC4'); }
std::string Framed(char left, const std::string& middle, char right) {
  return left + middle + right;
}

// A listing whose writes did not all reach the file (a full disk) is not offered: the
// caller would take home a catalogue cut short as if it were whole.
struct ListingFile {
  TextFile File;
  bool Complete = true;
};

void Put(ListingFile& listing, const std::string& line) {
  if (listing.Complete && TextWriteLine(listing.File, line) != DosOk) listing.Complete = false;
}

void WriteEntry(ListingFile& file, const FileEntry& entry, int32_t size) {
  bool offline = size < 0;
  std::string first = entry.Desc[0].empty() ? "No Description" : entry.Desc[0];
  Put(file, CutText(AlignLeft(entry.FileName, 12) + AlignRight(SizeLabel(size), 12) + " " +
                    (entry.Password.empty() ? "  " : "P ") + first));
  for (int k = 1; k < 10; ++k)
    if (!entry.Desc[k].empty()) Put(file, Indent + entry.Desc[k]);
  if (offline || UpperText(entry.FileName).find(".GIF") == std::string::npos) return;
  if (std::string info = GifInfo(".\\files\\" + entry.FileName); !info.empty())
    Put(file, CutText(Indent + info));
}

// False when the listing could not be written whole; the sysop is told why.
bool WriteListing() {
  // One that cannot be erased is emptied by the create, or the create reports it.
  if (FileExists(ListingPath())) (void)DosErase(ListingPath());
  ListingFile file;
  CheckDos(TextCreate(ListingPath(), file.File));
  for (int line = 1; line <= 8; ++line) Put(file, ListingHeadLine(line));
  EntryFileLookup files = BeginEntryFileLookup();
  ForEachFileEntry([&](const FileEntry& entry) {
    if (!VisibleEntry(entry)) return true;
    ColorCyan();
    DoorWrite("\xFE");
    WriteEntry(file, entry, OnlineSize(files, entry));
    return true;
  });
  Put(file, "");
  Put(file, ListingClosingLine());
  if (TextClose(file.File) != DosOk) file.Complete = false;
  DoorNewLine();
  if (!file.Complete) {
    ColorRed();
    LocalWrite(CutText("Listing incomplete: " + DescribeDosError(DosLastFailure())) + "\r\n");
  }
  return file.Complete;
}

// An archiver that failed, or ran but left no archive behind, leaves nothing to measure
// or send.
bool Packed() {
  SetUnloggedFailure({"Error on ZIP'ing QBOXALL.LST"});
  if (RunProgram("pkzip", " " + WorkDir() + "\\qboxall " + WorkDir() + "\\qboxall.lst"))
    return false;
  return FileExists(ArchivePath());
}

void AskProtocol() {
  WriteKeyWords(PromptKeys, {{.Rest = "Send using "},
                             {"[", "Z", "]", "modem"},
                             {", [", "Y", "]", "modem"},
                             {", [", "X", "]", "modem"},
                             {.Open = ", ", .Rest = "Ymodem"},
                             {"[", "G", "], "},
                             {"[", "Q", "]", "uit "},
                             {.Open = ": "}});
}

struct ProtocolChoice {
  char Key;
  const char* Echo;
  const std::string* Command;  // nullptr: quit
};

ProtocolChoice ChooseListingProtocol() {
  const ProtocolChoice choices[] = {
      {'Z', "Zmodem", &Records.Settings.ZModemCmd},
      {'Y', "Ymodem", &Records.Settings.YModemCmd},
      {'X', "Xmodem", &Records.Settings.XModemCmd},
      {'G', "Ymodem-G", &Records.Settings.YModemGCmd},
      {'Q', "Quit", nullptr},
  };
  ColorCyan();
  char key = HotKeyPrompt("ZYXQG");
  for (const ProtocolChoice& choice : choices) {
    if (choice.Key != key) continue;
    DoorWriteLn(choice.Echo);
    Delay(250);
    return choice;
  }
  return choices[4];
}

}  // namespace

std::string ListingHeadLine(int line) {
  const std::string blanks(InnerWidth, ' ');
  std::string version = ProgramVersion;
  switch (line) {
    case 1: return Framed('\xC9', Rule(InnerWidth), '\xBB');
    case 2:
    case 4: return Framed('\xB3', blanks, '\xB3');
    case 3:
      return Framed('\xB3',
                    std::string(21, ' ') + "FileList created by " + ProgramName + " " + version +
                        std::string(version.size() < 5 ? 22 : 21, ' '),
                    '\xB3');
    case 5: return Framed('\xC8', Rule(InnerWidth), '\xBC');
    case 6:
    case 7: return Framed('\xFE', Rule(InnerWidth), '\xFE');
    default: return "";
  }
}

std::string ListingClosingLine() {
  return Framed('\xFE', Rule(28), '\xFE') + " END OF LIST " + Framed('\xFE', Rule(33), '\xFE');
}

void BuildListing() {
  DoorClearScreenWhite();
  ColorGreen();
  DoorWrite("Creating Filelist ");
  BeginTransfer(WorkDir());
  if (!DirExists(WorkDir())) (void)DosMakeDir(WorkDir());  // a failure shows at the create
  bool packed = WriteListing() && Packed();
  ColorRed();
  DoorWriteLn(packed ? "Zipping Successful!" : "Error Zipping Filelist!  Notify Sysop!");
  LogActivity(packed ? "Successfully ZIP'd QBOXALL.LST" : "Error on ZIP'ing QBOXALL.LST");
  SetUnloggedFailure({});
  Delay(packed ? 500 : 1500);
  if (packed) SendListing();
  RedrawStatusLine();
  (void)DosErase(ListingPath());  // the directory's removal takes it if this could not
  RemoveDirTree(WorkDir());
  EndTransfer();
}

void SendListing() {
  DoorNewLines(2);
  WritePieces({{PcColor::Cyan, "QBOXALL.ZIP "}, {PcColor::White, "["},
               {PcColor::LightCyan, FileSizeText(ArchivePath())}, {PcColor::White, "]"}});
  DoorNewLine();
  AskProtocol();
  ProtocolChoice choice = ChooseListingProtocol();
  if (choice.Command == nullptr) return;
  // The caller's screen stays as it is; only the driver's local display needs room.
  ClearWindow(Emulator.CurrentAttr);
  SetUnloggedFailure({"Error on transfer of QBOXALL.ZIP"});
  bool failed = RunProgram(Records.Settings.DriverName,
                           CutText(" port " + NumberToText(CallerInfo.ComPort) + " " +
                                   *choice.Command + " " + WorkDir() + "\\qboxall.zip"));
  DoorNewLines(4);
  ColorRed();
  DoorWriteLn(failed ? "Error on Transfer!" : "Transfer Successful!");
  LogActivity(failed ? "Error on transfer of QBOXALL.ZIP" : "Successful transfer of QBOXALL.ZIP");
  SetUnloggedFailure({});
  Delay(failed ? 1500 : 500);
  DropTransferLeftovers();
  RedrawStatusLine();
}
