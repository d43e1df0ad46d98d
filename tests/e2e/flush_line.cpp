// What lrzsz does as it ends: its last words, then at once a wait for the output to
// drain and a flush of both of its terminal's queues. On a pty the drain waits for
// nothing and the flush takes what the pty has not passed on yet.
//   flush_line TEXT
#include <termios.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (write(1, argv[1], std::strlen(argv[1])) < 0) return 1;
  tcdrain(0);
  return tcflush(0, TCIOFLUSH) == 0 ? 0 : 1;
}
