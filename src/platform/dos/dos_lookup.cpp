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
  lookup.HostDir = host;
  lookup.Index = std::move(index);
  return NoteDosError(DosOk);
}

int DosBeginNameLookup(const std::string& dosDir, DosDirLookup& lookup) {
  lookup = DosDirLookup{};
  if (int err = ResolveDosPath(dosDir, lookup.HostDir)) return NoteDosError(err, dosDir, ENOENT);
  return NoteDosError(DosOk);
}

namespace {

// What resolving the name and looking at what it resolved to would give, where the look
// that finds the file is also the one that tells its size: a name under its own spelling
// costs one look instead of two; in lower case, or missing, as many as resolving alone.
int ResolvedReadableSize(const std::string& dir, const std::string& name, int32_t& size) {
  struct stat st;
  std::string own = dir + "/" + name;
  if (stat(own.c_str(), &st) == 0) return ReadableSizeOf(own, st, size);
  bool missing = errno == ENOENT;
  std::string lower = LowerText(name);
  if (missing && lower != name) {
    std::string lowerPath = dir + "/" + lower;
    if (stat(lowerPath.c_str(), &st) == 0) {
      struct stat link;
      // Resolution takes the own spelling wherever an entry stands under it, a link to
      // nowhere too.
      if (lstat(own.c_str(), &link) == 0) return HostReadableSize(own, size);
      return ReadableSizeOf(lowerPath, st, size);
    }
    missing = errno == ENOENT;
  }
  if (!missing || !WithoutTrailingDots(name).empty())
    return HostReadableSize(dir + "/" + ResolveDosName(dir, name), size);
  // Neither spelling stands as a file: the listing has any other, and links to nowhere.
  std::shared_ptr<const DirIndex> index = IndexOf(dir);
  std::string spelled = index ? SpellingIn(*index, name) : "";
  return HostReadableSize(dir + "/" + (spelled.empty() ? name : spelled), size);
}

}  // namespace

// The name as ResolveDosPath would spell it: from the listing alone where there is one.
int DosLookupReadableSize(const DosDirLookup& lookup, const std::string& name, int32_t& size) {
  if (!lookup.Index && !lookup.HostDir.empty())
    return ResolvedReadableSize(lookup.HostDir, name, size);
  if (!lookup.Index) return NoteDosError(ErrPathNotFound, name, ENOENT);
  std::string spelled = SpellingIn(*lookup.Index, name);
  if (std::string bare = WithoutTrailingDots(name); spelled.empty() && !bare.empty())
    spelled = SpellingIn(*lookup.Index, bare);
  if (spelled.empty()) return NoteDosError(ErrFileNotFound, lookup.HostDir + "/" + name, ENOENT);
  return HostReadableSize(lookup.HostDir + "/" + spelled, size);
}
