#pragma once
#include <string>
#include <string_view>

// Code page 437 text as UTF-8.
std::string Utf8FromCp437(std::string_view text);

// One line of code page 437 text on the door's standard error, as UTF-8: what the BBS
// that started the door keeps, whatever the sysop's screen showed.
void StandardErrorLine(std::string_view text);
