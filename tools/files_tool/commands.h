#pragma once
// The commands of quarrybox-files, each run in the door's directory with the program
// set up as a tool (door_directory.h). Each returns its ToolExit; what it did goes to
// out, what it refused to err. Texts given are UTF-8.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct ListOptions {
  bool Json = false;
  bool Csv = false;
  bool OfflineOnly = false;
};
int ListCommand(const ListOptions& options, std::ostream& out);

// What add and import give every new entry.
struct NewEntryOptions {
  int Level = 0;
  std::string Password{};  // empty: none
};

struct AddOptions {
  std::vector<std::string> Files{};  // host paths
  NewEntryOptions Entry{};
  bool Copy = false;
};
int AddCommand(const AddOptions& options, std::ostream& out, std::ostream& err);

struct ImportOptions {
  NewEntryOptions Entry{};
  bool Progress = false;  // a bar on err, which is a terminal
};
int ImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err);

struct EditOptions {
  std::string Name{};
  std::optional<int> Level{};
  std::optional<std::string> Password{};  // never empty; NoPassword removes it
  bool NoPassword = false;
  std::vector<std::string> Desc{};  // when given, the whole description
};
int EditCommand(const EditOptions& options, std::ostream& out, std::ostream& err);

struct RemoveOptions {
  std::string Name{};
  bool DeleteFile = false;
};
int RemoveCommand(const RemoveOptions& options, std::ostream& out, std::ostream& err);

struct CheckOptions {
  bool Fix = false;
};
int CheckCommand(const CheckOptions& options, std::ostream& out);

struct LogOptions {
  std::optional<int> Tail{};  // the last lines only
  bool Follow = false;      // then the lines written after, until stopped
};
int LogCommand(const LogOptions& options, std::ostream& out, std::ostream& err);
