#pragma once

// lrzsz ends by draining and then flushing both of its terminal's queues. On a pty the
// drain waits for nothing, so the flush throws away whatever the caller has not read
// yet: a cancel, or YModem-G's closing block, which nobody answers. With the guard, a
// flush of a terminal's output queue (TCOFLUSH, TCIOFLUSH) does nothing and reports
// success, in this process and in every program it starts from then on; a flush of the
// input queue alone still happens. False when the kernel will not have it.
bool GuardOutputFlushes();
