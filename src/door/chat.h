#pragma once

// The sysop's chat with the caller (F10): a split screen for an ANSI terminal, a plain
// line chat otherwise. It runs inside the key wait that noticed F10 and puts the
// caller's screen back when the sysop ends it with ESC.

struct SysopChatState {
  bool InChat = false;  // from the start of ChatMode until it ends
};
extern SysopChatState SysopChat;

// No chat running.
void ResetSysopChat();

void ChatMode();
