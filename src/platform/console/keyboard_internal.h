#pragma once
// Between the console's renderer, which opens the sysop's terminal, and the keyboard.

// Keys are read from fd (the terminal, in raw mode) until KeyboardDetach.
void KeyboardAttach(int fd);
void KeyboardDetach();
