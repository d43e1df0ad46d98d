#pragma once
// quarrybox-files works in a door's directory with the door's own record code, as one
// more node would.
#include <ostream>
#include <string>

// The program reports as the tool: its name before its lines on standard error, exit
// code 3 for a file error the door's code stops at, and the wait for another node's busy
// flag said on standard error.
void ConnectTool();

// Changes into directory (nothing when empty); false, said on err, when it cannot.
bool EnterDirectory(const std::string& directory, std::ostream& err);
// The current directory is a door's: one with "files". False, said on err, otherwise.
bool InDoorDirectory(std::ostream& err);

// Before the first change: "data" and the catalogue, as a door's start makes them.
void PrepareCatalogue();
