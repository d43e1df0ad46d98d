/*
 * Reads typed fields one after another from a text file and turns words into numbers. The readers
 * share the file position and the stored error in FieldFile: once an error is set, they leave
 * their targets untouched, and the close reports it. Number fields pass through ParseWholeNumber,
 * which checks the syntax and clamps to 32 bits, and ClampTo16 narrows the result for 16-bit
 * fields.
 */
#include "door/text_fields.h"

#include <limits>

namespace {

constexpr size_t MaxNumberWord = 32;
// The run-time error a DOS program meets when a number read from a text is malformed.
constexpr int InvalidNumericFormat = 106;

bool IsGap(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The cast makes bytes from 80h up count as word characters even where char is signed.
bool IsWordChar(char c) { return static_cast<uint8_t>(c) > ' '; }

// The character the next read would take; false at the end of the text.
bool Peek(FieldFile& file, char& c) {
  if (TextEof(file.Text)) return false;
  c = file.Text.Buffer[file.Text.Pos];
  return true;
}

void Take(FieldFile& file) {
  char c;
  if (int err = TextReadChar(file.Text, c)) file.Error = err;
}

void SkipRestOfLine(FieldFile& file) {
  std::string rest;
  if (int err = TextReadLine(file.Text, rest)) file.Error = err;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 lies above both bases, so the single test against the base in ParseWholeNumber rejects
  // non-letters as well as "A" in a decimal number.
  return 99;
}

}  // namespace

int OpenFieldFile(const std::string& path, FieldFile& file) {
  file = FieldFile{};
  return TextOpenRead(path, file.Text, true);
}

int CloseFieldFile(FieldFile& file) {
  int closeErr = TextClose(file.Text);
  return file.Error != 0 ? file.Error : closeErr;
}

void ReadTextField(FieldFile& file, std::string& text) {
  if (file.Error != 0) return;
  std::string line;
  if (int err = TextReadLine(file.Text, line)) {
    file.Error = err;
    return;
  }
  text = line;
}

void SkipLines(FieldFile& file, int count) {
  for (int i = 0; i < count && file.Error == 0; ++i) SkipRestOfLine(file);
}

// Line ends count as gaps, so blank lines before the number are passed over and it may come from a
// later line. "12 minutes" gives 12, while "12min" sets the error and keeps the old value.
void ReadNumberField(FieldFile& file, int32_t& value) {
  if (file.Error != 0) return;
  char c;
  while (Peek(file, c) && IsGap(c) && file.Error == 0) Take(file);
  if (file.Error != 0) return;
  if (!Peek(file, c)) {
    value = 0;
    return;
  }
  std::string word;
  while (word.size() < MaxNumberWord && Peek(file, c) && IsWordChar(c) && file.Error == 0) {
    word += c;
    Take(file);
  }
  if (file.Error != 0) return;
  int32_t number = 0;
  if (!ParseWholeNumber(word, number)) {
    file.Error = InvalidNumericFormat;
    return;
  }
  // The value is stored only after the rest of the line was read without error.
  SkipRestOfLine(file);
  if (file.Error == 0) value = number;
}

void ReadNumberField(FieldFile& file, int16_t& value) {
  // Starting from the current value means a failed read writes the same number back.
  int32_t wide = value;
  ReadNumberField(file, wide);
  value = ClampTo16(wide);
}

void ReadFlagField(FieldFile& file, const char* keyword, bool& equal) {
  std::string line;
  bool read = file.Error == 0;
  ReadTextField(file, line);
  if (read && file.Error == 0) equal = line == keyword;
}

void ReadPortField(FieldFile& file, int16_t& port) {
  std::string line;
  bool read = file.Error == 0;
  ReadTextField(file, line);
  if (!read || file.Error != 0) return;
  // "COM2:" gives 2, "COM12:" gives 1 and "COM" gives 0.
  port = line.size() >= 4 && line[3] >= '0' && line[3] <= '9' ? line[3] - '0' : 0;
}

// "-$10" gives -16. A sign or "$" with no digit after it is refused, and value is written only on
// success.
bool ParseWholeNumber(std::string_view word, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  int base = 10;
  if (i < word.size() && word[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == word.size()) return false;
  // Beyond this the value is clamped anyway; stopping here keeps the sum in range.
  constexpr int64_t Ceiling = int64_t{1} << 40;
  int64_t magnitude = 0;
  for (; i < word.size(); ++i) {
    int digit = DigitValue(word[i]);
    if (digit >= base) return false;
    // Past the ceiling digits are no longer added but are still checked, so a bad character at the
    // end of a long number is refused too.
    if (magnitude < Ceiling) magnitude = magnitude * base + digit;
  }
  int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max())
    signedValue = std::numeric_limits<int32_t>::max();
  if (signedValue < std::numeric_limits<int32_t>::min())
    signedValue = std::numeric_limits<int32_t>::min();
  value = static_cast<int32_t>(signedValue);
  return true;
}

int16_t ClampTo16(int32_t value) {
  if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(value);
}

// Only spaces are removed; tabs stay.
std::string TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}
