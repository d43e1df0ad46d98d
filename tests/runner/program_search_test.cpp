// The program search: names taken apart, the order of the candidates, PATH, and the
// command interpreter from COMSPEC.
#include "runner/program_search.h"

#include "runner_fixture.h"

namespace {

using ProgramSearch = RunnerTest;

TEST_F(ProgramSearch, NameIsTakenApartAgainstTheCurrentDirectory) {
  MakeDir("files");
  MakeFile("files/x.com", "");
  ProgramName p;
  // Leading blanks are skipped and the drive letter is raised to upper case, while the letters of
  // the rest stay as typed. The result 0 stands for no error.
  ASSERT_EQ(ParseProgramName("  c:files\\X.COM", p), 0);
  EXPECT_EQ(p.Drive, 'C');
  EXPECT_TRUE(p.HasDrive);
  EXPECT_TRUE(p.HasDirectory);
  // DosDir starts with the drive and its colon, and Directory holds neither, so substr(2) drops
  // them: "C:\tmp\t" gives "\tmp\t", and "\tmp\t\files\" is expected.
  EXPECT_EQ(p.Directory, DosDir.substr(2) + "\\files\\");
  EXPECT_EQ(p.Name, "X");
  EXPECT_EQ(p.Extension, ".COM");
  EXPECT_EQ(p.FullPath, Dos("files\\X.COM"));
  EXPECT_TRUE(p.Exists);  // in any letter case
  EXPECT_FALSE(p.Wildcard);
}

TEST_F(ProgramSearch, HostNamesAreNotCutToEightDotThree) {
  ProgramName p;
  ASSERT_EQ(ParseProgramName("longprogramname.tar.gz", p), 0);
  EXPECT_EQ(p.Name, "longprogramname");
  // The extension starts at the first dot, not the last, and keeps that dot.
  EXPECT_EQ(p.Extension, ".tar.gz");
  // HasDirectory tells what was typed, not what was worked out: it stays false although FullPath
  // has been completed with the current directory.
  EXPECT_FALSE(p.HasDirectory);
  EXPECT_EQ(p.FullPath, DosDir + "\\longprogramname.tar.gz");
}

TEST_F(ProgramSearch, DotDirectoriesClimbFromTheCurrentOne) {
  MakeDir("a");
  MakeDir("a/b");
  // The working directory moves two levels down. Nothing has to be undone here, since the
  // destructor of TempDir returns to the directory in force before the test.
  ASSERT_EQ(chdir((Dir + "/a/b").c_str()), 0);
  struct Case {
    const char* Name;
    std::string Directory;
  };
  const Case cases[] = {
      {"..\\x", DosDir.substr(2) + "\\a\\"},
      {"...\\x", DosDir.substr(2) + "\\"},
      {".\\x", DosDir.substr(2) + "\\a\\b\\"},
      {"..", DosDir.substr(2) + "\\a\\"},  // a name of dots is a directory
  };
  for (const Case& c : cases) {
    ProgramName p;
    ASSERT_EQ(ParseProgramName(c.Name, p), 0) << c.Name;
    EXPECT_EQ(p.Directory, c.Directory) << c.Name;
  }
}

TEST_F(ProgramSearch, NameErrors) {
  MakeFile("plain.txt", "");
  struct Case {
    std::string Name;
    int Error;
  };
  // An unknown drive and a character that is no drive letter are separate errors. A path error
  // comes from a directory that is missing, from a plain file used as one, or from climbing above
  // the root. ".profile" fails because nothing stands before its first dot.
  const Case cases[] = {
      {"D:x.com", NameInvalidDrive},
      {"[:x.com", NameInvalidDrive},  // after Z, still a drive letter
      {"1:x.com", NameInvalidDriveLetter},
      {"{:x.com", NameInvalidDriveLetter},
      {"nodir\\x.com", NameInvalidPath},
      {"plain.txt\\x.com", NameInvalidPath},
      {"\\..\\x.com", NameInvalidPath},
      {".profile", NameInvalid},
      {std::string(300, 'd') + "\\x.com", NamePathTooLong},
  };
  for (const Case& c : cases) {
    ProgramName p;
    EXPECT_EQ(ParseProgramName(c.Name, p), c.Error) << c.Name;
  }
}

TEST_F(ProgramSearch, FindProgramRefusesWildcardsAndMissingFileNames) {
  // "bin\" names a directory that does exist, so the refusal comes from the missing file name and
  // not from the path.
  for (const char* name : {"x*.com", "x?", "bin\\", "bin\\*.*"}) {
    std::string n = name;
    EXPECT_EQ(FindProgram(n), NameInvalid) << name;
    // FindProgram writes the path it found back into its argument. After a refusal the argument
    // must still hold the text as given.
    EXPECT_EQ(n, name);
  }
}

TEST_F(ProgramSearch, BareNameTriesExecutableThenComExeBat) {
  // MakeMarker sets the execute bits, which the file without extension needs to count as a
  // program. The other three are made with mode 0644 and are found by their extension alone.
  MakeMarker("bin/qbxrun", "bare");
  MakeFile("bin/QBXRUN.COM", "");
  MakeFile("bin/qbxrun.exe", "");
  MakeFile("bin/QbxRun.Bat", "");
  struct Step {
    const char* File;
    const char* Extension;  // taken onto the name
    int Kind;
  };
  const Step steps[] = {{"bin/qbxrun", "", KindProgram},
                        {"bin/QBXRUN.COM", ".COM", KindProgram},
                        {"bin/qbxrun.exe", ".EXE", KindProgram},
                        {"bin/QbxRun.Bat", ".BAT", KindBatch}};
  // Each pass deletes the file that has just won, so the next pass shows which candidate follows
  // it. Adding or reordering steps therefore changes what the later ones test.
  for (const Step& s : steps) {
    std::string name = "QBXRUN";
    EXPECT_EQ(FindProgram(name), s.Kind) << s.File;
    // The path returned is built from the name as typed plus an extension in capitals, not from
    // the spelling on disk: qbxrun.exe is reported as QBXRUN.EXE.
    EXPECT_EQ(name, Dos("bin/QBXRUN") + s.Extension);
    Remove(s.File);
  }
  std::string name = "qbxrun";
  EXPECT_EQ(FindProgram(name), KindNotFound);
}

TEST_F(ProgramSearch, BareFileNeedsExecutePermissionAndDirectoriesAreNoPrograms) {
  // Mode 0644 rules out the bare file and being a directory rules out qbxrun.com, so the search
  // has to go on past both to the third candidate, .EXE.
  MakeFile("bin/qbxrun", "data");
  MakeDir("bin/qbxrun.com");
  MakeFile("bin/qbxrun.exe", "");
  std::string name = "qbxrun";
  EXPECT_EQ(FindProgram(name), KindProgram);
  EXPECT_EQ(name, Dos("bin/qbxrun.EXE"));
}

// The door runs programs from "files" as well, whose files are the catalogue's: neither a
// bare name nor PATH entries that lead there through the current directory find them.
TEST_F(ProgramSearch, TheCurrentDirectoryIsNeverSearched) {
  MakeDir("files");
  MakeFile("files/PKUNZIP.BAT", "");
  MakeFile("files/QBXRUN.EXE", "");
  MakeFile("files/qbxgone.com", "");
  MakeFile("bin/qbxrun.com", "");
  ASSERT_EQ(chdir((Dir + "/files").c_str()), 0);
  // The entry "." leads to the current directory, which holds QBXRUN.EXE. The search must pass it
  // over and take bin, the entry given from the root.
  setenv("PATH", (std::string(".:files:") + Dir + "/bin").c_str(), 1);
  std::string name = "qbxrun";
  EXPECT_EQ(FindProgram(name), KindProgram);
  EXPECT_EQ(name, Dos("bin/qbxrun.COM"));
  // Giving the extension makes no difference: PKUNZIP.BAT is as hidden as pkunzip while it is
  // asked for without a directory.
  for (const char* bare : {"pkunzip", "PKUNZIP.BAT", "qbxgone"}) {
    std::string n = bare;
    EXPECT_EQ(FindProgram(n), KindNotFound) << bare;
  }
  std::string named = ".\\qbxgone.com";  // asked for by its directory, it is found
  EXPECT_EQ(FindProgram(named), KindProgram);
  EXPECT_EQ(named, Dos("files/qbxgone.com"));
}

TEST_F(ProgramSearch, PathEntriesInOrderAndOnlyForNamesWithoutDirectory) {
  MakeDir("first");
  MakeDir("sub");
  MakeFile("bin/qbxrun.com", "");
  MakeFile("first/qbxrun.exe", "");
  // A directory that does not exist and an empty entry stand in front, and neither may end the
  // search. After them "first" is tried with every extension before bin is looked at, so its .EXE
  // wins over the .COM in bin.
  setenv("PATH", (Dir + "/missing::" + Dir + "/first:" + Dir + "/bin").c_str(), 1);
  std::string name = "qbxrun";
  EXPECT_EQ(FindProgram(name), KindProgram);
  EXPECT_EQ(name, Dos("first/qbxrun.EXE"));

  // With an extension given no other one is tried. "first" holds only the .exe and is passed over,
  // and the extension comes back in the letters typed.
  std::string withExtension = "qbxrun.com";
  EXPECT_EQ(FindProgram(withExtension), KindProgram);
  EXPECT_EQ(withExtension, Dos("bin/qbxrun.com"));

  // The PATH search would find bin/qbxrun.com for either name. A directory prevents that search,
  // and so does a drive alone, although "C:" names no directory.
  for (const char* named : {"sub\\qbxrun.com", "C:qbxrun.com"}) {
    std::string n = named;
    EXPECT_EQ(FindProgram(n), KindNotFound) << named;
  }
}

TEST_F(ProgramSearch, EmptyNameIsTheInterpreterWhenOneIsKnown) {
  std::string name;
  EXPECT_EQ(FindProgram(name), NameNoInterpreter);
  // A path in ComspecPath is enough for KindInterpreter. No such file is made here, so FindProgram
  // does not look whether it exists.
  Runner.ComspecPath = "C:\\X\\COMMAND.COM";
  EXPECT_EQ(FindProgram(name), KindInterpreter);
}

TEST_F(ProgramSearch, ComspecWithOptions) {
  MakeFile("4dos.com", "");
  // Blanks and tabs before the path are skipped, and the run of them after it parts the path from
  // the options.
  setenv("COMSPEC", (" \t" + Dos("4DOS.COM") + " \t/E:1024  /P").c_str(), 1);
  ResolveComspec();
  EXPECT_EQ(Runner.ComspecPath, Dos("4DOS.COM"));
  // Blanks inside the options are kept as they are, and one is added at the end, so that "/c" or a
  // program's arguments can be put straight behind them.
  EXPECT_EQ(Runner.ComspecArgs, "/E:1024  /P ");

  setenv("COMSPEC", "elsewhere", 1);
  ResolveComspec();  // found once, kept for the run
  EXPECT_EQ(Runner.ComspecPath, Dos("4DOS.COM"));
}

TEST_F(ProgramSearch, ComspecNamingNoFileFallsBackToCommandComOnPath) {
  MakeFile("bin/command.com", "");
  // This path is well formed and only its file is missing, which is the case that allows the
  // search for COMMAND.COM on PATH. The options go with the interpreter that was not found and are
  // not handed to its replacement.
  setenv("COMSPEC", (Dos("gone.com") + " /E:1024").c_str(), 1);
  ResolveComspec();
  EXPECT_EQ(Runner.ComspecPath, Dos("bin/COMMAND.COM"));
  EXPECT_EQ(Runner.ComspecArgs, "");
}

TEST_F(ProgramSearch, ComspecWithAnErrorInItsNameLeavesNoInterpreter) {
  MakeFile("bin/command.com", "");
  // Drive Q: is an error in the name itself, not a missing file. There is no fallback then, even
  // though bin/command.com is on PATH and would be found.
  setenv("COMSPEC", "Q:\\COMMAND.COM", 1);
  ResolveComspec();
  EXPECT_EQ(Runner.ComspecPath, "");
}

TEST_F(ProgramSearch, WithoutComspecTheDoorsOwnCommandComIsNamed) {
  // SetUp has removed COMSPEC from the host environment, so this value is made up by GetEnv.
  EXPECT_EQ(GetEnv("COMSPEC"), ProgramDirectory() + "\\command.com");
  setenv("COMSPEC", "C:\\4DOS\\4DOS.COM /E:1024", 1);
  // The name of the variable is matched in any letter case, and a value that is set comes back
  // unchanged, options included.
  EXPECT_EQ(GetEnv("comspec"), "C:\\4DOS\\4DOS.COM /E:1024");
}

TEST_F(ProgramSearch, DosPathLeadsWithTheProgramDirectory) {
  std::string own = ProgramDirectory();
  ASSERT_FALSE(own.empty());
  // The program directory is worked out here a second way, from the path of the running binary up
  // to its last slash.
  std::string dir = TestBinary().substr(0, TestBinary().rfind('/'));
  std::string expectedOwn;
  ASSERT_TRUE(HostToDosPath(dir, expectedOwn));
  EXPECT_EQ(own, expectedOwn);
  setenv("PATH", (Dir + "/bin::/usr//bin/:relative/dir").c_str(), 1);
  EXPECT_EQ(GetEnv("PATH"), own + ";" + Dos("bin") + ";C:\\usr\\bin;relative\\dir");
}

TEST_F(ProgramSearch, DosPathLeavesOutWhatLiesOutsideDriveC) {
  // Drive C: now starts at the test directory, and the settings have to be read again for that to
  // count. The host's bin directory and the one holding the test binary then have no DOS path,
  // while the test's own bin becomes "C:\bin".
  setenv("QUARRYBOX_DRIVE_C", Dir.c_str(), 1);
  ReloadPlatformConfig();
  setenv("PATH", (Dir + "/bin:/usr/bin").c_str(), 1);
  EXPECT_EQ(ProgramDirectory(), "");
  EXPECT_EQ(GetEnv("PATH"), "C:\\bin");
}

}  // namespace
