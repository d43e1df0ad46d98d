#pragma once
// Terminfo's library, loaded when the terminfo backend first starts rather than by the
// program's loader at every start: a door without a console, or on a terminal that
// terminfo does not describe, never calls it, and loading it held up every start before
// the caller saw anything. It stays the system's shared library, which the system's
// updates reach.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

struct TerminfoCalls {
  decltype(&::setupterm) Setupterm;
  decltype(&::del_curterm) DelCurterm;
  decltype(&::tigetstr) Tigetstr;
  decltype(&::tigetnum) Tigetnum;
  decltype(&::tigetflag) Tigetflag;
  decltype(&::tiparm) Tiparm;
  decltype(&::tputs) Tputs;
  TERMINAL** CurTerm;  // the description setupterm read
};

// The library's calls, loaded at the first ask; nullptr when it cannot be loaded.
const TerminfoCalls* TerminfoLibrary();
