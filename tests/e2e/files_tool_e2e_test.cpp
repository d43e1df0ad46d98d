// The built quarrybox-files against door directories: what it adds is what the door lists,
// its bar on a terminal, its exit codes, the log as UTF-8, and an import while two doors
// list and mark on the same catalogue.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/door_fixture.h"
#include "e2e/files_tool_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string ListPrompt = "More : [Y]es [N]o [M]ark : ";

struct FilesTool : DoorTest {
  TempDirectory scratch;

  ToolRun Run(const std::vector<std::string>& args) { return RunTool(dir.Path, args, scratch.Path); }

  // An archive in files/ holding its FILE_ID.DIZ, made by the archiver the door runs.
  void Archive(const std::string& name, std::string program, const std::string& diz) {
    std::string stage = scratch.Path + "/stage";
    fs::remove_all(stage);
    fs::create_directories(stage);
    WriteTestFile(stage + "/FILE_ID.DIZ", diz);
    WriteTestFile(stage + "/content.bin", std::string(500, 'c'));
    std::vector<std::string> args = program == "zip"
                                        ? std::vector<std::string>{"-q", At("files/" + name)}
                                        : std::vector<std::string>{"a", "-y", At("files/" + name)};
    args.insert(args.end(), {"FILE_ID.DIZ", "content.bin"});
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(stage.c_str()) != 0) _exit(126);
      dup2(open("/dev/null", O_RDWR), 1);
      std::vector<char*> argv{program.data()};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program << " " << name;
  }
};

// On a terminal the import draws its bar over itself and ends with its summary; what it
// added, a script's edit and a removal are what the door then lists.
TEST_F(FilesTool, WhatItAddsIsWhatTheDoorLists) {
  fs::create_directories(At("files"));
  Archive("GAMES.ZIP", "zip", "Games galore\r\nThe second line\r\n");
  Archive("TOOLS.ARJ", "arj", "Tools for the sysop\r\n");
  WriteTestFile(At("files/notes.txt"), "plain notes");
  WriteTestFile(At("files/old.txt"), "going");

  Terminal terminal(false);
  ToolProcess import;
  import.Start(dir.Path, {"import", "--level", "5"}, "", "", &terminal);
  ASSERT_EQ(import.Wait(), 0);
  terminal.Drain();
  EXPECT_NE(terminal.Received.find("] 1/4 "), std::string::npos) << terminal.Received;
  EXPECT_TRUE(terminal.Contains(
      "import: 4 added (2 with FILE_ID.DIZ), 0 already catalogued, 0 refused"))
      << terminal.Dump();

  ToolRun again = Run({"import"});
  EXPECT_EQ(again.Exit, 0);
  EXPECT_EQ(again.Err, "") << "no bar without a terminal";
  EXPECT_EQ(again.Out,
            "import: 0 added (0 with FILE_ID.DIZ), 4 already catalogued, 0 refused\n");

  ToolRun edit = Run({"edit", "notes.txt", "--level", "0", "--password", "Pw", "--desc", "Plain"});
  EXPECT_EQ(edit.Exit, 0) << edit.Err;
  ToolRun remove = Run({"remove", "OLD.TXT", "--delete-file"});
  EXPECT_EQ(remove.Out, "removed OLD.TXT\ndeleted files/OLD.TXT\n") << remove.Err;
  EXPECT_FALSE(Exists(At("files/old.txt")));

  ToolRun list = Run({"list", "--json"});
  ASSERT_EQ(list.Exit, 0);
  nlohmann::json entries = nlohmann::json::parse(list.Out);
  ASSERT_EQ(entries.size(), 3u) << list.Out;
  EXPECT_EQ(entries[0]["name"], "GAMES.ZIP");
  EXPECT_EQ(entries[0]["description"],
            nlohmann::json::array({"Games galore", "The second line"}));
  EXPECT_EQ(entries[1]["description"], nlohmann::json::array({"Tools for the sysop"}));
  EXPECT_EQ(entries[2]["name"], "NOTES.TXT");
  EXPECT_EQ(entries[2]["password"], true);
  EXPECT_EQ(list.Out.find("PW"), std::string::npos);
  EXPECT_EQ(Run({"check"}).Out, "check: 0 faults\n");

  WriteTestFile(At("DOOR.SYS"), DoorSys("Ada Lovelace", 5, 60));
  ASSERT_TRUE(StartFromDoorSys("Ada Lovelace", 5, 60));
  ASSERT_TRUE(PassLogo());
  door.Type("l");
  ASSERT_TRUE(door.WaitForText(ListPrompt));
  EXPECT_TRUE(door.Console.Contains("GAMES.ZIP"));
  EXPECT_TRUE(door.Console.Contains("Games galore"));
  EXPECT_TRUE(door.Console.Contains("Tools for the sysop"));
  int notes = door.Console.FindRow("NOTES.TXT");
  ASSERT_NE(notes, 0) << door.Dump();
  EXPECT_NE(door.Console.RowText(notes).find("P Plain"), std::string::npos) << door.Dump();
  EXPECT_FALSE(door.Console.Contains("OLD.TXT"));
  door.Type("n");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
}

TEST_F(FilesTool, ExitCodesTellWhatWentWrong) {
  fs::create_directories(At("files"));
  WriteTestFile(At("files/A.TXT"), "a");
  struct Case {
    std::vector<std::string> Args;
    int Exit;
    std::string Said;
  } cases[] = {
      {{"--help"}, 0, ""},
      {{"frobnicate"}, 2, ""},
      {{"list", "--json", "--csv"}, 2, "excludes"},
      {{"add", "A.TXT", "--level", "40000"}, 2, "--level"},
      {{"edit", "A.TXT"}, 2, "give at least one of"},
      {{"add", "A.TXT", "A.TXT"}, 2, "quarrybox-files: A.TXT: already in the catalogue"},
      {{"remove", "NONE.TXT"}, 2, "quarrybox-files: NONE.TXT: no such entry in the catalogue"},
      {{"add", "MISSING.TXT"}, 3, "quarrybox-files: files/MISSING.TXT: no such file"},
      {{"-C", "/nonexistent", "list"}, 3, "quarrybox-files: /nonexistent: No such file"},
      {{"-C", scratch.Path, "list"}, 3, "quarrybox-files: no files directory here"},
      {{"log"}, 3, "quarrybox-files: activity.log: there is no log to read"},
  };
  for (const Case& c : cases) {
    ToolRun run = Run(c.Args);
    EXPECT_EQ(run.Exit, c.Exit) << c.Args[0] << ": " << run.Err;
    EXPECT_NE(run.Err.find(c.Said), std::string::npos) << c.Args[0] << ": " << run.Err;
  }
  EXPECT_EQ(Run({"list", "--csv"}).Out,
            "name,level,password,offline,size,description\nA.TXT,0,no,no,1,\n");
}

// The log of a call as it is written, in UTF-8 with plain line ends, while the tool
// follows it; its last lines afterwards.
TEST_F(FilesTool, FollowsTheLogAsTheDoorWritesIt) {
  fs::create_directories(At("files"));
  ToolProcess follow;
  follow.Start(dir.Path, {"log", "--follow"}, scratch.Path + "/follow", scratch.Path + "/err");
  ASSERT_TRUE(ToMainMenu("Ada Lovelace"));
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  const std::string rule = Repeat("─", 78);
  auto followed = [&] { return ReadTestFile(scratch.Path + "/follow"); };
  ASSERT_TRUE(door.WaitUntil([&] { return followed().find(rule + "\n\n") != std::string::npos; }))
      << followed();
  std::string text = followed();
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.starts_with(rule + "\n")) << text;
  EXPECT_NE(text.find(" :  Ada Lovelace entered QuarryBOX on node # 1\n" + rule + "\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(follow.Running());
  kill(follow.Pid, SIGTERM);
  EXPECT_EQ(follow.Wait(), -1) << "ended by the signal";
  EXPECT_FALSE(follow.Running());

  EXPECT_EQ(Run({"log", "--tail", "2"}).Out, rule + "\n\n");
}

// Two nodes list and mark while the tool imports forty archives: every archive gets one
// entry with its own description, the callers' marks stay, and both calls go on.
TEST_F(FilesTool, ImportsWhileTwoDoorsListAndMark) {
  fs::create_directories(At("files"));
  fs::create_directories(At("data"));
  CatalogueSlot first, second;
  first.FileName = "FIRST.TXT";
  second.FileName = "SECOND.TXT";
  WriteTestFile(At("data/Stats.Dat"), CatalogueRecord(0, first) + CatalogueRecord(1, second));
  WriteTestFile(At("data/Stats2.Dat"), SettingsRecord(100));
  WriteTestFile(At("files/FIRST.TXT"), "1");
  WriteTestFile(At("files/SECOND.TXT"), "2");
  constexpr int Archives = 40;
  auto name = [](int i) { return "FILE" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ZIP"; };
  for (int i = 1; i <= Archives; ++i) Archive(name(i), "zip", "Description of " + name(i) + "\r\n");

  Door nodes[2];
  const char* callers[] = {"Ann Node One", "Bob Node Two"};
  for (int n = 0; n < 2; ++n) {
    DoorOptions options;
    options.Args = NodeArgs(dir.Path, n + 1, DoorSys(callers[n], 10, 60, true, n + 1));
    ASSERT_TRUE(nodes[n].Start(dir.Path, options));
    ASSERT_TRUE(nodes[n].WaitForText(PauseText));
    nodes[n].Type(" ");
    ASSERT_TRUE(nodes[n].WaitForText(MenuPrompt));
  }
  ToolProcess import;
  import.Start(dir.Path, {"import"}, scratch.Path + "/out", scratch.Path + "/err");
  // Each node marks its own entry, then lists again and again while the import goes on.
  for (int round = 0; round == 0 || (import.Running() && round < 20); ++round) {
    for (int n = 0; n < 2; ++n) {
      Door& node = nodes[n];
      node.Type("l");
      ASSERT_TRUE(node.WaitForText(ListPrompt));
      if (round == 0) {
        node.Type("m");
        ASSERT_TRUE(node.WaitForText("[ENTER] for none : "));
        node.Type(std::to_string(n + 1) + "\r");
        ASSERT_TRUE(node.WaitForText("■[ " + std::to_string(n + 1) + "]"));
        ASSERT_TRUE(node.WaitForText(ListPrompt));
      }
      node.Type("n");
      ASSERT_TRUE(node.WaitForText(MenuPrompt));
    }
  }
  ASSERT_EQ(import.Wait(), 0) << ReadTestFile(scratch.Path + "/err");
  EXPECT_EQ(ReadTestFile(scratch.Path + "/out"),
            "import: 40 added (40 with FILE_ID.DIZ), 2 already catalogued, 0 refused\n");

  std::string catalogue = ReadTestFile(At("data/Stats.Dat"));
  ASSERT_EQ(catalogue.size(), (Archives + 2) * 495u);
  std::map<std::string, int> seen;
  for (size_t r = 0; r < catalogue.size() / 495; ++r) {
    std::string entry = Str(catalogue, r * 495 + 4, 12);
    ++seen[entry];
    if (r >= 2) {
      EXPECT_EQ(Str(catalogue, r * 495 + 17, 45), "Description of " + entry);
    }
    EXPECT_EQ(U8(catalogue, r * 495 + 482), r < 2 ? 1 : 0) << entry << ": its mark";
  }
  for (int i = 1; i <= Archives; ++i) EXPECT_EQ(seen[name(i)], 1) << name(i);

  for (int n = 0; n < 2; ++n) {
    nodes[n].Type("d");
    ASSERT_TRUE(nodes[n].WaitForText("[Q]uit : "));
    EXPECT_EQ(nodes[n].Console.RowText(5, 1, 12), n == 0 ? " FIRST.TXT  " : " SECOND.TXT ");
    nodes[n].Type("q");
    ASSERT_TRUE(nodes[n].WaitForText(MenuPrompt));
    nodes[n].Type("q");
    ASSERT_TRUE(nodes[n].WaitForExit());
    EXPECT_EQ(nodes[n].ExitCode(), 0);
    DumpOnFailure(nodes[n]);
  }
}

}  // namespace
}  // namespace e2e
