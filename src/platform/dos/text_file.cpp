#include "platform/dos/text_file.h"

#include <fcntl.h>

#include "platform/dos/dos_error.h"

namespace {

constexpr uint32_t ChunkSize = 4096;
constexpr size_t MaxLine = 255;
constexpr char CtrlZ = 26;
// DOS editors pad the last record with Ctrl-Z; an append starts at the first one there.
constexpr int32_t AppendTail = 128;

// Makes the next character available unless the physical end has been reached.
int Fill(TextFile& text) {
  if (text.AtEnd || text.Pos < text.Buffer.size()) return DosOk;
  text.Buffer.resize(ChunkSize);
  uint32_t done = 0;
  int err = DosRead(text.File, text.Buffer.data(), ChunkSize, done);
  text.Buffer.resize(done);
  text.Pos = 0;
  if (err != DosOk || done == 0) text.AtEnd = true;
  return err;
}

// True when the text is over: the physical end, or a Ctrl-Z where that ends it.
bool NothingLeft(TextFile& text, int& err) {
  err = Fill(text);
  if (!text.AtEnd && text.CtrlZEnds && text.Buffer[text.Pos] == CtrlZ) text.AtEnd = true;
  return text.AtEnd;
}

int InputState(const TextFile& text) {
  if (text.File.Fd < 0) return NoteDosError(ErrFileNotOpen);
  return text.Output ? NoteDosError(ErrFileNotOpenForInput, text.File.HostPath) : DosOk;
}

int OutputState(const TextFile& text) {
  if (text.File.Fd < 0) return NoteDosError(ErrFileNotOpen);
  return text.Output ? DosOk : NoteDosError(ErrFileNotOpenForOutput, text.File.HostPath);
}

int Flush(TextFile& text) {
  if (text.Buffer.empty()) return DosOk;
  uint32_t done = 0;
  int err = DosWrite(text.File, text.Buffer.data(), uint32_t(text.Buffer.size()), done);
  text.Buffer.clear();
  return err;
}

int SeekPastText(TextFile& text) {
  int32_t size = 0;
  if (int err = DosSeekEnd(text.File, size)) return err;
  int32_t start = size > AppendTail ? size - AppendTail : 0;
  std::string tail(size_t(size - start), '\0');
  uint32_t done = 0;
  if (int err = DosSeek(text.File, start)) return err;
  if (int err = DosRead(text.File, tail.data(), uint32_t(tail.size()), done)) return err;
  size_t ctrlZ = tail.find(CtrlZ);
  if (ctrlZ == std::string::npos || ctrlZ >= done) return DosSeek(text.File, size);
  if (int err = DosSeek(text.File, start + int32_t(ctrlZ))) return err;
  return DosTruncate(text.File);
}

// Several nodes append to one log: each write goes behind what the others have added
// since this one found the end, instead of over it.
void WriteAtTheEnd(TextFile& text) {
  fcntl(text.File.Fd, F_SETFL, fcntl(text.File.Fd, F_GETFL) | O_APPEND);
}

}  // namespace

int TextOpenRead(const std::string& path, TextFile& text, bool ctrlZEnds) {
  text = TextFile{};
  text.CtrlZEnds = ctrlZEnds;
  return DosOpen(path, AccessRead, text.File);
}

int TextCreate(const std::string& path, TextFile& text) {
  text = TextFile{};
  text.Output = true;
  return DosCreate(path, text.File);
}

int TextAppend(const std::string& path, TextFile& text) {
  text = TextFile{};
  text.Output = true;
  if (int err = DosOpen(path, AccessReadWrite, text.File)) return err;
  if (int err = SeekPastText(text)) {
    (void)DosClose(text.File);  // the seek's error is the one to report
    return err;
  }
  WriteAtTheEnd(text);
  return DosOk;
}

int TextAppendOrCreate(const std::string& path, TextFile& text) {
  int err = TextAppend(path, text);
  if (err != ErrFileNotFound) return err;
  // Of several nodes finding it missing at once, one creates it and the others append
  // behind its lines, instead of each truncating what the others wrote.
  text = TextFile{};
  text.Output = true;
  err = DosCreateNew(path, text.File);
  if (err == ErrFileExists) return TextAppend(path, text);
  if (err) return err;
  WriteAtTheEnd(text);
  return DosOk;
}

bool TextEof(TextFile& text) {
  if (InputState(text) != DosOk) return true;
  int err;
  return NothingLeft(text, err);
}

int TextReadChar(TextFile& text, char& c) {
  if (int err = InputState(text)) return err;
  int err;
  if (NothingLeft(text, err)) return err ? err : NoteDosError(ErrDiskReadError, text.File.HostPath);
  c = text.Buffer[text.Pos++];
  return DosOk;
}

int TextReadLine(TextFile& text, std::string& line) {
  line.clear();
  if (int err = InputState(text)) return err;
  int err;
  while (!NothingLeft(text, err)) {
    char c = text.Buffer[text.Pos++];
    if (c == '\n') break;
    if (c == '\r') {
      if (!NothingLeft(text, err) && text.Buffer[text.Pos] == '\n') ++text.Pos;
      break;
    }
    if (line.size() < MaxLine) line += c;
  }
  return err;
}

int TextWrite(TextFile& text, std::string_view data) {
  if (int err = OutputState(text)) return err;
  text.Buffer.append(data);
  return text.Buffer.size() >= ChunkSize ? Flush(text) : DosOk;
}

int TextWriteLine(TextFile& text, std::string_view line) {
  if (int err = TextWrite(text, line)) return err;
  return TextWrite(text, "\r\n");
}

int TextClose(TextFile& text) {
  if (text.File.Fd < 0) return NoteDosError(ErrFileNotOpen);
  int err = text.Output ? Flush(text) : DosOk;
  DosExtendedErrorInfo flushed = DosExtendedError();
  int closeErr = DosClose(text.File);
  text = TextFile{};
  // The failure that counts is the write's, not the close after it.
  if (err) return NoteDosError(err, flushed.Path, flushed.HostErrno);
  return closeErr;
}
