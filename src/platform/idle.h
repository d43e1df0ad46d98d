#pragma once

// The host is always a multitasker: the idle call gives the time slice back by blocking
// until input arrives on a watched descriptor or the next clock tick is due.
void Idle();

// Blocks until input, until ms milliseconds have passed or until the next clock tick
// (used by Delay, which waits again until its time is up).
void IdleFor(int ms);

// Host descriptors whose input ends an idle wait (the keyboard, the caller's line).
void WatchInput(int fd);
void UnwatchInput(int fd);

// Descriptors whose room for output ends an idle wait (a line the host could not
// write all of the door's output to).
void WatchOutput(int fd);
void UnwatchOutput(int fd);

// Work done just before an idle wait blocks: writing out the lines' collected output.
void AddWaitStep(void (*step)());

// Work done at every interrupt point: rendering the local screen, servicing the lines.
// Steps are called in the order they were added.
void AddInterruptPointStep(void (*step)());
void InterruptPoint();
