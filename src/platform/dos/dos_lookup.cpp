/*
 * Finds the readable sizes of files in one DOS directory, resolving the directory once for many
 * names. A begin call fills the lookup, and each size query then picks its route by whether an
 * Index is held.
 */
#include "platform/dos/dos_lookup.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/dos_dir_index.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file_internal.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_path_internal.h"

int DosBeginLookup(const std::string& dosDir, DosDirLookup& lookup) {
  lookup = DosDirLookup{};
  std::string host;
  if (int err = ResolveDosPath(dosDir, host)) return NoteDosError(err, dosDir, ENOENT);
  std::shared_ptr<const DirIndex> index = IndexOf(host);
  if (!index) return NoteDosError(ErrPathNotFound, host, ENOENT);
  // Set only once the listing is there, so after a failure HostDir and Index are both empty and
  // every size query answers ErrPathNotFound.
  lookup.HostDir = host;
  lookup.Index = std::move(index);
  return NoteDosError(DosOk);
}

int DosBeginNameLookup(const std::string& dosDir, DosDirLookup& lookup) {
  lookup = DosDirLookup{};
  if (int err = ResolveDosPath(dosDir, lookup.HostDir)) return NoteDosError(err, dosDir, ENOENT);
  return NoteDosError(DosOk);
}

// The name as ResolveDosPath would spell it: from the listing alone where there is one.
int DosLookupReadableSize(const DosDirLookup& lookup, const std::string& name, int32_t& size) {
  // A directory without a listing marks a lookup begun by DosBeginNameLookup.
  if (!lookup.Index && !lookup.HostDir.empty()) {
    struct stat found;
    std::string host = lookup.HostDir + "/" + ResolveDosName(lookup.HostDir, name, found);
    // A file the resolution's own look found needs no second look; a link does.
    return S_ISREG(found.st_mode) ? ReadableSizeOf(host, found, size)
                                  : HostReadableSize(host, size);
  }
  if (!lookup.Index) return NoteDosError(ErrPathNotFound, name, ENOENT);
  // The full spelling goes first, so an entry really named "files." wins over "files"; the dots
  // are dropped only when it is missing.
  std::string spelled = SpellingIn(*lookup.Index, name);
  if (std::string bare = WithoutTrailingDots(name); spelled.empty() && !bare.empty())
    spelled = SpellingIn(*lookup.Index, bare);
  if (spelled.empty()) return NoteDosError(ErrFileNotFound, lookup.HostDir + "/" + name, ENOENT);
  return HostReadableSize(lookup.HostDir + "/" + spelled, size);
}
