// Output to both screens. The local screen always comes first; the caller's copy goes
// out only on a remote call, and colour and cursor codes only while the caller has ANSI.
#include "term/door_output.h"

#include "platform/console/ansi_look.h"
#include "term/ansi_emulator.h"
#include "term/term_hooks.h"
#include "util/text_helpers.h"

using enum PcColor;

namespace {

constexpr int TitleBarWidth = 80;  // the caller's screen width

// Set by the call: the caller's half of the output.
struct DoorOutputState {
  void (*RemoteOutput)(const std::string& text) = nullptr;
};
DoorOutputState Output;

void SendRemote(const std::string& text) {
  if (RemoteCall() && Output.RemoteOutput != nullptr) Output.RemoteOutput(text);
}

std::string Repeated(const std::string& text, int n) {
  std::string run;
  if (text.empty()) return run;
  for (int i = 0; i < n && run.size() < MaxText; ++i) run += text;
  return CutText(std::move(run));
}

}  // namespace

void SetRemoteOutput(void (*send)(const std::string& text)) { Output.RemoteOutput = send; }

void DoorWrite(const std::string& text) {
  LocalWrite(text);
  SendRemote(text);
}

void DoorWriteLn(const std::string& text) {
  DoorWrite(text);
  PcColor foreground = DoorForeground(), background = DoorBackground();
  DoorSetColor(LightGray, Black);
  LocalWrite("\r\n");
  SendRemote("\r\n");
  DoorSetColor(foreground, background);
}

void DoorSetColor(PcColor foreground, PcColor background) {
  if (!AnsiOn()) return;
  LocalSetColor(foreground, background);
  SendRemote(AnsiColorCode(PcAttribute(foreground, background)));
}

void DoorClearScreen() {
  // The home after the clear changes nothing on an ANSI-BBS terminal, which homes on the
  // clear; VT100-class terminals leave the cursor where it was.
  DoorWrite(AnsiOn() ? "\x1b[2J\x1b[H" : "\f");
  RefreshStatusLine();
}

void DoorGotoXY(int column, int row) {
  if (!AnsiOn()) return;
  DoorWrite("\x1b[" + NumberToText(row) + ";" + NumberToText(column) + "H");
}

PcColor DoorForeground() { return ForegroundOf(Emulator.CurrentAttr); }

PcColor DoorBackground() { return BackgroundOf(Emulator.CurrentAttr); }

void LocalWrite(const std::string& text) {
  for (char c : text) AnsiPutChar(static_cast<uint8_t>(c));
}

void LocalSetColor(PcColor foreground, PcColor background) {
  LocalWrite(AnsiColorCode(PcAttribute(foreground, background)));
}

std::string AnsiColorCode(uint8_t attribute) { return AnsiLook(attribute); }

void DoorNewLine() { DoorWriteLn(""); }

void DoorNewLines(int n) {
  for (int i = 0; i < n; ++i) DoorWriteLn("");
}

void DoorWriteRepeat(const std::string& text, int n) { DoorWrite(Repeated(text, n)); }

void DoorWriteLnRepeat(const std::string& text, int n) { DoorWriteLn(Repeated(text, n)); }

void DoorWriteLines(std::span<const char* const> lines) {
  for (const char* line : lines) DoorWriteLn(line);
}

void DoorClearScreenWhite() {
  ColorWhite();
  DoorClearScreen();
}

void DoorTitleBar(const std::string& title) {
  DoorClearScreenWhite();
  DoorSetColor(White, Blue);
  DoorWrite("\xB2\xB1\xB0");
  int pad = 37 - static_cast<int>(title.size()) / 2;
  DoorWriteRepeat(" ", pad);
  DoorWrite(title);
  DoorWriteRepeat(" ", pad);
  DoorWrite("\xB0\xB1\xB2");
  // The bar fills row 1 of the cleared screen. One of exactly 80 columns has taken an
  // ANSI-BBS terminal to the start of row 2 already; a VT100-class one still stands in
  // column 80 of row 1 and would take the line end there. The move puts both in the same
  // place before it.
  if (3 + 2 * pad + static_cast<int>(title.size()) + 3 == TitleBarWidth) DoorGotoXY(1, 2);
  DoorNewLine();
}

void ColorWhite() { DoorSetColor(White, Black); }
void ColorYellow() { DoorSetColor(Yellow, Black); }
void ColorRed() { DoorSetColor(Red, Black); }
void ColorLightRed() { DoorSetColor(LightRed, Black); }
void ColorBlue() { DoorSetColor(Blue, Black); }
void ColorLightBlue() { DoorSetColor(LightBlue, Black); }
void ColorGreen() { DoorSetColor(Green, Black); }
void ColorLightGreen() { DoorSetColor(LightGreen, Black); }
void ColorLightMagenta() { DoorSetColor(LightMagenta, Black); }
void ColorDarkGray() { DoorSetColor(DarkGray, Black); }
void ColorLightGray() { DoorSetColor(LightGray, Black); }
void ColorCyan() { DoorSetColor(Cyan, Black); }
void ColorLightCyan() { DoorSetColor(LightCyan, Black); }
void ColorBlinkLightRed() { DoorSetColor(LightRed, BlinkOnBlack); }
