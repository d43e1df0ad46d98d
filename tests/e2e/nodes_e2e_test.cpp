// Several nodes on one data directory, each door started from its own DOOR.SYS: every
// caller's marks and basket are their own, sysops working at once lose no entry and no
// change, records go back to their own slots, and what one node does to the shared
// files ends no other node's call.
#include <filesystem>
#include <string>

#include "e2e/door_fixture.h"
#include "e2e/receiver.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string ListPrompt = "More : [Y]es [N]o [M]ark : ";
const std::string BasketPrompt = "[Q]uit : ";
const std::string SysopMenuLine = "Add a File";
const std::string NextAdd = "Filename [ENTER] to quit";
const std::string DriverStarts = "dsz: runs ";

// One catalogue slot as the file holds it, record n counted from 0.
struct Slot {
  std::string Name;
  std::string Desc[10];
  bool Deleted = false;
  bool Marked = false;
  int32_t RecordNo = 0;
};

Slot SlotAt(const std::string& catalogue, int n) {
  size_t at = static_cast<size_t>(n) * 495;
  Slot slot;
  slot.RecordNo = I32(catalogue, at);
  slot.Name = Str(catalogue, at + 4, 12);
  for (int k = 0; k < 10; ++k) slot.Desc[k] = Str(catalogue, at + 17 + 46 * k, 45);
  slot.Deleted = U8(catalogue, at + 481) != 0;
  slot.Marked = U8(catalogue, at + 482) != 0;
  return slot;
}

CatalogueSlot Entry(const std::string& name, const std::string& desc) {
  CatalogueSlot slot;
  slot.FileName = name;
  slot.Desc = desc;
  return slot;
}

struct Nodes : testing::Test {
  TempDirectory dir;
  Door doors[3];

  void TearDown() override {
    for (Door& door : doors) DumpOnFailure(door);
  }

  std::string At(const std::string& relative) const { return dir.Path + "/" + relative; }

  // The catalogue, the files of its entries and settings that make level 100 the sysop.
  void WriteBoard(const std::vector<CatalogueSlot>& slots) {
    fs::create_directories(At("data"));
    fs::create_directories(At("files"));
    std::string catalogue;
    for (size_t i = 0; i < slots.size(); ++i) {
      catalogue += CatalogueRecord(static_cast<int32_t>(i), slots[i]);
      if (!slots[i].Deleted)
        WriteTestFile(At("files/" + slots[i].FileName), std::string(1280 * (i + 1), 'f'));
    }
    WriteTestFile(At("data/Stats.Dat"), catalogue);
    WriteTestFile(At("data/Stats2.Dat"), SettingsRecord(100));
  }

  std::string Catalogue() const { return ReadTestFile(At("data/Stats.Dat")); }

  // Node n's call, through its own configuration and drop file, to the main menu.
  testing::AssertionResult StartNode(int n, std::string_view name, int level,
                                     bool remote = false) {
    DoorOptions options;
    options.Args = NodeArgs(dir.Path, n, remote ? RemoteDoorSys(name, level, 60, 38400, true, n)
                                                : DoorSys(name, level, 60, true, n));
    options.CallerLine = remote;
    Door& door = doors[n - 1];
    door.Console.Watch(DriverStarts);
    if (auto started = door.Start(dir.Path, options); !started) return started;
    if (auto logo = door.WaitForText(PauseText); !logo) return logo;
    Keys(door, " ");
    return door.WaitForText(MenuPrompt);
  }

  // From the main menu: the list's first page, the entry numbered n marked with the
  // password given (none when empty), and back to the main menu.
  // Keys from the caller's terminal on a call over the line, else from the sysop's.
  static void Keys(Door& door, std::string_view keys) {
    if (door.HasCaller)
      door.TypeCaller(keys);
    else
      door.Type(keys);
  }

  static testing::AssertionResult MarkFromList(Door& door, int n, const std::string& password,
                                               const std::string& markedRow) {
    Keys(door, "l");
    if (auto r = door.WaitForText(ListPrompt); !r) return r;
    Keys(door, "m");
    if (auto r = door.WaitForText("[ENTER] for none : "); !r) return r;
    Keys(door, std::to_string(n) + "\r");
    if (!password.empty()) {
      if (auto r = door.WaitForText("This file requires a password : "); !r) return r;
      Keys(door, password + "\r");
    }
    if (auto r = door.WaitForText(markedRow); !r) return r;
    if (auto r = door.WaitForText(ListPrompt); !r) return r;
    Keys(door, "n");
    return door.WaitForText(MenuPrompt);
  }

  static testing::AssertionResult ToSysopMenu(Door& door) {
    door.Type("s");
    return door.WaitForText(SysopMenuLine);
  }

  // The add dialogue up to its review, for a file without a FILE_ID.DIZ.
  static testing::AssertionResult AddUpToReview(Door& door, const std::string& name,
                                                const std::string& desc) {
    door.Type("a");
    if (auto r = door.WaitForText(NextAdd); !r) return r;
    door.Type(name + "\r");
    if (auto r = door.WaitForText("Enter LOWEST security level"); !r) return r;
    door.Type("\r");
    if (auto r = door.WaitForText("for none"); !r) return r;
    door.Type("\r");
    if (auto r = door.WaitForText("Enter Description line [1/10]"); !r) return r;
    door.Type(desc + "\r");
    if (auto r = door.WaitForText("Enter Description line [2/10]"); !r) return r;
    door.Type("\r");
    return door.WaitForText("Is this ok [Y/N] : ");
  }

  // "Y" at the review, and the dialogue is back at its first question.
  static testing::AssertionResult Confirm(Door& door) {
    door.Type("y");
    return door.WaitForText(NextAdd);
  }

  // The edit dialogue up to "This ok" with one description line typed, every other
  // answer empty.
  static testing::AssertionResult EditUpToConfirm(Door& door, const std::string& name, int line,
                                                  const std::string& text) {
    door.Type("e");
    if (auto r = door.WaitForText("Enter filename to edit"); !r) return r;
    door.Type(name + "\r");
    if (auto r = door.WaitForText("to keep current info."); !r) return r;
    door.Type("\r");
    for (int k = 1; k <= 10; ++k) door.Type(k == line ? text + "\r" : "\r");
    door.Type("\r\r");
    return door.WaitForText("This ok [Y/N] : ");
  }

  static testing::AssertionResult DeleteUpToConfirm(Door& door, const std::string& name) {
    door.Type("d");
    if (auto r = door.WaitForText("Enter filename to delete"); !r) return r;
    door.Type(name + "\r");
    return door.WaitForText("Delete this entry [Y/N] : ");
  }

  // Q back to the main menu, from the sysop menu or the basket, and out.
  static testing::AssertionResult QuitFromSubmenu(Door& door) {
    Keys(door, "q");
    if (auto r = door.WaitForText(MenuPrompt); !r) return r;
    return Quit(door);
  }

  static testing::AssertionResult Quit(Door& door) {
    Keys(door, "q");
    if (auto r = door.WaitForExit(); !r) return r;
    if (door.ExitCode() == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "exit code " << door.ExitCode() << '\n' << door.Dump();
  }
};

// Bob marks SECRET.ZIP with its password. Ann, on another node, neither sees nor
// receives it and is asked for the password herself; a logon on a third node and Ann's
// download leave Bob's basket as it was. Ann calls in over her line and types there.
TEST_F(Nodes, EachCallersMarksAndBasketAreTheirOwn) {
  CatalogueSlot freeFile = Entry("FREE.ZIP", "Free for all");
  CatalogueSlot secret = Entry("SECRET.ZIP", "Only with the password");
  secret.Password = "Swordfish";
  WriteBoard({freeFile, secret});
  fs::create_directories(At("incoming"));
  Door& ann = doors[0];
  Door& bob = doors[1];

  ASSERT_TRUE(StartNode(1, "Ann Node One", 10, true));
  ASSERT_TRUE(StartNode(2, "Bob Node Two", 10));
  ASSERT_TRUE(MarkFromList(bob, 2, "swordfish", "■[ 2] SECRET.ZIP"));
  ASSERT_TRUE(SlotAt(Catalogue(), 1).Marked);

  Keys(ann, "l");
  ASSERT_TRUE(ann.WaitForText(ListPrompt));
  EXPECT_EQ(ann.Console.RowText(3, 1, 16), " [ 2] SECRET.ZIP");
  Keys(ann, "n");
  ASSERT_TRUE(ann.WaitForText(MenuPrompt));
  ASSERT_TRUE(MarkFromList(ann, 1, "", "■[ 1] FREE.ZIP"));

  ASSERT_TRUE(StartNode(3, "Cat Node Three", 10));
  EXPECT_TRUE(Quit(doors[2]));

  Keys(ann, "d");
  ASSERT_TRUE(ann.WaitForText(BasketPrompt));
  EXPECT_EQ(ann.Console.RowText(5, 1, 10), " FREE.ZIP ");
  EXPECT_TRUE(ann.Console.Contains(" Total Download Bytes : [1280]"));
  EXPECT_FALSE(ann.Console.Contains("SECRET.ZIP"));
  Keys(ann, "a");
  ASSERT_TRUE(ann.WaitForText(" Filename : "));
  Keys(ann, "secret.zip\r");
  ASSERT_TRUE(ann.WaitForText("This file requires a password : "));
  Keys(ann, "\r");
  ASSERT_TRUE(ann.WaitForText(BasketPrompt));
  EXPECT_TRUE(ann.Console.Contains(" Total Download Bytes : [1280]"));

  bob.Type("d");
  ASSERT_TRUE(bob.WaitForText(BasketPrompt));
  EXPECT_EQ(bob.Console.RowText(5, 1, 12), " SECRET.ZIP ");
  EXPECT_TRUE(bob.Console.Contains(" Total Download Bytes : [2560]"));
  EXPECT_FALSE(bob.Console.Contains("FREE.ZIP"));

  ann.TypeCaller("c");
  ASSERT_TRUE(ann.WaitForText(" Logoff after download : "));
  ann.TypeCaller("n");
  ASSERT_TRUE(ann.WaitForSeen(DriverStarts));
  ASSERT_TRUE(Receive(ann, {"rz"}, At("incoming")));
  ASSERT_TRUE(ann.WaitForText("Transfer Successful!"));
  EXPECT_EQ(Received(At("incoming"), "FREE.ZIP"), std::string(1280, 'f'));
  EXPECT_EQ(Received(At("incoming"), "SECRET.ZIP"), "<not received>");
  ASSERT_TRUE(ann.WaitForText(MenuPrompt));

  bob.Type("p");
  ASSERT_TRUE(bob.WaitForText("YModem-[G] : "));
  bob.Type("x");
  ASSERT_TRUE(bob.WaitForText(" [ Current protocol : XModem ]"));
  ASSERT_TRUE(bob.WaitForText(BasketPrompt));
  EXPECT_EQ(bob.Console.RowText(5, 1, 12), " SECRET.ZIP ");
  bob.Type("q");
  ASSERT_TRUE(bob.WaitForText(MenuPrompt));
  bob.Type("l");
  ASSERT_TRUE(bob.WaitForText(ListPrompt));
  EXPECT_EQ(bob.Console.RowText(3, 1, 16), "■[ 2] SECRET.ZIP");
  EXPECT_EQ(bob.Console.RowText(2, 1, 14), " [ 1] FREE.ZIP");
  bob.Type("n");
  ASSERT_TRUE(bob.WaitForText(MenuPrompt));
  EXPECT_TRUE(Quit(ann));
  EXPECT_TRUE(Quit(bob));
}

// Two sysops confirm adds they began at the same time: each takes a slot of its own, the
// free one first. Two adds of one name: the later is refused at its confirmation.
TEST_F(Nodes, SysopsAddingAtOnceLoseNoEntry) {
  CatalogueSlot kept = Entry("KEPT.ZIP", "Here before");
  CatalogueSlot freed = Entry("GONE.ZIP", "Deleted");
  freed.Deleted = true;
  WriteBoard({kept, freed});
  for (const char* name : {"ONE.TXT", "TWO.TXT", "SAME.TXT"}) WriteTestFile(At("files/") + name, "x");
  ASSERT_TRUE(StartNode(1, "Sysop One", 100));
  ASSERT_TRUE(StartNode(2, "Sysop Two", 100));
  for (Door& door : {std::ref(doors[0]), std::ref(doors[1])}) ASSERT_TRUE(ToSysopMenu(door));

  ASSERT_TRUE(AddUpToReview(doors[0], "one.txt", "Added on node one"));
  ASSERT_TRUE(AddUpToReview(doors[1], "two.txt", "Added on node two"));
  ASSERT_TRUE(Confirm(doors[0]));
  ASSERT_TRUE(Confirm(doors[1]));
  std::string catalogue = Catalogue();
  ASSERT_EQ(catalogue.size(), 3u * 495);
  EXPECT_EQ(SlotAt(catalogue, 0).Name, "KEPT.ZIP");
  EXPECT_EQ(SlotAt(catalogue, 1).Name, "ONE.TXT");
  EXPECT_EQ(SlotAt(catalogue, 1).Desc[0], "Added on node one");
  EXPECT_EQ(SlotAt(catalogue, 2).Name, "TWO.TXT");
  EXPECT_EQ(SlotAt(catalogue, 2).RecordNo, 2);
  EXPECT_FALSE(SlotAt(catalogue, 2).Deleted);

  doors[1].Console.Watch("That file is already in the database!");
  doors[0].Type("\r");
  doors[1].Type("\r");
  for (Door& door : {std::ref(doors[0]), std::ref(doors[1])})
    ASSERT_TRUE(door.WaitForText(SysopMenuLine));
  ASSERT_TRUE(AddUpToReview(doors[0], "same.txt", "First"));
  ASSERT_TRUE(AddUpToReview(doors[1], "same.txt", "Second"));
  ASSERT_TRUE(Confirm(doors[0]));
  ASSERT_TRUE(Confirm(doors[1]));
  EXPECT_TRUE(doors[1].Console.Seen("That file is already in the database!"));
  catalogue = Catalogue();
  ASSERT_EQ(catalogue.size(), 4u * 495);
  EXPECT_EQ(SlotAt(catalogue, 3).Name, "SAME.TXT");
  EXPECT_EQ(SlotAt(catalogue, 3).Desc[0], "First");
  for (Door& door : {std::ref(doors[0]), std::ref(doors[1])}) {
    door.Type("\r");
    ASSERT_TRUE(door.WaitForText(SysopMenuLine));
    door.Type("q");
    ASSERT_TRUE(door.WaitForText(MenuPrompt));
    EXPECT_TRUE(Quit(door));
  }
}

// A sysop's edit goes onto the entry as it is at the confirmation: another sysop's
// change of another line and a caller's mark made meanwhile stay. An entry deleted and
// its slot taken by another file meanwhile is neither edited nor deleted.
TEST_F(Nodes, EditsAndDeletesGoOntoTheEntryAsItIsWhenConfirmed) {
  CatalogueSlot game = Entry("GAME.ZIP", "Old first line");
  WriteBoard({game});
  WriteTestFile(At("files/NEWER.TXT"), "x");
  Door& first = doors[0];
  Door& second = doors[1];
  ASSERT_TRUE(StartNode(1, "Sysop One", 100));
  ASSERT_TRUE(StartNode(2, "Sysop Two", 100));
  ASSERT_TRUE(ToSysopMenu(first));
  ASSERT_TRUE(EditUpToConfirm(first, "game.zip", 1, "New first line"));

  ASSERT_TRUE(ToSysopMenu(second));
  ASSERT_TRUE(EditUpToConfirm(second, "game.zip", 2, "Second line, node two"));
  second.Type("y");
  ASSERT_TRUE(second.WaitForText(SysopMenuLine));
  second.Type("q");
  ASSERT_TRUE(second.WaitForText(MenuPrompt));
  ASSERT_TRUE(MarkFromList(second, 1, "", "■[ 1] GAME.ZIP"));

  first.Type("y");
  ASSERT_TRUE(first.WaitForText(SysopMenuLine));
  Slot edited = SlotAt(Catalogue(), 0);
  EXPECT_EQ(edited.Desc[0], "New first line");
  EXPECT_EQ(edited.Desc[1], "Second line, node two");
  EXPECT_TRUE(edited.Marked);

  first.Console.Watch("That entry is no longer in the database!");
  first.Console.Watch("Delete file too");
  ASSERT_TRUE(DeleteUpToConfirm(first, "game.zip"));
  ASSERT_TRUE(ToSysopMenu(second));
  ASSERT_TRUE(DeleteUpToConfirm(second, "game.zip"));
  second.Type("y");
  ASSERT_TRUE(second.WaitForText("Delete file too [Y/N] : "));
  second.Type("n");
  ASSERT_TRUE(second.WaitForText(SysopMenuLine));
  ASSERT_TRUE(AddUpToReview(second, "newer.txt", "Took the freed slot"));
  ASSERT_TRUE(Confirm(second));
  second.Type("\r");
  ASSERT_TRUE(second.WaitForText(SysopMenuLine));
  ASSERT_TRUE(EditUpToConfirm(second, "newer.txt", 3, "A third line"));
  first.Type("y");
  ASSERT_TRUE(first.WaitForSeen("That entry is no longer in the database!"));
  ASSERT_TRUE(first.WaitForText(SysopMenuLine));
  EXPECT_FALSE(first.Console.Seen("Delete file too"));

  // Both edit NEWER.TXT at once, each one line: each keeps the other's.
  ASSERT_TRUE(EditUpToConfirm(first, "newer.txt", 1, "Renamed by node one"));
  second.Type("y");
  ASSERT_TRUE(second.WaitForText(SysopMenuLine));
  first.Type("y");
  ASSERT_TRUE(first.WaitForText(SysopMenuLine));
  ASSERT_TRUE(DeleteUpToConfirm(first, "newer.txt"));
  first.Type("y");
  ASSERT_TRUE(first.WaitForText("Delete file too [Y/N] : "));
  first.Type("n");
  ASSERT_TRUE(first.WaitForText(SysopMenuLine));
  std::string catalogue = Catalogue();
  ASSERT_EQ(catalogue.size(), 495u);
  Slot slot = SlotAt(catalogue, 0);
  EXPECT_EQ(slot.Name, "NEWER.TXT");
  EXPECT_TRUE(slot.Deleted);
  EXPECT_EQ(slot.Desc[0], "Renamed by node one");
  EXPECT_EQ(slot.Desc[2], "A third line");
  EXPECT_TRUE(fs::exists(At("files/GAME.ZIP")));
  EXPECT_TRUE(QuitFromSubmenu(first));
  EXPECT_TRUE(QuitFromSubmenu(second));
}

// Two sysops change two settings at once: the file keeps both.
TEST_F(Nodes, SettingsChangedOnTwoNodesKeepBoth) {
  WriteBoard({Entry("GAME.ZIP", "A game")});
  ASSERT_TRUE(StartNode(1, "Sysop One", 100));
  ASSERT_TRUE(StartNode(2, "Sysop Two", 100));
  for (Door& door : {std::ref(doors[0]), std::ref(doors[1])}) ASSERT_TRUE(ToSysopMenu(door));
  doors[0].Type("z");
  ASSERT_TRUE(doors[0].WaitForText("Enter new ZModem commandline : "));
  doors[1].Type("c");
  ASSERT_TRUE(doors[1].WaitForText("Enter new DSZ/GSZ filename : "));
  // The menu drawn again once the answer is written.
  auto menuAgain = [](Door& door, const std::string& prompt) {
    return door.WaitUntil([&] {
      return !door.Console.Contains(prompt) && door.Console.Contains(SysopMenuLine);
    });
  };
  doors[1].Type("gsz\r");
  ASSERT_TRUE(menuAgain(doors[1], "Enter new DSZ/GSZ filename : "));
  doors[0].Type("sz -w\r");
  ASSERT_TRUE(menuAgain(doors[0], "Enter new ZModem commandline : "));
  std::string settings = ReadTestFile(At("data/Stats2.Dat"));
  ASSERT_EQ(settings.size(), 1797u);
  EXPECT_EQ(Str(settings, 5, 255), "gsz");
  EXPECT_EQ(Str(settings, 517, 255), "sz -w");
  EXPECT_EQ(I16(settings, 2), 100);
  EXPECT_TRUE(QuitFromSubmenu(doors[0]));
  EXPECT_TRUE(QuitFromSubmenu(doors[1]));
}

// Records whose RecordNo fields name another slot: the call's start clears the leftover
// mark of the second, and each record goes back to its own slot, which it then names.
TEST_F(Nodes, ARecordGoesBackToItsOwnSlotWhateverItsRecordNoSays) {
  CatalogueSlot a = Entry("A.ZIP", "First");
  CatalogueSlot b = Entry("B.ZIP", "Second");
  b.Marked = true;
  WriteBoard({a, b});
  std::string catalogue = CatalogueRecord(0, a) + CatalogueRecord(0, b);
  WriteTestFile(At("data/Stats.Dat"), catalogue);
  ASSERT_TRUE(StartNode(1, "Ada Lovelace", 10));
  catalogue = Catalogue();
  ASSERT_EQ(catalogue.size(), 2u * 495);
  EXPECT_EQ(SlotAt(catalogue, 0).Name, "A.ZIP");
  EXPECT_EQ(SlotAt(catalogue, 1).Name, "B.ZIP");
  EXPECT_EQ(SlotAt(catalogue, 1).RecordNo, 1);
  EXPECT_FALSE(SlotAt(catalogue, 1).Marked);
  ASSERT_TRUE(MarkFromList(doors[0], 1, "", "■[ 1] A.ZIP"));
  EXPECT_EQ(SlotAt(Catalogue(), 1).Name, "B.ZIP");
  EXPECT_TRUE(Quit(doors[0]));
}

// The marks file rebuilt by another node's basket, deleted, or cut short while this
// caller works the basket: the basket stays this caller's and the call goes on.
TEST_F(Nodes, WhatAnotherNodeDoesToTheMarksFileEndsNoCall) {
  CatalogueSlot one = Entry("ONE.ZIP", "One");
  CatalogueSlot two = Entry("TWO.ZIP", "Two");
  CatalogueSlot three = Entry("THREE.ZIP", "Three");
  WriteBoard({one, two, three});
  Door& mine = doors[0];
  Door& other = doors[1];
  ASSERT_TRUE(StartNode(1, "Ada Lovelace", 10));
  ASSERT_TRUE(StartNode(2, "Other Node", 10));
  ASSERT_TRUE(MarkFromList(mine, 1, "", "■[ 1] ONE.ZIP"));
  ASSERT_TRUE(MarkFromList(other, 3, "", "■[ 3] THREE.ZIP"));
  mine.Type("d");
  ASSERT_TRUE(mine.WaitForText(BasketPrompt));
  other.Type("d");
  ASSERT_TRUE(other.WaitForText(BasketPrompt));
  EXPECT_EQ(ReadTestFile(At("data/Stats3.Dat")).substr(5, 9), "THREE.ZIP");

  mine.Type("a");
  ASSERT_TRUE(mine.WaitForText(" Filename : "));
  fs::remove(At("data/Stats3.Dat"));
  mine.Type("two.zip\r");
  ASSERT_TRUE(mine.WaitForText(" Total Download Bytes : [3840]"));
  ASSERT_TRUE(mine.WaitForText(BasketPrompt));
  EXPECT_EQ(mine.Console.RowText(5, 1, 9), " ONE.ZIP ");
  EXPECT_EQ(mine.Console.RowText(6, 1, 9), " TWO.ZIP ");
  EXPECT_EQ(ReadTestFile(At("data/Stats3.Dat")).size(), 2u * 22);

  mine.Type("d");
  ASSERT_TRUE(mine.WaitForText(" Filename : "));
  WriteTestFile(At("data/Stats3.Dat"), "short");
  mine.Type("one.zip\r");
  ASSERT_TRUE(mine.WaitForText(" Total Download Bytes : [2560]"));
  ASSERT_TRUE(mine.WaitForText(BasketPrompt));
  EXPECT_EQ(mine.Console.RowText(5, 1, 9), " TWO.ZIP ");
  EXPECT_EQ(ReadTestFile(At("data/Stats3.Dat")).size(), 2u * 22);

  other.Type("q");
  ASSERT_TRUE(other.WaitForText(MenuPrompt));
  other.Type("d");
  ASSERT_TRUE(other.WaitForText(BasketPrompt));
  EXPECT_EQ(other.Console.RowText(5, 1, 11), " THREE.ZIP ");
  EXPECT_TRUE(other.Console.Contains(" Total Download Bytes : [3840]"));
  EXPECT_TRUE(QuitFromSubmenu(mine));
  EXPECT_TRUE(QuitFromSubmenu(other));
}

}  // namespace
}  // namespace e2e
