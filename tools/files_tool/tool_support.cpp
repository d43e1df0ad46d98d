/*
 * Reads the catalogue's slots into memory for the commands and carries text between UTF-8 and code
 * page 437. Text for the catalogue is decoded one code point at a time and mapped to one byte
 * each; password and description lines are then measured in those bytes. A text that does not fit
 * is refused with false, never shortened.
 */
#include "files_tool/tool_support.h"

#include "catalogue/catalogue_files.h"
#include "platform/console/cp437.h"
#include "platform/standard_error.h"
#include "util/text_helpers.h"

namespace {

constexpr size_t NameLimit = 12;

bool ControlByte(uint8_t b) { return b < 0x20 || b == 0x7F; }

// The next code point of utf8 from at, or -1 for a byte sequence that is no UTF-8.
int32_t NextCodePoint(std::string_view utf8, size_t& at) {
  auto lead = static_cast<uint8_t>(utf8[at++]);
  if (lead < 0x80) return lead;
  int length = Utf8Length(lead);
  if (length == 0) return -1;
  int more = length - 1;
  // Keeps the lead byte's own bits: for a length of 2 the mask is 0x1F, so C3 A9 gives 3, and then
  // 3 << 6 | 0x29 = 0xE9.
  int32_t u = lead & (0x7F >> length);
  for (int i = 0; i < more; ++i, ++at) {
    if (at >= utf8.size() || (static_cast<uint8_t>(utf8[at]) & 0xC0) != 0x80) return -1;
    u = u << 6 | (static_cast<uint8_t>(utf8[at]) & 0x3F);
  }
  constexpr int32_t Least[] = {0, 0x80, 0x800, 0x10000};
  // Least is indexed by the number of bytes after the lead. A two-byte form must reach 0x80, so a
  // character spelled longer than needed is refused.
  return u < Least[more] || u > 0x10FFFF ? -1 : u;
}

}  // namespace

// Relies on the values of ToolExit rising with severity; a new code has to keep that order.
int WorseExit(int a, int b) { return a > b ? a : b; }

void Complain(std::ostream& err, const std::string& utf8) {
  err << "quarrybox-files: " << utf8 << '\n';
}

std::vector<FileEntry> CatalogueSlots() {
  std::vector<FileEntry> slots;
  ForEachFileEntry([&slots](const FileEntry& entry) {
    slots.push_back(entry);
    return true;
  });
  return slots;
}

std::set<std::string> NamesInUse(const std::vector<FileEntry>& slots) {
  std::set<std::string> names;
  for (const FileEntry& entry : slots)
    if (!entry.Deleted) names.insert(UpperText(entry.FileName));
  return names;
}

std::vector<std::string> DescriptionLines(const FileEntry& entry) {
  std::vector<std::string> lines(std::begin(entry.Desc), std::end(entry.Desc));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string HostText(std::string_view cp437) { return Utf8FromCp437(cp437); }

// After false, cp437 holds what was converted before the failing character, so it is of use only
// after true. Empty text converts to empty text.
bool CatalogueText(std::string_view utf8, std::string& cp437) {
  cp437.clear();
  for (size_t at = 0; at < utf8.size();) {
    int32_t u = NextCodePoint(utf8, at);
    int b = u < 0 ? -1 : UnicodeToCp437(static_cast<char32_t>(u));
    // The test for -1 has to come first: cast to uint8_t it would be 0xFF, which passes as a
    // printable byte.
    if (b < 0 || ControlByte(static_cast<uint8_t>(b))) return false;
    cp437 += static_cast<char>(b);
  }
  return true;
}

bool OfferableName(const std::string& name) {
  // The size counts bytes, which is the same as characters for a name that passes, since the loop
  // below refuses bytes from 0x80 up.
  if (name.size() > NameLimit || !PlainFileName(name) || name[0] == '.') return false;
  for (char c : name)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

namespace {

constexpr size_t PasswordLimit = 10;
constexpr size_t DescLimit = 45;
constexpr size_t DescLines = 10;

// The text in code page 437, fitting limit characters; false, said on err, otherwise.
bool FieldText(const std::string& what, const std::string& utf8, size_t limit,
               std::string& stored, std::ostream& err) {
  if (!CatalogueText(utf8, stored)) {
    Complain(err, what + " \"" + utf8 + "\": only characters of code page 437, no control characters");
    return false;
  }
  // Measured after the conversion, so that é counts as one character although it takes two bytes
  // in UTF-8.
  if (stored.size() <= limit) return true;
  Complain(err, what + " \"" + utf8 + "\": longer than " + std::to_string(limit) + " characters");
  return false;
}

}  // namespace

bool StoredPassword(const std::string& utf8, std::string& stored, std::ostream& err) {
  if (!FieldText("password", utf8, PasswordLimit, stored, err)) return false;
  // Upper-cased only now, because UpperText is to work on catalogue bytes and not on UTF-8.
  stored = UpperText(stored);
  return true;
}

bool StoredDescription(const std::vector<std::string>& utf8, std::vector<std::string>& stored,
                       std::ostream& err) {
  if (utf8.size() > DescLines) {
    Complain(err, "a description has at most 10 lines");
    return false;
  }
  // Sized first, so that each line can be converted in its place. When one is refused, the lines
  // after it are still empty, and the caller must drop the whole.
  stored.assign(utf8.size(), "");
  for (size_t k = 0; k < utf8.size(); ++k)
    if (!FieldText("description line", utf8[k], DescLimit, stored[k], err)) return false;
  return true;
}
