#pragma once
#include <sys/stat.h>

#include <string>

// The name under which one DOS path component exists in the host directory dir (""
// for the current one): its own spelling, another letter case of it, or, when there is
// none, the name itself (a trailing dot that no entry carries dropped).
std::string ResolveDosName(const std::string& dir, const std::string& name);
// The same, with found set to the entry's own status where a look at its spelling found
// it (not following a link), and its mode 0 where only the listing or nothing did.
std::string ResolveDosName(const std::string& dir, const std::string& name, struct stat& found);
