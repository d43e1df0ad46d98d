#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/records.h"

// The catalogue shown page by page: the caller's list with marking between pages, the
// sysop's without.

// The page on screen, which lives as long as the program.
struct ListPageState {
  // Record numbers of the first visible entry of the page and of the last record it covers.
  int32_t PageStart = 1;
  int32_t PageEnd = 0;
  // Visible entries on the page, from 1: the number the caller types to mark one.
  uint8_t PageCounter = 0;
  // The entries numbered on the page, as they were shown: another node may change the
  // catalogue before the caller picks one.
  std::vector<FileEntry> PageEntries;
};
extern ListPageState ListPage;

// No page shown yet.
void ResetListPage();

// In use and not above the caller's security level.
bool VisibleEntry(const FileEntry& entry);

// What the page prompt's M does with the entries the page shows (the caller's marking).
using MarkStep = void (*)(uint8_t shown);

// With a marking step the page prompt also offers M; without one it is a plain listing.
void ShowFileList(MarkStep markFromList);
void ShowPage(int32_t first, int32_t last);
void ListHeader();
// Writes the entry with the page number given and its file's size (-1: offline).
void WriteEntryLines(const FileEntry& entry, int number, int32_t onlineSize);
