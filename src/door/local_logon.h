#pragma once
#include <string>

// "/L": the sysop at the door's own keyboard is the caller. Asks for a name on the local
// screen until one is given.
std::string LocalLogon();
