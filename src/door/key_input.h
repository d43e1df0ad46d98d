#pragma once
#include <cstdint>

// The one place the door waits for a key, with the watchdog for carrier, inactivity
// and time left.
char DoorGetKey();
int16_t MinutesOnline();
int16_t MinutesLeft();
void ReleaseTimeSlice();
