#pragma once
#include <string>

// Changing and removing one catalogue entry, named by its file name.

// CurrentEntry's twelve field lines, then two empty lines.
void ShowEntry();
// The twelve field lines alone.
void WriteEntryFields();
// "Desc1    " to "Desc10   ".
std::string DescLabel(int k);

void EditEntry();
void DeleteEntry();

// Makes CurrentEntry the first entry in use of that name, compared without regard to
// case; false when there is none.
bool FindEntry(const std::string& name);
