#pragma once
#include <cstdint>
#include <string>

// The ANSI sequence that shows a PC attribute, as the door colours its callers' screens
// and the ANSI console draws the sysop's: reset, blink, bright, then both colours.
std::string AnsiLook(uint8_t attribute);
