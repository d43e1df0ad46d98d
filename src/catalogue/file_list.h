#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/records.h"

// The catalogue shown page by page: the caller's list with marking between pages, the
// sysop's without.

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

// What the page prompt's M does with the entries the page shows (the caller's marking).
using MarkStep = void (*)(uint8_t shown);

// With a marking step the page prompt also offers M; without one it is a plain listing.
void ShowFileList(MarkStep markFromList);
void ShowPage(int32_t first, int32_t last);
void ListHeader();
// Writes CurrentEntry with the page number given.
void WriteEntryLines(int number);
