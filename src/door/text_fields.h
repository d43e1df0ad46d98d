#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/text_file.h"

// Fields of the door configuration and the text drop files, read line by line. The
// first failing read is remembered and every later read leaves its field alone, so a
// reader runs its whole table and looks at the outcome once, at the close.
struct FieldFile {
  TextFile Text;
  int Error = 0;  // DOS error of the first failure, 0 while none
};

int OpenFieldFile(const std::string& path, FieldFile& file);
// The first failure of any read, or else of the close.
int CloseFieldFile(FieldFile& file);

// A whole line (at most 255 characters); empty past the end of the file.
void ReadTextField(FieldFile& file, std::string& text);
void SkipLines(FieldFile& file, int count);
// The next blank-delimited word as a whole number, then the rest of its line is
// skipped; 0 past the end of the file. Values beyond the field's range are clamped.
void ReadNumberField(FieldFile& file, int32_t& value);
void ReadNumberField(FieldFile& file, int16_t& value);
// A line compared with its keyword exactly.
void ReadFlagField(FieldFile& file, const char* keyword, bool& equal);
// COM1: and the like: the digit in the fourth character, 0 for anything else.
void ReadPortField(FieldFile& file, int16_t& port);

// A whole number: an optional sign, then decimal digits or "$" and hexadecimal digits,
// nothing else. A value beyond 32 bits is clamped to the 32-bit range.
bool ParseWholeNumber(std::string_view word, int32_t& value);
int16_t ClampTo16(int32_t value);
std::string TrimBlanks(std::string_view text);
