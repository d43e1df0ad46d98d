#pragma once

#include "catalogue/records.h"

// Whether a settings record reads as one the door wrote: a sysop level of 0 to 32767,
// and the driver's name and the four protocol commands each a text of printable
// characters, never empty (the sysop menu keeps the old text for an empty answer).
// Anything else is a damaged file, whose level must not open the sysop menu.
bool SoundSettings(const DoorSettings& settings);
