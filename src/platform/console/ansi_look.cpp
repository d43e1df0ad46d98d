#include "platform/console/ansi_look.h"

std::string AnsiLook(uint8_t attribute) {
  // PC colours order their bits blue, green, red; ANSI orders them red, green, blue.
  static constexpr char AnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  std::string look = "\x1b[0";
  if (attribute & 0x80) look += ";5";
  if (attribute & 0x08) look += ";1";
  look += ";3";
  look += AnsiDigit[attribute & 7];
  look += ";4";
  look += AnsiDigit[(attribute >> 4) & 7];
  look += 'm';
  return look;
}
