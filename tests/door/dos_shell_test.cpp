// The drop to DOS on the headless console, with COMSPEC naming a small script in place
// of the interpreter.
#include "door/dos_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "door/caller_info.h"
#include "door/status_line.h"
#include "door_test_support.h"
#include "platform/console/console.h"
#include "platform/exec/exec.h"
#include "support/captured_line.h"
#include "support/temp_dir.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"

namespace {

// Each test works in a fresh temporary directory, with a caller on at noon and the line captured,
// so what DosShell sends can be read back with TakeCaptured.
class Shell : public testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    StartCallAt(12, 0, 0);
    CallerInfo.BaudRate = 2400;
    DrawStatusLine(true);
    StartCapture();
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    SetRemoteOutput(nullptr);
    ResetDoorState();
  }

  // COMSPEC names an executable script with this body.
  void Interpreter(const std::string& body) {
    WriteTestFile("shell", "#!/bin/sh\n" + body + "\n");
    chmod("shell", 0755);
    std::string dos;
    ASSERT_TRUE(HostToDosPath(dir.Path + "/shell", dos));
    setenv("COMSPEC", dos.c_str(), 1);
  }

  // A screen to come back to: text in two colours, the cursor at (5, 7).
  void DrawScreen() {
    DoorGotoXY(10, 3);
    DoorSetColor(PcColor::Yellow, PcColor::Blue);
    DoorWrite("Hello");
    DoorSetColor(PcColor::LightCyan, PcColor::Black);
    DoorGotoXY(5, 7);
    for (int y = 1; y <= 25; ++y) before.push_back(ScreenRowText(y));
    // Discards what the drawing itself sent, so the next TakeCaptured begins with DosShell's own
    // output.
    TakeCaptured();
  }

  // The attribute is background times 16 plus foreground: yellow on blue is 1 * 16 + 14 = 0x1E,
  // and light cyan on black is 11.
  void ExpectScreenBack() {
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(ScreenRowText(y), before[y - 1]) << y;
    EXPECT_EQ(ScreenAttrAt(10, 3), 0x1E);
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 7);
    EXPECT_EQ(Emulator.CurrentAttr, 11);
  }

  TempDir dir;
  std::vector<std::string> before;
};

TEST_F(Shell, RunsTheInterpreterThenPutsTheCallersScreenBack) {
  Interpreter("pwd > ran; exit 4");
  DrawScreen();
  DosShell();
  EXPECT_EQ(ReadTestFile("ran"), dir.Path + "\n") << "in the door's directory";
  std::string sent = TakeCaptured();
  // The notice must go out before the clear, and everything from the clear on counts as the
  // restore.
  EXPECT_LT(sent.find("Your sysop has dropped to DOS....."), sent.find("\x1b[2J"));
  EXPECT_EQ(sent.find("Type EXIT"), std::string::npos) << "that line is the sysop's alone";
  std::string restore = sent.substr(sent.find("\x1b[2J"));
  EXPECT_NE(restore.find(AnsiColorCode(0x1E) + "Hello" + AnsiColorCode(7)), std::string::npos);
  // The restore has to finish by setting the last colour again, made effective by a blank and a
  // backspace, and then moving the cursor to row 7, column 5.
  std::string end = AnsiColorCode(11) + " \b\x1b[7;5H";
  EXPECT_EQ(restore.substr(restore.size() - end.size()), end);
  ExpectScreenBack();
}

TEST_F(Shell, MissingInterpreterReturnsAtOnceWithTheScreenBack) {
  setenv("COMSPEC", "C:\\no\\such\\command.com", 1);
  DrawScreen();
  DosShell();
  std::string sent = TakeCaptured();
  EXPECT_NE(sent.find("Your sysop has dropped to DOS....."), std::string::npos);
  EXPECT_NE(sent.find("\x1b[7;5H"), std::string::npos);
  ExpectScreenBack();
}

TEST_F(Shell, DirectoryGoneAfterTheShellEndsTheDoorWithTheError) {
  // The script deletes the directory it was started in, so the door has nowhere to return to. The
  // parent process stands in that directory too, hence the chdir back up at the end.
  Interpreter("rmdir \"$PWD\"");
  mkdir("inner", 0755);
  chdir("inner");
  SetExitHandler(ReportEnd);
  EXPECT_EXIT(DosShell(), testing::ExitedWithCode(3), "Runtime error 3");
  chdir("..");
}

}  // namespace
