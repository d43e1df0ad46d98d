/*
 * Opens the first terminfo library that loads and resolves every entry the backend needs from it,
 * so callers get a complete table or nullptr.
 */
#include "platform/console/terminfo_library.h"

#include <dlfcn.h>

namespace {

// The library of the ABI the door is built for; some builds of ncurses keep terminfo
// in the curses library itself.
constexpr const char* LibraryNames[] = {"libtinfo.so.6", "libncursesw.so.6"};

template <typename Call>
bool Find(void* library, const char* name, Call& call) {
  // For cur_term this is the variable's address, so CurTerm follows whatever setupterm sets later.
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool Load(TerminfoCalls& calls) {
  void* library = nullptr;
  for (const char* name : LibraryNames)
    if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  if (!library) return false;
  if (Find(library, "setupterm", calls.Setupterm) &&
      Find(library, "del_curterm", calls.DelCurterm) &&
      Find(library, "tigetstr", calls.Tigetstr) && Find(library, "tigetnum", calls.Tigetnum) &&
      Find(library, "tigetflag", calls.Tigetflag) && Find(library, "tiparm", calls.Tiparm) &&
      Find(library, "tputs", calls.Tputs) && Find(library, "cur_term", calls.CurTerm))
    return true;
  // Entries already found now dangle; the false result keeps the table from callers.
  dlclose(library);
  return false;
}

}  // namespace

const TerminfoCalls* TerminfoLibrary() {
  static TerminfoCalls calls{};
  // Runs once, so a failure is remembered too and not retried.
  static const bool loaded = Load(calls);
  return loaded ? &calls : nullptr;
}
