/*
 * Passes or rejects a decoded settings record as a whole, so ReadSettings never takes over part of
 * one.
 */
#include "catalogue/sound_settings.h"

#include <string>

namespace {

bool SoundText(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    // Where char is signed, bytes from 128 up would otherwise compare below the space and be
    // refused.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < ' ' || u == 127) return false;
  }
  return true;
}

}  // namespace

bool SoundSettings(const DoorSettings& settings) {
  if (settings.SysopSecLevel < 0) return false;
  for (const std::string* text : {&settings.DriverName, &settings.ZModemCmd, &settings.YModemCmd,
                                  &settings.YModemGCmd, &settings.XModemCmd})
    if (!SoundText(*text)) return false;
  return true;
}
