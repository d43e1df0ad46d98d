#pragma once
#include <string>

#include "catalogue/records.h"

// The files the catalogue describes: each entry names one file in "files".

// One plain file name: not empty, not of dots only, and without a drive or directory
// separator, wildcard, quote, redirection, pipe, blank or control character. Anything
// else would name a file outside "files", several files, or break a command line.
bool PlainFileName(const std::string& name);

// Not a plain name, or "files\" + name is no file the door can read (missing, a
// directory, a link to nowhere, not readable).
bool FileOffline(const std::string& fileName);
bool EntryOffline(const FileEntry& entry);
