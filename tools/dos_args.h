#pragma once
#include <functional>
#include <string>
#include <vector>

// DOS command lines for the outside programs: DOS names (drive C:, "\" or "/", any
// letter case, "*.*") turned into host paths the way the door resolves its own.

bool HasDosWildcards(const std::string& text);
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix);

// The host path a DOS path names; false when its drive or a directory on the way does
// not exist (a missing last component is not an error).
bool DosToHostPath(const std::string& dosPath, std::string& hostPath);

// The host paths of the files (not directories) a DOS name or wildcard pattern
// matches, in name order; empty when nothing matches.
std::vector<std::string> ExpandDosFiles(const std::string& dosPattern);

// The host program of that name in the absolute directories of the host's PATH (never
// the running program itself), or the name itself when it holds a "/"; empty when there
// is no such executable file.
std::string FindHostProgram(const std::string& name);

// Says on standard error what the tool runs: "tool: runs prog arg ...".
void AnnounceRun(const std::string& tool, const std::vector<std::string>& argv);

// Replaces the process with argv[0] (a host path) and its arguments, never through a
// shell. On failure a message on standard error and exit code 127 (missing) or 126.
[[noreturn]] void RunOrFail(const std::string& tool, const std::vector<std::string>& argv);

// A message on standard error and exit code 127: the real program is not there.
[[noreturn]] void FailMissing(const std::string& tool, const std::string& what);

// Runs argv[0] (a host path) with its arguments as a child, never through a shell,
// prepare run in the child just before the exec. A hang-up or stop signal meanwhile is
// passed on to the child and the tool waits for its end, so that it can still report.
// Returns the child's exit code, 128 + the signal for a signal's end, 127 when it could
// not be started.
int RunChild(const std::vector<std::string>& argv, const std::function<void()>& prepare = {});
// Whether such a signal came during the last RunChild.
bool ChildInterrupted();

// The tool's one line on standard error about a program that failed: "tool: what
// ended with exit code N" (or "by signal N").
void ReportChildFailure(const std::string& tool, const std::string& what, int code);
