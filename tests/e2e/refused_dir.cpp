// A directory the door may not enter, for a door started with this library preloaded: a
// change into a directory named QUARRYBOX_TEST_REFUSED_DIR fails with EACCES, as it does
// where the directory lacks search permission (which root, running the tests, ignores).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

using ChdirFunction = int (*)(const char*);

bool Refused(std::string_view path) {
  const char* refused = std::getenv("QUARRYBOX_TEST_REFUSED_DIR");
  if (refused == nullptr) return false;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == refused;
}

}  // namespace

extern "C" int chdir(const char* path) {
  static const auto realChdir = reinterpret_cast<ChdirFunction>(dlsym(RTLD_NEXT, "chdir"));
  if (Refused(path)) {
    errno = EACCES;
    return -1;
  }
  return realChdir(path);
}
