#pragma once
#include <cstdint>

// The two kinds of chat, chosen by ChatMode.

void SplitScreenChat();
// started: the second (MonotonicSeconds) at which the chat began.
void LineChat(int64_t started);
