#include <string>
#include <vector>

#include "door/door_start.h"
#include "main/program.h"
#include "platform/console/console.h"
#include "runner/runner.h"

int main(int argc, char** argv) {
  ConsoleStart();
  DoorStart(std::vector<std::string>(argv, argv + argc));
  StartRunner();
  MainFlow();
}
