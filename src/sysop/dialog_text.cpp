#include "sysop/dialog_text.h"

#include "platform/clock.h"
#include "term/door_output.h"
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

void WriteKeyWord(const std::string& word) {
  ColorWhite();
  DoorWrite("[");
  ColorLightBlue();
  DoorWrite(word);
  ColorWhite();
  DoorWrite("] ");
}

void WriteYesNo() {
  ColorWhite();
  DoorWrite("[");
  ColorLightBlue();
  DoorWrite("Y");
  ColorWhite();
  DoorWrite("/");
  ColorLightBlue();
  DoorWrite("N");
  ColorWhite();
  DoorWrite("] : ");
}

bool AnswerYes() {
  ColorCyan();
  bool yes = HotKeyPrompt("YN") == 'Y';
  DoorWriteLn(yes ? "Yes" : "No");
  Delay(250);
  return yes;
}

void RefuseFileName() {
  ColorRed();
  DoorWriteLn("Invalid filename: no paths, wildcards or blanks!");
  Delay(1500);
}

std::string AskLine(int maximum) {
  WriteColon();
  ColorCyan();
  std::string input;
  LineInput(input, maximum);
  return input;
}
