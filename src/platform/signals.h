#pragma once

// Stop requests from outside: SIGHUP (the caller's line or terminal is gone), SIGTERM and
// SIGINT end the program at the next idle wait through Halt, so the exit handler runs as
// on any other end. SIGPIPE is ignored: a write to a vanished reader fails instead of
// killing the door.
void CatchStopSignals();

// Once the program is ending, a later stop request is only noted.
void HoldStopSignals();

// A SIGHUP has arrived: the door treats that as a lost carrier.
bool HangupReceived();
// What a SIGHUP ends the program with at the next idle wait: the door's own end of a
// call whose caller is gone. Unset, it ends like the other stop signals.
void SetHangupStop(void (*stop)());

// A stop request waits for the next idle wait; an outside program that runs meanwhile
// is ended at once rather than waited for.
bool StopRequestPending();

// SIGWINCH (the size of the controlling terminal changed) wakes the idle call and is
// noted for whoever draws on that terminal.
void CatchResizeSignal();
// True once for each SIGWINCH that came since the last call.
bool TakeResizeSignal();
