#pragma once
// What the commands of quarrybox-files share: exit codes, messages, the catalogue read
// whole, and texts between the host's UTF-8 and the catalogue's code page 437.
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/records.h"

enum ToolExit { ExitDone = 0, ExitFaults = 1, ExitUsage = 2, ExitFileError = 3 };

// The worse of two outcomes: a file error over a refusal over done.
int WorseExit(int a, int b);

// One line on err, after the program's name.
void Complain(std::ostream& err, const std::string& utf8);

// Every slot of the catalogue, free ones too, each with RecordNo its position.
std::vector<FileEntry> CatalogueSlots();

// The names of the entries in use, upper-cased: the door compares them without regard
// to case.
std::set<std::string> NamesInUse(const std::vector<FileEntry>& slots);

// The ten description lines up to the last that is not empty.
std::vector<std::string> DescriptionLines(const FileEntry& entry);

// Catalogue text for the host: code page 437 as UTF-8, control bytes as their glyphs.
std::string HostText(std::string_view cp437);
// Host text for the catalogue: false when it is no UTF-8, or holds a control character or
// one that code page 437 has no byte for.
bool CatalogueText(std::string_view utf8, std::string& cp437);

// A host file name the door can offer from "files" under that name: printable ASCII (a
// caller's screen shows the name's bytes as code page 437), a plain file name (no
// separator, wildcard, quote or blank) of at most 12 characters, no leading dot.
bool OfferableName(const std::string& name);

// A password as stored (upper case, at most 10 characters) and description lines (at
// most 10 of at most 45 characters each); false, with the reason on err, for a text that
// does not fit its field.
bool StoredPassword(const std::string& utf8, std::string& stored, std::ostream& err);
bool StoredDescription(const std::vector<std::string>& utf8, std::vector<std::string>& stored,
                       std::ostream& err);
