#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct DirIndex;

// Many files of one directory looked up in a row, as a listing of a whole catalogue does:
// the directory is resolved, and its listing read or checked against its change time,
// once, when the lookup begins; each name then costs one look at the host. What changes
// in the directory while the lookup lasts may or may not be seen.
struct DosDirLookup {
  std::string HostDir;  // empty when the directory could not be resolved or read
  std::shared_ptr<const DirIndex> Index;
};

// ErrPathNotFound when there is no such directory; its names are then all missing.
[[nodiscard]] int DosBeginLookup(const std::string& dosDir, DosDirLookup& lookup);
// A few names of one directory, each on its own (a page of a listing): only the
// directory is resolved once, and a name's size costs what resolving the name alone
// would (one look for a name under its own spelling), without the directory's listing
// unless the name stands under neither its own spelling nor its lower case form. No Index.
[[nodiscard]] int DosBeginNameLookup(const std::string& dosDir, DosDirLookup& lookup);
// DosReadableSize of the name in the lookup's directory.
[[nodiscard]] int DosLookupReadableSize(const DosDirLookup& lookup, const std::string& name,
                                        int32_t& size);
