#include <string>
#include <vector>

#include "door/door_start.h"
#include "main/program.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  ConsoleStart();
  DoorStart(std::vector<std::string>(argv, argv + argc));
  MainFlow();
}
