#pragma once
#include <cstdint>

// The two kinds of chat, chosen by ChatMode.

void SplitScreenChat();
// started: the second of the day at which the chat began.
void LineChat(int32_t started);
