// quarrybox-files: the sysop's command line for a door's catalogue, for scripts and cron.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "files_tool/commands.h"
#include "files_tool/door_directory.h"
#include "files_tool/tool_support.h"

namespace {


// Shared by add and import. CLI11 keeps a reference to entry and writes it during the parse, so
// entry must outlive that.
void AddEntryOptions(CLI::App& command, NewEntryOptions& entry) {
  command.add_option("--level", entry.Level, "lowest security level that sees the files (0)")
      ->check(CLI::Range(0, 32767));
  command.add_option("--password", entry.Password, "download password (none)");
}

}  // namespace

// Declares the options bound to locals, parses once, then hands the filled option structs to one
// command. Nothing may read the structs before the parse has written them.
int main(int argc, char** argv) {
  CLI::App app{"The sysop's command line for the catalogue of a QuarryBOX door.",
               "quarrybox-files"};
  // Exactly one subcommand has to be given, which is why the last return can go to LogCommand
  // without a test.
  app.require_subcommand(1);
  app.set_version_flag("--version", "quarrybox-files " QUARRYBOX_VERSION);
  std::string directory;
  app.add_option("-C", directory, "work in the door's directory DIR")->option_text("DIR");

  ListOptions list;
  CLI::App* listing = app.add_subcommand("list", "list the catalogue's entries");
  CLI::Option* json = listing->add_flag("--json", list.Json, "as JSON");
  // Both formats at once end in a parse error, so the order of the tests in ListCommand decides
  // nothing.
  listing->add_flag("--csv", list.Csv, "as CSV")->excludes(json);
  listing->add_flag("--offline", list.OfflineOnly, "only the entries whose file is missing");

  AddOptions add;
  CLI::App* adding = app.add_subcommand("add", "add entries for files in files/");
  adding->add_option("FILE", add.Files, "a name in files/, or a path")->required();
  AddEntryOptions(*adding, add.Entry);
  adding->add_flag("--copy", add.Copy, "copy a file from elsewhere into files/");

  ImportOptions import;
  CLI::App* importing =
      app.add_subcommand("import", "add every file in files/ that has no entry yet");
  AddEntryOptions(*importing, import.Entry);

  EditOptions edit;
  // A plain local, copied to edit.Level only when the option was given: --level 0 must stay
  // distinct from no --level at all.
  int level = 0;
  std::string password;
  CLI::App* editing = app.add_subcommand("edit", "change an entry");
  editing->add_option("NAME", edit.Name, "the entry's file name")->required();
  // 32767 is the largest level that the cast to int16_t in Edited keeps; a larger one is refused
  // by the parser.
  CLI::Option* levelOption = editing->add_option("--level", level, "lowest security level")
                                 ->check(CLI::Range(0, 32767));
  CLI::Option* passwordOption = editing->add_option("--password", password, "download password");
  // The two contradict each other: Edited would clear the password and then store the new one.
  editing->add_flag("--no-password", edit.NoPassword, "remove the password")
      ->excludes(passwordOption);
  // TakeAll keeps each occurrence in order: --desc A --desc B leaves the two lines A and B in
  // edit.Desc.
  editing->add_option("--desc", edit.Desc, "a description line; all lines given replace it")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

  RemoveOptions remove;
  CLI::App* removing = app.add_subcommand("remove", "remove an entry");
  removing->add_option("NAME", remove.Name, "the entry's file name")->required();
  removing->add_flag("--delete-file", remove.DeleteFile, "delete its file from files/ too");

  CheckOptions check;
  CLI::App* checking = app.add_subcommand("check", "look for faults in the data files");
  checking->add_flag("--fix", check.Fix, "mend the faults that can be mended safely");

  LogOptions log;
  int tail = 0;
  CLI::App* logging = app.add_subcommand("log", "show activity.log");
  CLI::Option* tailOption =
      logging->add_option("--tail", tail, "only the last N lines")->check(CLI::NonNegativeNumber);
  logging->add_flag("--follow", log.Follow, "then the lines written after, until stopped");

  try {
    app.parse(argc, argv);
    // An edit that asks for no change is refused. The options are asked for their count because a
    // level of 0 is also the local's default. Thrown inside the try, the error leaves the same way
    // as the parser's own.
    if (editing->parsed() && !levelOption->count() && !passwordOption->count() &&
        !edit.NoPassword && edit.Desc.empty())
      throw CLI::ValidationError("edit", "give at least one of --level, --password, "
                                         "--no-password, --desc");
  } catch (const CLI::ParseError& e) {
    // Requests for help or the version arrive here too; app.exit prints them and returns 0, which
    // becomes ExitDone. The library's various nonzero codes all become ExitUsage, so scripts meet
    // only the tool's own codes.
    return app.exit(e) == 0 ? ExitDone : ExitUsage;
  }
  if (levelOption->count()) edit.Level = level;
  if (passwordOption->count()) edit.Password = password;
  // Tail stays unset without the option: a Tail of 0 shows none of the lines already written, an
  // unset one shows them all.
  if (tailOption->count()) log.Tail = tail;
  import.Progress = isatty(STDERR_FILENO);

  ConnectTool();
  if (!EnterDirectory(directory, std::cerr)) return ExitFileError;
  // Only log works without "files", as it needs no more than activity.log in the current
  // directory.
  if (!logging->parsed() && !InDoorDirectory(std::cerr)) return ExitFileError;
  if (listing->parsed()) return ListCommand(list, std::cout);
  if (adding->parsed()) return AddCommand(add, std::cout, std::cerr);
  if (importing->parsed()) return ImportCommand(import, std::cout, std::cerr);
  if (editing->parsed()) return EditCommand(edit, std::cout, std::cerr);
  if (removing->parsed()) return RemoveCommand(remove, std::cout, std::cerr);
  if (checking->parsed()) return CheckCommand(check, std::cout);
  return LogCommand(log, std::cout, std::cerr);
}
