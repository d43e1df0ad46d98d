#pragma once
// The kept listings of host directories, by which DOS names are matched to host names
// without regard to case.
#include <memory>
#include <string>
#include <vector>

struct DirIndex {
  std::vector<std::string> Names;  // ordered without regard to case, then byte by byte
};

// The listing of the host directory dir ("." for the current one), read anew whenever
// the directory has changed since; nullptr when it cannot be read.
std::shared_ptr<const DirIndex> IndexOf(const std::string& dir);

// Among the entries equal to name without regard to case: name itself, else its lower
// case form (the usual pair: DOS names kept in lower case on the host), else the first
// byte by byte; empty when there is none.
std::string SpellingIn(const DirIndex& index, const std::string& name);

// DOS reads "NAME." as NAME with an empty extension: the name without the trailing dots
// to look for when no entry carries them; empty when it has none to drop.
std::string WithoutTrailingDots(const std::string& name);

// Only ASCII letters have a case; other bytes (code page 437 or UTF-8) are compared as
// they are.
char AsciiLower(char c);
std::string LowerText(const std::string& text);
