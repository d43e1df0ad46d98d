// The search for a program file: a name with a drive or directory as given, a bare name
// in the directories of PATH only; and the command interpreter named by COMSPEC.
#include "runner/program_search.h"

#include "platform/exec/exec.h"
#include "runner/redirection.h"
#include "runner/runner.h"

namespace {

bool IsBatchExtension(const std::string& extension) {
  if (extension.size() != 4) return false;
  std::string upper;
  for (char c : extension) upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return upper == ".BAT";
}

// The kind of a parsed name: by its extension when it has one, else by trying them.
int KindOf(const ProgramName& p, std::string& found) {
  found = p.FullPath;
  if (!p.HasExtension) return TryExtensions(found);
  if (!p.Exists) return KindNotFound;
  return IsBatchExtension(p.Extension) ? KindBatch : KindProgram;
}

// "C:\BIN", "\BIN": not "BIN" or "C:BIN", which name a place below the current
// directory.
bool RootedEntry(const std::string& entry) {
  size_t at = entry.size() >= 2 && entry[1] == ':' ? 2 : 0;
  return at < entry.size() && (entry[at] == '\\' || entry[at] == '/');
}

int SearchPath(const std::string& file, std::string& found) {
  std::string path = GetEnv("PATH");
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    start = end + 1;
    if (!RootedEntry(entry)) continue;
    char last = entry.back();
    std::string candidate = entry + (last == '\\' || last == '/' ? "" : "\\") + file;
    ProgramName p;
    if (ParseProgramName(candidate, p) != 0) continue;
    if (int kind = KindOf(p, found)) return kind;
  }
  return KindNotFound;
}

std::string WithoutLeadingBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? "" : text.substr(first);
}

constexpr size_t ComspecArgsMax = 128;

}  // namespace

int FindProgram(std::string& name) {
  if (name.empty())
    return Runner.ComspecPath.empty() ? int(NameNoInterpreter) : int(KindInterpreter);
  ProgramName p;
  if (int err = ParseProgramName(name, p)) return err;
  if (p.Wildcard || !p.HasFileName) return NameInvalid;
  // Unlike the DOS command interpreter, never the current directory: the door runs its
  // programs from "files" too, whose files are the catalogue's and no programs.
  std::string found;
  int kind = p.HasDrive || p.HasDirectory ? KindOf(p, found)
                                          : SearchPath(p.Name + p.Extension, found);
  if (kind > 0) name = found;
  return kind;
}

void ResolveComspec() {
  if (!Runner.ComspecPath.empty()) return;
  std::string value = WithoutLeadingBlanks(GetEnv("COMSPEC"));
  Runner.ComspecArgs.clear();
  size_t cut = value.find_first_of(TailDelimiters);
  if (cut != std::string::npos) {
    std::string args = WithoutLeadingBlanks(value.substr(cut, ComspecArgsMax));
    Runner.ComspecArgs = args.empty() ? "" : args + " ";
    value.erase(cut);
  }
  if (!value.empty()) {
    int kind = FindProgram(value);
    if (kind != KindNotFound) {
      Runner.ComspecPath = kind > 0 ? value : "";
      return;
    }
  }
  Runner.ComspecArgs.clear();
  std::string fallback = "COMMAND.COM";
  Runner.ComspecPath = FindProgram(fallback) > 0 ? fallback : "";
}
