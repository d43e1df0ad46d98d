#pragma once
#include <string>

// DOS paths ("\" or "/", an optional drive letter, "." and "..") resolved against the
// host file system without regard to letter case, one component at a time: an existing
// entry of any case is used, a component that does not exist keeps its spelling.
// Drive C: is the host directory of QUARRYBOX_DRIVE_C; other drive letters do not exist.
// Returns a DOS error (ErrInvalidDrive, ErrPathNotFound when a directory on the way is
// missing); a missing last component is not an error.
[[nodiscard]] int ResolveDosPath(const std::string& dosPath, std::string& hostPath);

// The DOS form of the host's current directory on drive C ("C:\BBS\DOOR"); a host
// directory outside drive C's root comes back as its full host path.
std::string DosCurrentDirectory();
