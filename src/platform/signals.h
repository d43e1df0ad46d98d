#pragma once

// Stop requests from outside: SIGHUP (the caller's line or terminal is gone), SIGTERM and
// SIGINT end the program with Halt(0) at the next idle wait, so the exit handler runs as
// on any other end. SIGPIPE is ignored: a write to a vanished reader fails instead of
// killing the door.
void CatchStopSignals();

// Once the program is ending, a later stop request is only noted.
void HoldStopSignals();

// A SIGHUP has arrived: the door treats that as a lost carrier.
bool HangupReceived();
