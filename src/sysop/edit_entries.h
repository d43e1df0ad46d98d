#pragma once
#include <string>

#include "catalogue/records.h"

// Changing and removing one catalogue entry, named by its file name.

// The entry's twelve field lines, then two empty lines.
void ShowEntry(const FileEntry& entry);
// The twelve field lines alone.
void WriteEntryFields(const FileEntry& entry);
// "Desc1    " to "Desc10   ".
std::string DescLabel(int k);

void EditEntry();
void DeleteEntry();

// The changes from found to edited, written onto the entry as its slot holds it now; the
// deletion of found likewise. False, with nothing written, when the slot no longer holds
// found's entry (another node deleted or renamed it).
bool WriteEdits(const FileEntry& found, const FileEntry& edited);
bool WriteDeletion(const FileEntry& found);

// Reads into found the first entry in use of that name, compared without regard to case;
// false when there is none.
bool FindEntry(const std::string& name, FileEntry& found);
