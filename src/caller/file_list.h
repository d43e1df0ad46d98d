#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/records.h"

// The catalogue shown page by page, with marking between pages.

// Record numbers of the first visible entry of the page on screen and of the last
// record the page covers.
extern int32_t PageStart;
extern int32_t PageEnd;
// Visible entries on the current page, from 1: the number the caller types to mark one.
extern uint8_t PageCounter;
// The entries numbered on the current page, as they were shown: another node may change
// the catalogue before the caller picks one.
extern std::vector<FileEntry> PageEntries;

// In use and not above the caller's security level.
bool VisibleEntry(const FileEntry& entry);

void ShowFileList(bool allowMark);
void ShowPage(int32_t first, int32_t last);
void ListHeader();
// Writes CurrentEntry with the page number given.
void WriteEntryLines(int number);
void MarkFromList(uint8_t shown);

// Asks for the entry's download password. False when the caller gives up (empty answer)
// or gets it wrong; a wrong answer has been told and waited for.
bool PasswordAccepted(const FileEntry& entry);
