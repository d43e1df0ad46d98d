/*
 * Forwards the terminal layer's questions to one shared table of function pointers, which starts
 * with local defaults.
 */
#include "term/term_hooks.h"

#include "platform/console/console.h"

namespace {

bool Always() { return true; }
bool Never() { return false; }
void Nothing() {}
char LocalKey() { return static_cast<char>(ReadKey()); }

TermHooks Hooks = {Always, Never, Nothing, LocalKey};

}  // namespace

// Replaces the whole table; the calls below test no pointer, so all four must be set.
void SetTermHooks(const TermHooks& hooks) { Hooks = hooks; }

bool AnsiOn() { return Hooks.AnsiOn(); }
bool RemoteCall() { return Hooks.RemoteCall(); }
void RefreshStatusLine() { Hooks.RefreshStatusLine(); }
char NextKey() { return Hooks.NextKey(); }
