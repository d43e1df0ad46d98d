#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Directory search with DOS wildcard semantics: "*.*" matches every name with or
// without a dot, "?" one character, letter case ignored. Hidden, system and directory
// entries are found only when the attribute filter admits them; ordinary files always.
struct DosFoundEntry {
  std::string Name;
  uint8_t Attributes;
  int32_t Size;
};

struct DosSearch {
  std::vector<DosFoundEntry> Entries;
  size_t Next = 0;
  DosFoundEntry Found{};  // the entry of the last successful call
};

// Both return 0 with Found set, ErrNoMoreFiles at the end, or another DOS error
// (ErrPathNotFound when the directory is missing).
[[nodiscard]] int DosFindFirst(const std::string& pattern, uint8_t attributes, DosSearch& search);
[[nodiscard]] int DosFindNext(DosSearch& search);

// The DOS match of one name against a pattern of the same rules.
bool DosWildcardMatch(const std::string& pattern, const std::string& name);
