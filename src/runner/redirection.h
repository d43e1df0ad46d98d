#pragma once
#include <cstddef>
#include <string>

// The characters that end a file name in a command tail.
extern const char* const TailDelimiters;

// Where the redirection part of the arguments begins (the first "<" or ">");
// std::string::npos when there is none.
size_t RedirectionStart(const std::string& arguments);

// Takes "<", ">", ">>", ">&" and ">&>" targets from start on into Runner.Redirection and
// cuts the arguments before start. False on a syntax error (an empty name, a target
// given twice).
bool ParseRedirection(std::string& arguments, size_t start);
