#pragma once
#include <string>

// A wait on a directory's entries: while it is watched, an idle wait ends as soon as an
// entry of the directory is removed or renamed away, so that a node waiting for another's
// flag file is woken when it goes. Where the host cannot watch the directory (a network
// file system whose other clients it does not hear, say), nothing ends the wait early,
// and the waiter looks again when its wait is up.
void DosWatchDir(const std::string& dosDir);
// Forgets the removals seen so far: the next idle wait blocks until another.
void DosWatchClear();
void DosUnwatchDir();
