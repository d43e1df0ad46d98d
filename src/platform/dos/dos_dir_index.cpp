#include "platform/dos/dos_dir_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string_view>

namespace {

// A listing is kept while the directory's change and modification times stay as they
// were when it was read. A change within the same tick of the file system's clock as
// the read would leave them as they were, so a listing read that soon after a change is
// used once only: a few milliseconds on file systems that keep nanoseconds, two seconds
// on those that keep whole seconds.
constexpr int64_t FineSettleNs = 20'000'000;
constexpr int64_t CoarseSettleNs = 2'000'000'000;

// A few directories at once: "files", "data" and the door's own are looked in by turns.
constexpr size_t KeptListings = 4;

int64_t Nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

struct KeptListing {
  std::string Dir;
  dev_t Device = 0;
  ino_t Inode = 0;
  int64_t Changed = 0, Modified = 0;
  bool Settled = false;
  std::shared_ptr<const DirIndex> Index;
};

struct DirIndexState {
  std::vector<KeptListing> Kept;  // the most recently used last
};
DirIndexState Listings;

bool Unchanged(const KeptListing& kept, const struct stat& st) {
  return kept.Settled && kept.Device == st.st_dev && kept.Inode == st.st_ino &&
         kept.Changed == Nanoseconds(st.st_ctim) && kept.Modified == Nanoseconds(st.st_mtim);
}

bool Settled(const struct stat& st) {
  bool wholeSeconds = st.st_ctim.tv_nsec == 0 && st.st_mtim.tv_nsec == 0;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t settle = wholeSeconds ? CoarseSettleNs : FineSettleNs;
  return Nanoseconds(now) - Nanoseconds(st.st_ctim) >= settle;
}

int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::shared_ptr<const DirIndex> ReadListing(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return nullptr;
  auto index = std::make_shared<DirIndex>();
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") index->Names.emplace_back(name);
  }
  closedir(d);
  std::sort(index->Names.begin(), index->Names.end(),
            [](const std::string& a, const std::string& b) {
              int folded = CompareFolded(a, b);
              return folded != 0 ? folded < 0 : a < b;
            });
  return index;
}

}  // namespace

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string LowerText(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

std::string WithoutTrailingDots(const std::string& name) {
  size_t end = name.find_last_not_of('.');
  if (end == std::string::npos || end + 1 == name.size()) return "";
  return name.substr(0, end + 1);
}

std::shared_ptr<const DirIndex> IndexOf(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return nullptr;
  std::vector<KeptListing>& kept = Listings.Kept;
  auto found = std::find_if(kept.begin(), kept.end(),
                            [&](const KeptListing& k) { return k.Dir == dir; });
  if (found != kept.end()) {
    KeptListing listing = std::move(*found);
    kept.erase(found);
    if (Unchanged(listing, st)) {
      kept.push_back(std::move(listing));
      return kept.back().Index;
    }
  }
  std::shared_ptr<const DirIndex> index = ReadListing(dir);
  if (!index) return nullptr;
  if (kept.size() == KeptListings) kept.erase(kept.begin());
  kept.push_back({dir, st.st_dev, st.st_ino, Nanoseconds(st.st_ctim), Nanoseconds(st.st_mtim),
                  Settled(st), index});
  return index;
}

std::string SpellingIn(const DirIndex& index, const std::string& name) {
  auto [first, last] = std::equal_range(
      index.Names.begin(), index.Names.end(), name,
      [](const std::string& a, const std::string& b) { return CompareFolded(a, b) < 0; });
  if (first == last) return "";
  const std::string lower = LowerText(name);
  for (auto at = first; at != last; ++at)
    if (*at == name) return name;
  for (auto at = first; at != last; ++at)
    if (*at == lower) return lower;
  return *first;
}
