// Redirection: the forms taken out of the argument text, and what the program's
// standard handles then are.
#include "runner/redirection.h"

#include "runner_fixture.h"

namespace {

using Redirection = RunnerTest;

TEST_F(Redirection, FormsAreTakenOutOfTheTail) {
  struct Case {
    std::string Arguments;
    std::string Tail, Input, Output, Error;
  };
  // Appending is recorded as a '>' left in front of the name: ">>out.txt" gives ">out.txt". Blanks
  // and tabs before a name are skipped, and the name ends at a blank, a ';' or the next form. What
  // follows the name without being a form is dropped.
  const Case cases[] = {
      {"a b >out.txt", "a b ", "", "out.txt", ""},
      {"a b >>out.txt", "a b ", "", ">out.txt", ""},
      {"a <in.txt", "a ", "in.txt", "", ""},
      {"a >&err.txt", "a ", "", "", "err.txt"},
      {"a >&>err.txt", "a ", "", "", ">err.txt"},
      {"a > \tout.txt <in.txt>&e", "a ", "in.txt", "out.txt", "e"},
      {"a <in.txt >out.txt", "a ", "in.txt", "out.txt", ""},  // both are honoured
      {"a >out.txt trailing words", "a ", "", "out.txt", ""},
      {"a >out.txt;rest", "a ", "", "out.txt", ""},
  };
  for (const Case& c : cases) {
    // The targets live in the shared Runner, so each case starts from empty ones and sees only
    // what its own text sets.
    Runner.Redirection = RedirectionTargets{};
    std::string arguments = c.Arguments;
    // This is the index of the first form, at which the tail is cut. In "a b >out.txt" it is 4,
    // which leaves "a b " with its blank.
    size_t start = RedirectionStart(arguments);
    ASSERT_NE(start, std::string::npos) << c.Arguments;
    ASSERT_TRUE(ParseRedirection(arguments, start)) << c.Arguments;
    EXPECT_EQ(arguments, c.Tail) << c.Arguments;
    EXPECT_EQ(Runner.Redirection.Input, c.Input) << c.Arguments;
    EXPECT_EQ(Runner.Redirection.Output, c.Output) << c.Arguments;
    EXPECT_EQ(Runner.Redirection.Error, c.Error) << c.Arguments;
  }
}

TEST_F(Redirection, SyntaxErrors) {
  // The forms fail for want of a name, for naming the same handle twice, or for a character that
  // cannot start a name.
  for (const char* bad : {"a >", "a > ", "a <", "a >>", "a >&", "a >x >y", "a <x <y",
                          "a >;x", "a <>x"}) {
    Runner.Redirection = RedirectionTargets{};
    std::string arguments = bad;
    EXPECT_FALSE(ParseRedirection(arguments, RedirectionStart(arguments))) << bad;
  }
}

TEST_F(Redirection, OutputCreatesTruncatesAndAppends) {
  MakeProbe("bin/probe");
  // These 29 bytes are longer than the 12 the probe writes, so a file that was overwritten but not
  // truncated would show its old end.
  MakeFile("out.txt", "old contents that are longer\n");
  EXPECT_FALSE(RunProgram("probe", "a b >OUT.TXT"));  // the file of any letter case
  EXPECT_EQ(ReadFile("out.txt"), "args:[a][b]\n");
  EXPECT_FALSE(RunProgram("probe", "c >>out.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "args:[a][b]\nargs:[c]\n");
  // Appending to a file that does not exist creates it.
  EXPECT_FALSE(RunProgram("probe", "new >>new.txt"));
  EXPECT_EQ(ReadFile("new.txt"), "args:[new]\n");
}

TEST_F(Redirection, InputAndErrorReachTheProgram) {
  MakeProbe("bin/probe");
  MakeFile("in.txt", "typed input\n");
  MakeFile("err.txt", "earlier\n");
  // The words "stdin" and "stderr" tell the probe what to do. They are the only arguments it
  // reports, so the three forms were taken out before it started.
  EXPECT_FALSE(RunProgram("probe", "stdin stderr <in.txt >out.txt >&>err.txt"));
  EXPECT_EQ(ReadFile("out.txt"), "args:[stdin][stderr]\ntyped input\n");
  EXPECT_EQ(ReadFile("err.txt"), "earlier\nto stderr\n");
  EXPECT_FALSE(RunProgram("probe", "stderr >&err.txt"));
  EXPECT_EQ(ReadFile("err.txt"), "to stderr\n");
}

TEST_F(Redirection, FailureOpensNothingAndRunsNothing) {
  MakeMarker("bin/mark.com", "ran");
  // In the failure code the high byte 6 marks redirection and the low byte is the DOS error, here
  // 2, file not found.
  EXPECT_EQ(SpawnProgram("mark", ">out.txt <missing.txt").FailureCode, 0x602);
  EXPECT_FALSE(std::filesystem::exists(Dir + "/ran.txt"));
  // Input is opened first: the output was never created.
  EXPECT_FALSE(std::filesystem::exists(Dir + "/out.txt"));
}

}  // namespace
