#pragma once
#include <cstdint>

// The host is always a multitasker: the idle call gives the time slice back by blocking
// until input arrives on a watched descriptor, a line event or a signal comes, or the
// next moment a waiting loop can change its mind is due: the next tick when the loop
// reads the tick count, the moments asked for with WakeBy. With nothing due it blocks
// until something happens.
void Idle();

// Blocks until input or until ms milliseconds have passed, or earlier as Idle does (used
// by Delay, which waits again until its time is up).
void IdleFor(int ms);

// Input was taken in from a descriptor (or the modem lines changed, or the host took
// output): the next idle wait only looks, for the interrupt point that took it may
// have come after the waiting loop last looked.
void NoteOutsideChange();
// A loop reads the tick count: the next idle wait ends at the next tick at the latest.
void WatchTicks();
// The next idle waits end by this moment of the monotonic clock (microseconds; the
// fake one's when it is in use) at the latest, until it has passed.
void WakeBy(int64_t monotonicMicros);
// The next tick and the moments asked for so far are nobody's concern any more (the loop
// that asked waits in a delay); the lines' and screen's own moments are asked again
// before each wait.
void ForgetWhatWasAskedFor();

// Host descriptors whose input ends an idle wait (the keyboard, the caller's line).
void WatchInput(int fd);
void UnwatchInput(int fd);

// Whether the last idle wait's look at fd, as it ended, found input, a hang-up or an
// error there; true where it did not look at fd or could not look. A descriptor it found
// quiet need not be looked at again at once after the wait.
bool LastWaitFoundInput(int fd);

// Descriptors whose room for output ends an idle wait (a line the host could not
// write all of the door's output to).
void WatchOutput(int fd);
void UnwatchOutput(int fd);

// Work done just before an idle wait blocks: writing out the lines' collected output,
// drawing the local screen. Steps run in the order they were added; AddFirstWaitStep
// puts one ahead of all those added so far (the lines' output, so that the caller's
// bytes never wait while the local screen is drawn).
void AddWaitStep(void (*step)());
void AddFirstWaitStep(void (*step)());

// Work done at every interrupt point: rendering the local screen, servicing the lines.
// Steps are called in the order they were added.
void AddInterruptPointStep(void (*step)());
void InterruptPoint();
