// A data file the door's own code cannot use ends the tool with exit code 3 and the
// file and the host's reason on standard error, the busy flag given back.
#include <filesystem>

#include "files_tool/tool_fixture.h"
#include "platform/halt.h"

namespace {

using FileErrorDeathTest = ToolTest;

TEST_F(FileErrorDeathTest, ACatalogueThatCannotBeOpenedEndsWithExitCode3) {
  std::filesystem::create_directories("data/Stats.Dat");
  File("A.TXT");
  EXPECT_EXIT(
      {
        SetExitHandler(nullptr);
        AddCommand({.Files = {"A.TXT"}}, Out, Err);
      },
      testing::ExitedWithCode(ExitFileError),
      "quarrybox-files: Runtime error 5: .*/data/Stats.Dat: Is a directory");
  EXPECT_FALSE(std::filesystem::exists("data/busy.$$$"));
}

}  // namespace
