#pragma once
#include <cstdint>

#include "catalogue/records.h"

// Marking from the file list: the caller's step at the page prompt's M.

// Asks which of the shown entries on the page to mark and marks it, then shows the page
// again.
void MarkFromList(uint8_t shown);

// Asks for the entry's download password. False when the caller gives up (empty answer)
// or gets it wrong; a wrong answer has been told and waited for.
bool PasswordAccepted(const FileEntry& entry);
