#pragma once
#include <string>

// The sloped command lines of the door's menus, "   ───[ K ]───[ Label ]", and the
// "[ Which ] : " prompt whose bracket stands under theirs.
void WriteMenuLine(int indent, int run, char key, const std::string& label);
void WriteMenuPrompt();
