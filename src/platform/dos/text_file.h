#pragma once
#include <string>
#include <string_view>
#include "platform/dos/dos_file.h"

// Text files the DOS way: lines end at CR LF, LF alone or CR alone; Ctrl-Z ends the
// text where the reader asks for it. Every call returns a DOS error number.
struct TextFile {
  DosFile File;
  std::string Buffer;
  size_t Pos = 0;
  bool AtEnd = false;       // nothing left to read
  bool CtrlZEnds = false;   // a Ctrl-Z (26) counts as the end of the text
  bool Output = false;
};

[[nodiscard]] int TextOpenRead(const std::string& path, TextFile& text, bool ctrlZEnds = false);
[[nodiscard]] int TextCreate(const std::string& path, TextFile& text);  // create or truncate
// ErrFileNotFound when missing.
[[nodiscard]] int TextAppend(const std::string& path, TextFile& text);
// Appends, creating the file when it is missing.
[[nodiscard]] int TextAppendOrCreate(const std::string& path, TextFile& text);

bool TextEof(TextFile& text);
// One character; ErrDiskReadError past the end.
[[nodiscard]] int TextReadChar(TextFile& text, char& c);
// One line without its ending, at most 255 characters kept; at the end an empty line.
[[nodiscard]] int TextReadLine(TextFile& text, std::string& line);
[[nodiscard]] int TextWrite(TextFile& text, std::string_view data);
[[nodiscard]] int TextWriteLine(TextFile& text, std::string_view line);  // followed by CR LF
[[nodiscard]] int TextClose(TextFile& text);
