#pragma once
#include <cstdint>
#include <string>

// The character set of the caller's terminal. Inside the door text stays code page 437;
// a terminal that decodes UTF-8 gets every glyph as its UTF-8 bytes, and what it types is
// decoded back before any prompt sees it. Outside programs on the line (the transfers)
// see the line's raw bytes.

struct CallerCharsetState {
  bool Utf8 = false;
  bool Probed = false;         // the call started by asking the terminal
  bool ProbeAnswered = false;  // and the terminal answered the cursor-position request
  // The answer may still come after the wait gave up on it: it is taken out of the keys.
  bool LateAnswer = false;
  // Bytes taken from the line that are still to become keys: typed ahead of the probe's
  // answer, or a sequence that turned out not to be the answer.
  std::string Held;
  char32_t Partial = 0;    // a UTF-8 character being decoded
  int ContinuationsLeft = 0;
  uint32_t KeysTaken = 0;  // keys given out so far: tells a caller's key from the sysop's
};

extern CallerCharsetState CallerCharset;

void ResetCallerCharset();

// At the start of a call: QUARRYBOX_CALLER_CHARSET, or with "auto" the answer of a caller
// with ANSI to a probe (before the first screen); without an answer within 2 s, code page
// 437. Stops the call with a report on a setting it does not know.
void ChooseCallerCharset();

// Whether the caller's terminal answers a cursor-position request: what the probe found,
// or else DetectAnsi's asking.
bool TerminalAnswers();

// The caller's half of the door output.
void SendToCaller(const std::string& text);

// The caller's next key as a code page 437 byte, or -1 when none has come whole.
int16_t NextCallerKey();
bool CallerKeyWaiting();
