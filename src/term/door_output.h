#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "term/pc_color.h"

// Output to both screens: the local one through the ANSI emulator, the caller's through
// the line. Colour codes go out only while the caller has ANSI.

// The caller's half of the output. Until a port is open nothing is sent.
void SetRemoteOutput(void (*send)(const std::string& text));

void DoorWrite(const std::string& text);
void DoorWriteLn(const std::string& text);
void DoorSetColor(PcColor foreground, PcColor background);
void DoorClearScreen();
void DoorGotoXY(int column, int row);
PcColor DoorForeground();
PcColor DoorBackground();
void LocalWrite(const std::string& text);
void LocalSetColor(PcColor foreground, PcColor background);
std::string AnsiColorCode(uint8_t attribute);

void DoorNewLine();
void DoorNewLines(int n);
void DoorWriteRepeat(const std::string& text, int n);
void DoorWriteLnRepeat(const std::string& text, int n);
// Each text as a line of its own.
void DoorWriteLines(std::span<const char* const> lines);
void DoorClearScreenWhite();
void DoorTitleBar(const std::string& title);

void ColorWhite();
void ColorYellow();
void ColorRed();
void ColorLightRed();
void ColorBlue();
void ColorLightBlue();
void ColorGreen();
void ColorLightGreen();
void ColorLightMagenta();
void ColorDarkGray();
void ColorLightGray();
void ColorCyan();
void ColorLightCyan();
void ColorBlinkLightRed();
