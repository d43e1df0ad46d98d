#pragma once
#include <signal.h>
#include <sys/types.h>

// Between program start and the wait for its end.

// Waits for the child's end and returns its wait status. The signal mask is waitMask
// while blocked, so that a stop signal wakes the wait. A hang-up (SIGHUP, the caller's
// line closed, the port's carrier gone) ends the child's process group: SIGHUP first,
// SIGKILL after a grace period.
int WaitForChild(pid_t pid, int lineFd, int port, const sigset_t& waitMask);
