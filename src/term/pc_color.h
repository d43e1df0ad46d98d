#pragma once
#include <cstdint>

// The sixteen PC text colours, numbered as an attribute byte holds them: foreground in
// the low four bits, background in the high four. As a background the light half
// (DarkGray to White) sets the blink bit: the colour eight below it, the text blinking.
enum class PcColor : uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGray,
  DarkGray,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

// Black, blinking: the background of blinking text.
constexpr PcColor BlinkOnBlack = PcColor::DarkGray;

constexpr uint8_t PcAttribute(PcColor foreground, PcColor background) {
  return static_cast<uint8_t>(static_cast<int>(foreground) + 16 * static_cast<int>(background));
}

constexpr PcColor ForegroundOf(uint8_t attribute) { return static_cast<PcColor>(attribute & 15); }
constexpr PcColor BackgroundOf(uint8_t attribute) { return static_cast<PcColor>(attribute / 16); }
