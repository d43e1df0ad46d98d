// Copying one file into a directory while the caller watches: a framed window with a
// bar, the byte counts and a percentage for colour callers, a row of dots for the rest.
// The caller's screen is behind a serial line, so the display is touched only when a
// bar cell is completed or the percentage rises. A copy that could not be completed (a
// full disk) leaves nothing behind: a shorter file would pass for the whole one.
#include "door/copy_progress.h"

#include "door/caller_info.h"
#include "platform/console/console.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

// The copy goes block by block, each one step of the progress counts.
constexpr uint32_t CopyBlockSize = 4096;
constexpr int32_t BarCells = 40;
// Below this many blocks a cell the bar is not animated: it is drawn whole at the end.
constexpr int32_t AnimatedBlocksPerCell = 10;
// Cells past the bar's end (the divisions drop their remainders) stop short of the frame.
constexpr int CellColumnLimit = 60;

const std::string Indent(8, ' ');
const std::string FrameLine(60, '\xC4');

struct CopyCounters {
  int32_t BlocksPerCell = 0;
  int32_t BytesPerPercent = 0;
  int32_t BlockCount = 0;
  int32_t BytesCopied = 0;
  int32_t PercentAcc = 0;
  uint8_t Percent = 0;
};

struct CopyJob {
  DosFile Source, Destination;
  std::string DestinationPath;
  int32_t Size = 0;
  CopyCounters Counters;
  CopyWindowPositions Window;  // a plain copy has none
};

// What a copy loop shows as it goes.
struct CopyDisplay {
  void (*CellDone)(const CopyJob& job);
  void (*PercentRaised)(const CopyJob& job);
};

ScreenPos Here() { return {static_cast<uint8_t>(WhereX()), static_cast<uint8_t>(WhereY())}; }

void GoTo(ScreenPos pos) { DoorGotoXY(pos.Column, pos.Row); }

[[noreturn]] void ReportMissing(const std::string& what) {
  std::string report = CutText("\x07\xFE Error : " + what + " does not exist!");
  ColorYellow();
  DoorWriteLn(report);
  ColorLightGray();
  ReportOnStderr(report);
  Halt(1);
}

CopyJob OpenCopy(const std::string& source, const std::string& destinationDir) {
  CopyJob job;
  std::string from = CutText(source);
  if (!FileExists(from)) ReportMissing("File " + from);
  CheckDos(DosOpen(from, AccessRead, job.Source));
  std::string dir = CutText(destinationDir);
  if (dir.empty() || dir.back() != '\\') dir = CutText(dir + "\\");
  if (!DirExists(dir)) ReportMissing("Directory " + dir);
  job.DestinationPath = CutText(dir + from);
  CheckDos(DosCreate(job.DestinationPath, job.Destination));
  CheckDos(DosFileSize(job.Source, job.Size));
  job.Counters.BlocksPerCell = job.Size / static_cast<int32_t>(CopyBlockSize) / BarCells;
  job.Counters.BytesPerPercent = job.Size / 100;
  return job;
}

// Every pass counts a whole block, the last, empty one included, so the counts run a
// little ahead of the bytes; the final display puts the exact size in their place.
// The kernel copies each block. False when the disk filled up.
bool RunCopyLoop(CopyJob& job, const CopyDisplay& display) {
  CopyCounters& c = job.Counters;
  uint32_t n = 0;
  bool full = false;
  do {
    int error = DosCopy(job.Source, job.Destination, CopyBlockSize, n);
    full = error == ErrDiskWriteError;
    if (!full) CheckDos(error);
    if (c.BlocksPerCell >= AnimatedBlocksPerCell) {
      ++c.BlockCount;
      c.BytesCopied += static_cast<int32_t>(CopyBlockSize);
      c.PercentAcc += static_cast<int32_t>(CopyBlockSize);
      if (c.BlockCount == c.BlocksPerCell) {
        display.CellDone(job);
        c.BlockCount = 0;
      }
    }
    if (c.PercentAcc >= c.BytesPerPercent) {
      ++c.Percent;
      c.PercentAcc = 0;
      display.PercentRaised(job);
    }
  } while (n != 0 && !full);
  return !full;
}

void CloseCopy(CopyJob& job) {
  CheckDos(DosClose(job.Source));
  CheckDos(DosClose(job.Destination));
}

// For the sysop: which file and what the host said. The close of a file on a full disk
// may fail as well; the file goes either way.
bool DiscardCopy(CopyJob& job) {
  std::string why = DescribeDosError(DosLastFailure());
  DoorNewLines(4);
  ColorRed();
  LocalWrite(CutText("Copy incomplete: " + why) + "\r\n");
  CheckDos(DosClose(job.Source));
  (void)DosClose(job.Destination);
  CheckDos(DosErase(job.DestinationPath));
  return false;
}

std::string PercentField(uint8_t percent) {
  std::string digits = NumberToText(percent);
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits;
}

void WindowCellDone(const CopyJob& job) {
  if (WhereX() < CellColumnLimit) {
    ColorCyan();
    DoorWrite("\xDB");
  }
  ScreenPos back = Here();
  ColorWhite();
  GoTo(job.Window.BytesCopied);
  DoorWrite(NumberToText(job.Counters.BytesCopied));
  GoTo(back);
}

void WindowPercentRaised(const CopyJob& job) {
  ScreenPos back = Here();
  GoTo(job.Window.Percent);
  ColorWhite();
  DoorWrite(PercentField(job.Counters.Percent));
  GoTo(back);
}

void PlainCellDone(const CopyJob&) {
  if (WhereX() < CellColumnLimit) DoorWrite(".");
}

void NothingShown(const CopyJob&) {}

constexpr CopyDisplay WindowDisplay{WindowCellDone, WindowPercentRaised};
constexpr CopyDisplay PlainDisplay{PlainCellDone, NothingShown};

// Window rows: the frame and its shadow in dark grey, labels and bar in cyan.

void DrawRule(char left, char right, const std::string& shadow) {
  ColorDarkGray();
  DoorWriteLn(Indent + left + FrameLine + right + shadow);
}

ScreenPos DrawField(const std::string& label, int blanks) {
  WritePieces({{PcColor::DarkGray, Indent + "\xB3 "}, {PcColor::Cyan, label}});
  ScreenPos value = Here();
  DoorWrite(std::string(blanks, ' '));
  ColorDarkGray();
  DoorWriteLn("\xB3\xDB");
  return value;
}

void DrawBarRow(CopyWindowPositions& window) {
  ColorDarkGray();
  DoorWrite(Indent + "\xB3    ");
  ColorCyan();
  window.Bar = Here();
  DoorWrite(std::string(BarCells, '\xB0') + " ");
  window.Percent = Here();
  DoorWrite("    % complete ");
  ColorDarkGray();
  DoorWriteLn("\xB3\xDB");
}

void DrawShadow() {
  ColorDarkGray();
  DoorWrite(Indent + "  ");
  DoorWriteLnRepeat("\xDF", 61);
}

}  // namespace

bool CopyFileWithProgress(const std::string& source, const std::string& destinationDir) {
  DoorClearScreenWhite();
  if (!CallerInfo.AnsiEnabled) return CopyPlain(source, destinationDir);
  CopyWindowPositions window = DrawCopyWindow();
  return CopyInWindow(source, destinationDir, window);
}

CopyWindowPositions DrawCopyWindow() {
  CopyWindowPositions window;
  DoorNewLines(2);
  DrawRule('\xC9', '\xBB', "");
  window.From = DrawField("From : ", 52);
  window.To = DrawField("To   : ", 52);
  DrawRule('\xCC', '\xB9', "\xDB");
  window.BytesToCopy = DrawField("Bytes to copy : ", 43);
  window.BytesCopied = DrawField("Bytes copied  : ", 43);
  DrawRule('\xCC', '\xB9', "\xDB");
  DrawBarRow(window);
  DrawRule('\xC8', '\xBC', "\xDB");
  DrawShadow();
  return window;
}

bool CopyInWindow(const std::string& source, const std::string& destinationDir,
                  const CopyWindowPositions& window) {
  CopyJob job = OpenCopy(source, destinationDir);
  job.Window = window;
  ColorWhite();
  GoTo(window.From);
  DoorWrite(CutText(source));
  GoTo(window.To);
  DoorWrite(job.DestinationPath);
  GoTo(window.BytesToCopy);
  DoorWrite(RealToDigits(job.Size, 10));
  GoTo(window.Bar);
  if (!RunCopyLoop(job, WindowDisplay)) return DiscardCopy(job);
  if (job.Counters.BlocksPerCell < AnimatedBlocksPerCell) {
    ColorCyan();
    DoorWriteRepeat("\xDB", BarCells);
  }
  ColorWhite();
  GoTo(window.BytesCopied);
  DoorWrite(NumberToText(job.Size));
  GoTo(window.Percent);
  DoorWrite("100");
  DoorNewLines(4);
  CloseCopy(job);
  return true;
}

bool CopyPlain(const std::string& source, const std::string& destinationDir) {
  CopyJob job = OpenCopy(source, destinationDir);
  DoorWriteLn(CutText("Copy From : " + source));
  DoorWriteLn(CutText("Copy To   : " + job.DestinationPath));
  DoorWriteLn("Filesize  : " + NumberToText(job.Size));
  DoorNewLine();
  DoorNewLine();
  if (!RunCopyLoop(job, PlainDisplay)) return DiscardCopy(job);
  if (job.Counters.BlocksPerCell < AnimatedBlocksPerCell) DoorWriteRepeat(".", BarCells);
  DoorNewLines(4);
  CloseCopy(job);
  return true;
}
