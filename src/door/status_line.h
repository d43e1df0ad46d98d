#pragma once

// The sysop's two status rows (24 and 25 of the local screen) and the sysop's keys.

extern bool HelpLineShown;

// Reads one waiting local key: an ordinary key comes back unchanged; an extended key
// (F6, F7, F9, F10, Home, Alt+D) is acted on and 0 comes back.
char LocalKey();
// Where the door reads no keys for as long as a caller likes (a caller holding XOFF),
// the sysop's F9 still ends it; other keys wait for the next key wait.
void WatchQuitKey();

void DrawStatusLine(bool clear);
void RedrawStatusLine();
void HideCursor();
void ShowCursor();
