#pragma once
#include <cstdint>

// The one place the door waits for a key, with the watchdog for carrier, inactivity
// and time left.
char DoorGetKey();
int16_t MinutesOnline();
int16_t MinutesLeft();
void ReleaseTimeSlice();
// Ends a call whose carrier is gone, as the key wait does: the message on both screens,
// no pause.
[[noreturn]] void StopOnLostCarrier();
// The same watch at every other wait of the door (a wait step of the idle call): pauses,
// sending while the caller holds XOFF or the line is full, chat. It leaves a call that is
// already ending alone.
void WatchCarrier();
// No stop under way.
void ResetWatchdog();
