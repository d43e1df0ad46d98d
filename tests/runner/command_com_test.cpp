// The door's own command.com: batch files through /bin/sh, other programs directly,
// the sysop's shell without arguments; what it runs said on standard error.
#include <fcntl.h>
#include <sys/wait.h>

#include "runner_fixture.h"

namespace {

struct ToolRun {
  // The exit code, or -1 if the tool was ended by a signal.
  int ExitCode = -1;
  std::string Errors;
};

class CommandCom : public RunnerTest {
 protected:
  std::string Tool;

  void SetUp() override {
    RunnerTest::SetUp();
    // Two levels up from the test binary and down again: /b/tests/runner_test leads to
    // /b/src/main/command.com.
    std::string bin = TestBinary().substr(0, TestBinary().rfind('/'));
    Tool = bin.substr(0, bin.rfind('/')) + "/src/main/command.com";
    if (access(Tool.c_str(), X_OK) != 0) GTEST_SKIP() << "not built: " << Tool;
  }

  // Runs the tool as a child with its standard error on a pipe and returns once it has ended.
  ToolRun Run(const std::vector<std::string>& args) {
    int errors[2];
    EXPECT_EQ(pipe(errors), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(errors[1], 2);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      std::vector<char*> argv = {const_cast<char*>(Tool.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(Tool.c_str(), argv.data());
      // Reached only if execv fails; 99 keeps that apart from the tool's own 127 for a program not
      // found.
      _exit(99);
    }
    // While this end stays open here, the read loop would never see the end of the pipe.
    close(errors[1]);
    ToolRun run;
    char buffer[512];
    ssize_t n;
    while ((n = read(errors[0], buffer, sizeof buffer)) > 0) run.Errors.append(buffer, size_t(n));
    close(errors[0]);
    int status = 0;
    // Waiting comes after reading, since a child blocked on a full pipe would never end.
    waitpid(pid, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  std::string ToolDos() const {
    std::string dos;
    EXPECT_TRUE(HostToDosPath(Tool, dos));
    return dos;
  }
};

TEST_F(CommandCom, BatchFileRunsWithShAndItsArgumentsUntouched) {
  // printf repeats its format for each argument, so the brackets show where every one begins and
  // ends. If a shell expanded $(touch pwned), the file pwned would appear.
  MakeFile("test.bat", "printf '[%s]' \"$@\" > batch.txt\n");
  ToolRun run = Run({"/E:1024", "/c", Dos("TEST.BAT"), "$(touch pwned)", ";rm"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ReadFile("batch.txt"), "[$(touch pwned)][;rm]");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/pwned"));
  EXPECT_EQ(run.Errors,
            "command.com: runs /bin/sh " + Dir + "/test.bat $(touch pwned) ;rm\n");
}

TEST_F(CommandCom, OtherProgramsRunDirectly) {
  MakeMarker("bin/tool.exe", "tool");
  // The path follows /c without a blank here, and its upper case name must find tool.exe.
  ToolRun run = Run({"/c" + Dos("bin/TOOL.EXE"), "a", "b"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Ran(), "tool a b\n");
  EXPECT_EQ(run.Errors, "command.com: runs " + Dir + "/bin/tool.exe a b\n");
}

TEST_F(CommandCom, MissingProgramsFailClearly) {
  struct Case {
    std::vector<std::string> Args;
    std::string Message;
  };
  const Case cases[] = {
      {{"/c", "C:\\NOWHERE\\X.EXE"}, "command.com: the program C:\\NOWHERE\\X.EXE not found\n"},
      {{"/c", "gone.bat"}, "command.com: the batch file gone.bat not found\n"},
      {{"/c", "no-such-program-anywhere"},
       "command.com: the program no-such-program-anywhere not found\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = Run(c.Args);
    // 127 is also what a shell returns for a command it cannot find.
    EXPECT_EQ(run.ExitCode, 127) << c.Message;
    EXPECT_EQ(run.Errors, c.Message);
  }
}

TEST_F(CommandCom, WithoutProgramItIsTheSysopsShell) {
  SavedVariable shell("SHELL");
  setenv("SHELL", "/bin/true", 1);
  ToolRun run = Run({});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Errors, "command.com: runs /bin/true\n");
  setenv("SHELL", (Dir + "/noshell").c_str(), 1);
  // An /E: option alone still counts as no program.
  run = Run({"/E:512"});
  EXPECT_EQ(run.ExitCode, 127);
  EXPECT_EQ(run.Errors, "command.com: the shell " + Dir + "/noshell not found\n");
  shell.Restore();
}

// The whole way: the door's COMSPEC, a batch file found on PATH, its tail split at
// blanks, the interpreter and the shell it hands the batch file to.
TEST_F(CommandCom, DoorRunsBatchFilesThroughIt) {
  setenv("COMSPEC", ToolDos().c_str(), 1);
  MakeFile("bin/job.bat", "printf '[%s]' \"$@\" > job.txt\n");
  // RunProgram returns false on success. Quotes do not group here: 'q r' becomes the two words 'q
  // and r'.
  EXPECT_FALSE(RunProgram("JOB", " a;b  $(touch pwned) 'q r'"));
  EXPECT_EQ(ReadFile("job.txt"), "[a;b][$(touch][pwned)]['q][r']");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/pwned"));
  // A program through the interpreter gets the same words.
  MakeProbe("probe");
  // The redirection is taken off the tail and does not reach the probe as a word.
  EXPECT_FALSE(RunProgram("", "/c probe a;b  $(id) >out.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "args:[a;b][$(id)]\n");
  // The interpreter's failure to find the program is the run's failure.
  ResetLocalScreen();
  // The screen was reset just before, so the rows below hold this run's output: the interpreter's
  // message, then the door's own report of the exit code.
  EXPECT_TRUE(RunProgram("", "/c no-such-program-anywhere"));
  EXPECT_EQ(Row(2), "command.com: the program no-such-program-anywhere not found");
  EXPECT_EQ(Row(3), "Program ended with exit code 127");
}

}  // namespace
