#pragma once
#include <string>

// Stands in for the caller's line: everything the door sends remotely is kept here
// until a test takes it.

// Routes the door's remote output into the capture and empties it.
void StartCapture();
// Returns what was sent since the last take (or since StartCapture) and empties it.
std::string TakeCaptured();
