#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Turns the bytes a terminal sends for keys into DOS key codes: ordinary keys as their
// code page 437 bytes, extended keys as 0 followed by the PC scan code.

// Decodes whole keys from the front of bytes, appending their codes to keys, and
// returns how many bytes it used. It stops before an escape sequence or UTF-8
// character that more bytes could still complete, unless complete is set (no more
// bytes came in time): then what is there is taken as typed, a lone ESC as 27.
size_t DecodeKeyBytes(std::string_view bytes, bool complete, std::string& keys);

// A sequence the terminal description names for an extended key, tried before the
// built-in ones.
void AddKeySequence(std::string_view sequence, uint8_t scanCode);
void ClearKeySequences();
