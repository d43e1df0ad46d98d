#pragma once
#include <string>
#include <vector>

// What the program says of itself when asked on its command line.

// "--help" or "--version" as argument 1 (never taken as a configuration file: one of
// that name is given as ./--help): prints the usage or the version on standard output
// and returns true; false for any other command line.
bool AnswerAboutProgram(const std::vector<std::string>& args);
