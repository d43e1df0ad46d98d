#pragma once

// What the terminal layer asks of the call it serves, which the door above it keeps.
// The door fills these in at its start; until then the output is the local screen's
// alone, with colour codes, and keys come from the local keyboard.
struct TermHooks {
  bool (*AnsiOn)();              // the caller's terminal takes colour and cursor codes
  bool (*RemoteCall)();          // there is a caller on the line to send to
  void (*RefreshStatusLine)();   // the sysop's status rows, after a clear screen
  char (*NextKey)();             // the key wait every prompt reads from
};

void SetTermHooks(const TermHooks& hooks);

bool AnsiOn();
bool RemoteCall();
void RefreshStatusLine();
char NextKey();
