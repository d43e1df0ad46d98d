// The caller's catalogue on the sysop console of a local logon: paging the file list,
// marking (one file with a password), and the download basket.
#include <filesystem>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

const std::string ListPrompt = "More : [Y]es [N]o [M]ark : ";
const std::string Rule79 = Repeat("─", 79);

std::string FileName(int record) {
  return std::string("FILE") + (record < 10 ? "0" : "") + std::to_string(record) + ".ZIP";
}

struct FileListCall : DoorTest {
  // Records 1 to 20: FILEnn.ZIP, except a file above the local caller's level 0 at 6 and
  // a free slot at 8. Page 1 holds the first 13 visible entries (records 1 to 15), page
  // 2 the other five; FILE17.ZIP, the second on page 2, has a password.
  void WriteCatalogue() {
    std::filesystem::create_directory(At("data"));
    std::filesystem::create_directory(At("files"));
    for (int record = 1; record <= 20; ++record) {
      size_t size = record == 2 ? 100000 : record == 17 ? 30000 : 1000;
      WriteTestFile(At("files/" + FileName(record)), std::string(size, 'x'));
    }
    WriteTestFile(At("data/Stats.Dat"), CatalogueBytes());
  }

  // The records; record 16's description is desc16 where one is given.
  static std::string CatalogueBytes(const std::string& desc16 = "") {
    std::string catalogue;
    for (int record = 1; record <= 20; ++record) {
      CatalogueSlot slot;
      slot.FileName = FileName(record);
      slot.Desc = record == 16 && !desc16.empty() ? desc16 : "Entry " + std::to_string(record);
      if (record == 6) slot.SecLevel = 5;
      if (record == 8) slot.Deleted = true;
      if (record == 17) slot.Password = "Opensesame";
      catalogue += CatalogueRecord(record - 1, slot);
    }
    return catalogue;
  }

  // A list row of an unmarked entry: number, name, size, password mark, description.
  static std::string ListRow(const std::string& label, const std::string& name,
                             const std::string& size, const std::string& password,
                             const std::string& desc) {
    return Padded(" " + label + name + std::string(12 - name.size(), ' ') +
                  std::string(12 - size.size(), ' ') + size + " " + password + desc);
  }

  // A basket row: name, size and time in their columns.
  static std::string BasketRow(const std::string& name, const std::string& size,
                               const std::string& time) {
    std::string sizeColumn = std::string(13 - size.size(), ' ') + size;
    std::string timeColumn = std::string(35 - time.size(), ' ') + time;
    return Padded(" " + name + std::string(15 - name.size(), ' ') + sizeColumn + timeColumn);
  }

  bool Marked(int record) {
    return U8(ReadTestFile(At("data/Stats.Dat")), (record - 1) * 495 + 482) != 0;
  }
};

TEST_F(FileListCall, PageMarkAndWorkTheBasket) {
  WriteCatalogue();
  door.Console.Watch("Mark which file [1-13], [ENTER] for none : ");
  door.Console.Watch("Sorry, that's not the password!");
  ASSERT_TRUE(ToMainMenu());
  const Terminal& screen = door.Console;

  // Page 1: the hidden entry and the free slot are neither shown nor numbered.
  door.Type("l");
  ASSERT_TRUE(door.WaitForRow(16, ListPrompt));
  EXPECT_EQ(screen.RowText(1), Padded("──Num─Name" + Repeat("─", 16) + "Size" + Repeat("─", 3) +
                                      "Description" + Repeat("─", 35)));
  EXPECT_EQ(screen.RowText(2), ListRow("[ 1] ", "FILE01.ZIP", "[1000]", "  ", "Entry 1"));
  EXPECT_EQ(screen.RowText(3), ListRow("[ 2] ", "FILE02.ZIP", "[100000]", "  ", "Entry 2"));
  EXPECT_EQ(screen.RowText(7, 1, 16), " [ 6] FILE07.ZIP");
  EXPECT_EQ(screen.RowText(8, 1, 16), " [ 7] FILE09.ZIP");
  EXPECT_EQ(screen.RowText(14, 1, 16), " [13] FILE15.ZIP");
  EXPECT_EQ(screen.RowText(15), Padded(Rule79));
  EXPECT_FALSE(screen.Contains("HIDDEN"));
  EXPECT_EQ(screen.Fg(2, 2), White);
  EXPECT_EQ(screen.Fg(7, 2), Cyan);
  EXPECT_EQ(screen.Fg(30, 2), LightCyan);
  EXPECT_EQ(screen.Fg(34, 2), LightBlue);

  door.Type("m");
  ASSERT_TRUE(door.WaitForSeen("Mark which file [1-13], [ENTER] for none : "));
  door.Type("2\r");
  ASSERT_TRUE(door.WaitForRow(3, "■[ 2] FILE02.ZIP"));
  EXPECT_TRUE(screen.Blink(1, 3));
  EXPECT_EQ(screen.Fg(1, 3), Red);
  ASSERT_TRUE(door.WaitForRow(16, ListPrompt));

  // Page 2 and the password: a wrong one is refused, the right one in any case marks.
  door.Type("y");
  ASSERT_TRUE(door.WaitForRow(2, " [ 1] FILE16.ZIP"));
  EXPECT_EQ(screen.RowText(3), ListRow("[ 2] ", "FILE17.ZIP", "[30000]", "P ", "Entry 17"));
  EXPECT_EQ(screen.Fg(32, 3), Red);
  ASSERT_TRUE(door.WaitForRow(7, ListPrompt)) << "the last page's prompt follows its entries";
  door.Type("m");
  ASSERT_TRUE(door.WaitForText("Mark which file [1-5], [ENTER] for none : "));
  door.Type("2\r");
  ASSERT_TRUE(door.WaitForText("This file requires a password : "));
  door.Type("sesame\r");
  ASSERT_TRUE(door.WaitForSeen("Sorry, that's not the password!"));
  ASSERT_TRUE(door.WaitForRow(8, ListPrompt)) << "the redrawn page, below its rule";
  EXPECT_EQ(screen.RowText(3, 1, 1), " ");
  door.Type("m");
  ASSERT_TRUE(door.WaitForText("Mark which file [1-5], [ENTER] for none : "));
  door.Type("2\r");
  ASSERT_TRUE(door.WaitForText("This file requires a password : "));
  door.Type("OPENsesame\r");
  ASSERT_TRUE(door.WaitForRow(3, "■[ 2] FILE17.ZIP"));
  ASSERT_TRUE(door.WaitForRow(8, ListPrompt));
  door.Type("y");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_TRUE(Marked(2));
  EXPECT_TRUE(Marked(17));

  // The basket, rebuilt from the marks. A local call estimates no time.
  door.Type("d");
  ASSERT_TRUE(door.WaitForText(" [ Current protocol : ZModem ]"));
  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  EXPECT_EQ(screen.RowText(1), Padded(" Download files"));
  EXPECT_EQ(screen.RowText(3),
            Padded(" Name" + std::string(19, ' ') + "Bytes" + std::string(26, ' ') + "Xfer Time"));
  const std::string noTime = "[ 0 min. 0 sec. ]";
  EXPECT_EQ(screen.RowText(5), BasketRow("FILE02.ZIP", "[100000]", noTime));
  EXPECT_EQ(screen.RowText(6), BasketRow("FILE17.ZIP", "[30000]", noTime));
  EXPECT_EQ(screen.RowText(7), Padded(Rule79));
  EXPECT_EQ(screen.RowText(8), Padded(" Total Download Bytes : [130000]"));
  EXPECT_EQ(screen.RowText(9), Padded(" Total Download Time  : " + noTime));
  EXPECT_EQ(screen.RowText(12),
            Padded(" [C]ontinue [D]elete files [A]dd files [P]rotocol [Q]uit : "));
  EXPECT_EQ(screen.Fg(2, 5), LightBlue);
  EXPECT_EQ(screen.Fg(29, 5), LightCyan);
  EXPECT_EQ(screen.Fg(64, 5), Yellow);
  EXPECT_EQ(ReadTestFile(At("data/Stats3.Dat")).size(), 2u * 22);

  door.Type("p");
  ASSERT_TRUE(door.WaitForText(" [Z]Modem [Y]Modem [X]Modem YModem-[G] : "));
  door.Type("x");
  ASSERT_TRUE(door.WaitForText(" [ Current protocol : XModem ]"));
  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  EXPECT_EQ(screen.RowText(5), BasketRow("FILE02.ZIP", "[100000]", noTime));

  door.Type("d");
  ASSERT_TRUE(door.WaitForText(" Filename : "));
  door.Type("file02.zip\r");
  // The new total stands only on the redrawn basket, below the rows checked.
  ASSERT_TRUE(door.WaitForRow(7, " Total Download Bytes : [30000]"));
  EXPECT_EQ(screen.RowText(5), BasketRow("FILE17.ZIP", "[30000]", noTime));
  EXPECT_EQ(screen.RowText(7), Padded(" Total Download Bytes : [30000]"));
  EXPECT_FALSE(Marked(2));

  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  door.Type("a");
  ASSERT_TRUE(door.WaitForText(" Filename : "));
  door.Type("File02.Zip\r");
  ASSERT_TRUE(door.WaitForRow(8, " Total Download Bytes : [130000]"));
  EXPECT_EQ(screen.RowText(5), BasketRow("FILE17.ZIP", "[30000]", noTime));
  EXPECT_EQ(screen.RowText(6), BasketRow("FILE02.ZIP", "[100000]", noTime));
  EXPECT_EQ(screen.RowText(8), Padded(" Total Download Bytes : [130000]"));
  EXPECT_TRUE(Marked(2));

  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  door.Type("q");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
}

// On a call at 2400 bps the basket estimates the times, and the protocol's divisor
// shows in every one of them.
// The catalogue replaced by another file while the caller reads a page (as a sysop's
// tool may write it anew): the next page shows the new file's entries. A remote caller
// on a door in a session of its own, with and without the sysop's console.
TEST_F(FileListCall, ThePageAfterThePromptShowsTheCatalogueReplacedMeanwhile) {
  for (bool console : {true, false}) {
    SCOPED_TRACE(console ? "with the sysop's console" : "without one");
    WriteCatalogue();
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), RemoteDoorSys("Ada Lovelace", 10, 60, 38400));
    DoorOptions options;
    options.Args = {"door.cfg"};
    options.CallerLine = true;
    options.CallerIsTerminal = false;
    options.Console = console;
    Door call;
    ASSERT_TRUE(call.Start(dir.Path, options));
    ASSERT_TRUE(call.WaitForCallerText(PauseText));
    call.TypeCaller(" ");
    ASSERT_TRUE(call.WaitForCallerText(MenuPrompt));
    call.TypeCaller("l");
    ASSERT_TRUE(call.WaitForCallerText(ListPrompt));
    ASSERT_TRUE(call.Caller.Contains("FILE14.ZIP"));  // the last on this caller's first page

    WriteTestFile(At("data/Stats.new"), CatalogueBytes("Written anew while paging"));
    std::filesystem::rename(At("data/Stats.new"), At("data/Stats.Dat"));
    call.TypeCaller("y");
    ASSERT_TRUE(call.WaitForCallerText("Written anew while paging"));
    EXPECT_EQ(call.Caller.RowText(3),
              ListRow("[ 2] ", "FILE16.ZIP", "[1000]", "  ", "Written anew while paging"));
    ASSERT_TRUE(call.WaitForCallerText(ListPrompt));
    call.TypeCaller("y");
    ASSERT_TRUE(call.WaitForCallerText(MenuPrompt));
    call.TypeCaller("q");
    ASSERT_TRUE(call.WaitForExit());
    DumpOnFailure(call);
  }
}

TEST_F(FileListCall, TheProtocolChangesEveryEstimate) {
  WriteCatalogue();
  std::string doorSys = RemoteDoorSys("Ada Lovelace", 10, 60, 2400);
  WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
  WriteTestFile(At("DOOR.SYS"), doorSys);
  DoorOptions options;
  options.Args = {"door.cfg"};
  options.CallerLine = true;
  ASSERT_TRUE(door.Start(dir.Path, options));
  ASSERT_TRUE(PassLogo());
  const Terminal& screen = door.Console;

  door.Type("l");
  ASSERT_TRUE(door.WaitForRow(16, ListPrompt));
  door.Type("m");
  ASSERT_TRUE(door.WaitForText("Mark which file [1-13], [ENTER] for none : "));
  door.Type("2\r");
  ASSERT_TRUE(door.WaitForRow(3, "■[ 2] FILE02.ZIP"));
  ASSERT_TRUE(door.WaitForRow(16, ListPrompt));
  door.Type("n");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));

  struct Case {
    const char* Key;
    const char* Name;
    const char* Time;  // 100000 bytes at 2400 bps
  } cases[] = {{"y", "YModem", "[ 12 min. 30 sec. ]"},
               {"x", "XModem", "[ 13 min. 53 sec. ]"},
               {"g", "YModem-G", "[ 11 min. 6 sec. ]"}};
  door.Type("d");
  ASSERT_TRUE(door.WaitForText(" [ Current protocol : ZModem ]"));
  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  EXPECT_EQ(screen.RowText(5), BasketRow("FILE02.ZIP", "[100000]", "[ 11 min. 6 sec. ]"));
  EXPECT_EQ(screen.RowText(8), Padded(" Total Download Time  : [ 11 min. 6 sec. ]"));
  for (const Case& c : cases) {
    door.Type("p");
    ASSERT_TRUE(door.WaitForText(" [Z]Modem [Y]Modem [X]Modem YModem-[G] : "));
    door.Type(c.Key);
    ASSERT_TRUE(door.WaitForText(std::string(" [ Current protocol : ") + c.Name + " ]"));
    ASSERT_TRUE(door.WaitForText("[Q]uit : "));
    EXPECT_EQ(screen.RowText(5), BasketRow("FILE02.ZIP", "[100000]", c.Time)) << c.Name;
    EXPECT_EQ(screen.RowText(8), Padded(std::string(" Total Download Time  : ") + c.Time));
  }
  EXPECT_TRUE(door.Caller.Contains("FILE02.ZIP")) << "the caller sees the basket too";
  door.Type("q");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
}

}  // namespace
}  // namespace e2e
