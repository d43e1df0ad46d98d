/*
 * Small prompt pieces shared by the sysop dialogues. The label, colon and field writers set their
 * colour before the text and don't put the old one back, so the last colour used stays in force
 * for whatever follows.
 */
#include "sysop/dialog_text.h"

#include "platform/clock.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"

void WriteLabel(const std::string& text) {
  ColorGreen();
  DoorWrite(text);
}

void WriteLabelLn(const std::string& text) {
  ColorGreen();
  DoorWriteLn(text);
}

void WriteColon() {
  ColorWhite();
  DoorWrite(": ");
}

void WriteField(const std::string& label, const std::string& value) {
  WriteFieldLabel(label);
  ColorLightGreen();
  DoorWriteLn(value);
}

void WriteYesNo() { WriteKeyWords(PromptKeys, {{"[", "Y", "/"}, {.Key = "N", .Close = "] : "}}); }

bool AnswerYes() {
  ColorCyan();
  bool yes = HotKeyPrompt("YN") == 'Y';
  DoorWriteLn(yes ? "Yes" : "No");
  Delay(250);
  return yes;
}

void RefuseFileName() { RedPause("Invalid filename: no paths, wildcards or blanks!", 1500); }

std::string AskLine(int maximum) {
  WriteColon();
  ColorCyan();
  // Starts empty, so Enter alone gives an empty string, which callers read as quit, keep or none.
  std::string input;
  LineInput(input, maximum);
  return input;
}
