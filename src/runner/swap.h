#pragma once
#include <string>

#include "runner/runner.h"

// The run itself. The host starts children beside the door, so nothing is copied out
// and back; what holds is the contract: the program runs with the given command tail
// and only handles 0 to 4 with the redirections applied, and the door goes on with
// everything as before.

// What a program writes on its console shows in the local window (set at start-up).
void ConnectProgramOutput();

// 0, or -1 (no room to swap) or -2 (resident code would not fit): always 0 here.
int PrepareSwap();

SpawnResult SwapAndRun(const std::string& program, const std::string& arguments,
                       const RedirectionTargets& targets);
