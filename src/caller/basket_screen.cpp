// The basket's screen: one line per mark in use with its size and estimated time, then
// the totals.
#include <cstdint>

#include "caller/download_basket.h"
#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "door/call_state.h"
#include "door/caller_info.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

const std::string Rule = "\xC4";

int ProtocolDivisor(char protocol) {
  switch (protocol) {
    case 'y': return 18;
    case 'x': return 20;
    default: return 16;
  }
}

// The whole part of a digit text, modulo 60, however many digits it has.
int DigitsModulo60(const std::string& digits) {
  int rest = 0;
  for (char d : digits) rest = (rest * 10 + (d - '0')) % 60;
  return rest;
}

// A mark whose file has gone from "files" shows as offline and adds nothing.
void WriteMarkLine(const MarkEntry& mark, int64_t& total) {
  using enum PcColor;
  WritePieces({{White, " "}, {LightBlue, AlignLeft(mark.FileName, 15)}});
  if (FileOffline(mark.FileName)) {
    ColorLightCyan();
    DoorWriteLn(AlignRight("[OFFLINE]", 12));
    return;
  }
  int32_t size = FileLength("files\\" + mark.FileName);
  total += size;
  WritePieces({{LightCyan, AlignRight("[" + RealToDigits(size, 10) + "]", 12)},
               {Yellow, AlignRight(TransferTimeText(size), 34)}});
  DoorNewLine();
}

// The label, and the light green its value is written in.
void TotalLabel(const std::string& label) {
  WriteFieldLabel(label);
  ColorLightGreen();
}

}  // namespace

std::string ProtocolName(char protocol) {
  switch (protocol) {
    case 'y': return "YModem";
    case 'g': return "YModem-G";
    case 'x': return "XModem";
    default: return "ZModem";
  }
}

std::string TransferTimeText(double size) {
  if (CallerInfo.BaudRate < 1) return "[ 0 min. 0 sec. ]";
  double seconds = size / (static_cast<double>(CallerInfo.BaudRate) /
                           ProtocolDivisor(Call.CurrentProtocol));
  double minutes = seconds / 60;
  std::string wholeSeconds = NumberToText(DigitsModulo60(RealToDigits(seconds, 10)));
  std::string wholeMinutes = minutes >= 1 ? RealToDigits(minutes, 10) : "0";
  return "[ " + wholeMinutes + " min. " + wholeSeconds + " sec. ]";
}

void DownloadHeader() {
  ColorDarkGray();
  ColorYellow();
  DoorWriteLn(" Download files");
  ColorDarkGray();
  DoorWriteLnRepeat(Rule, 79);
  DoorWrite(" ");
  ColorWhite();
  DoorWriteLn("Name" + std::string(19, ' ') + "Bytes" + std::string(26, ' ') + "Xfer Time");
  ColorDarkGray();
  DoorWriteLnRepeat(Rule, 79);
}

void ShowBasket() {
  DoorClearScreenWhite();
  DownloadHeader();
  CountMarkEntries();
  // Summed wider than the records' 32 bits, so that a basket past 2 GB still adds up.
  int64_t total = 0;
  for (int32_t i = 1; i <= Records.MarkCount; ++i) {
    ReadMarkEntry(i, Records.CurrentMark);
    if (!Records.CurrentMark.Deleted) WriteMarkLine(Records.CurrentMark, total);
  }
  ColorDarkGray();
  DoorWriteRepeat(Rule, 79);
  DoorNewLine();
  TotalLabel(" Total Download Bytes ");
  DoorWriteLn("[" + RealToDigits(static_cast<double>(total), 10) + "]");
  TotalLabel(" Total Download Time  ");
  DoorWriteLn(TransferTimeText(static_cast<double>(total)));
}
