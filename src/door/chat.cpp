// Chat mode: remembers the screen it interrupts, picks the kind of chat the caller's
// terminal can take, and repaints the screen afterwards.
#include "door/chat.h"

#include "door/caller_charset.h"
#include "door/caller_info.h"
#include "door/chat_internal.h"
#include "door/screen_save.h"
#include "door/serial/uart.h"
#include "platform/clock.h"

SysopChatState SysopChat;

void ResetSysopChat() { SysopChat = SysopChatState{}; }

void ChatMode() {
  SysopChat.InChat = true;
  int64_t started = MonotonicSeconds();
  // The chat's own copy: the sysop may drop to DOS in the middle of it.
  SavedScreen chatScreen;
  KeepScreen(chatScreen);
  // A terminal that answers the request gets the panes even when the drop file said no
  // colour; colour and positions stay off for it all the same.
  if (CallerInfo.AnsiEnabled || TerminalAnswers())
    SplitScreenChat();
  else
    LineChat(started);
  SysopChat.InChat = false;
  ResendScreen(chatScreen);
}
