// The one way out of the program.
#include "platform/halt.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/serial_ports.h"

namespace {

struct HaltState {
  void (*Handler)() = nullptr;
  bool HandlerStarted = false;
};
HaltState State;

}  // namespace

void SetExitHandler(void (*handler)()) { State.Handler = handler; }

void Halt(int exitCode) {
  // A Halt from inside the handler (a fatal error while closing) goes straight on to
  // the end instead of running the handler again.
  if (State.Handler && !State.HandlerStarted) {
    State.HandlerStarted = true;
    State.Handler();
  }
  CloseLines();
  RenderConsole();
  ConsoleStop();
  std::fflush(nullptr);
  std::exit(exitCode);
}

void RunError(int dosError) {
  std::string text = "Runtime error " + std::to_string(dosError) + "\r\n";
  ConsoleWrite(text, 7);
  Halt(dosError);
}
