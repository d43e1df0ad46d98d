#pragma once
#include <string_view>

// One line of code page 437 text on the door's standard error, as UTF-8: what the BBS
// that started the door keeps, whatever the sysop's screen showed.
void StandardErrorLine(std::string_view text);
