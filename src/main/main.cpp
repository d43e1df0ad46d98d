/*
 * Answers questions about the program before the console starts; otherwise starts console, door
 * and runner, then runs MainFlow.
 */
#include <string>
#include <vector>

#include "door/door_start.h"
#include "main/program.h"
#include "main/usage.h"
#include "platform/console/console.h"
#include "runner/runner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (AnswerAboutProgram(args)) return 0;
  ConsoleStart();
  DoorStart(args);
  StartRunner();
  MainFlow();
}
