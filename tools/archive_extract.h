#pragma once
#include <string>
#include <vector>

// The extract-only adapters over the Linux archivers. Every one takes a DOS command
// line of the form "COMMAND ARCHIVE [NAME...] [DIR\]", extracts into a private
// temporary directory with the archive's directories dropped, and moves only the files
// whose names match (without regard to case) into the target directory.

struct ArchiverTool {
  const char* Tool;              // the DOS name the door runs
  const char* Command;           // the extract command, first on the line ("-e", "e")
  bool CommandOptional;          // pkunzip extracts without one
  const char* DefaultExtension;  // tried when the archive named has none
  const char* RealProgram;       // the Linux program, found on the host's PATH
  // The real program's command line that extracts every file (or those matching the
  // patterns, where it can match without regard to case) into directory, either flat
  // or with the stored directories below it.
  std::vector<std::string> (*ExtractLine)(const std::string& program,
                                          const std::string& archive,
                                          const std::vector<std::string>& patterns,
                                          const std::string& directory);
  std::vector<int> WarningExits;  // exit codes that still let the files come out
};

// The adapter's whole run; returns its exit code.
int RunArchiverTool(const ArchiverTool& tool, int argc, char** argv);

// DOS wildcard match of a file name without regard to case; "*.*" matches every name.
bool DosNameMatches(const std::string& pattern, const std::string& name);
