#pragma once
#include <string>

// The pieces the sysop dialogues build their prompts from: green labels, white brackets
// and colons, light blue key words.

void WriteLabel(const std::string& text);
void WriteLabelLn(const std::string& text);
void WriteColon();
// A field's line: its label and colon, the value in light green.
void WriteField(const std::string& label, const std::string& value);
// "[", "Y", "/", "N", "] : ".
void WriteYesNo();
// Cyan, a Y or N key echoed as "Yes" or "No" with the usual pause; true for Y.
bool AnswerYes();
// ": " and a line of at most maximum characters typed in cyan.
std::string AskLine(int maximum);
// The red refusal of a name that is no plain file name, and its pause.
void RefuseFileName();
