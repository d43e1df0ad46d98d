#pragma once
#include <string>

// The name under which one DOS path component exists in the host directory dir (""
// for the current one): its own spelling, another letter case of it, or, when there is
// none, the name itself (a trailing dot that no entry carries dropped).
std::string ResolveDosName(const std::string& dir, const std::string& name);
