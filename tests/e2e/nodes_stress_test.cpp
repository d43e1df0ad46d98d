// Eight doors on one data directory at once, each driven through its screen by what it
// asks for: four sysops adding, editing and deleting entries, every node's caller
// marking files from the list and in the basket, callers over their lines (two of them
// with no sysop's console), and now and then a door killed outright and called again.
// The run is bounded by the work it does, not by time. Afterwards every confirmed add is
// there and every confirmed edit kept, every record reads, each basket held only what
// its own caller marked, and a new call clears whatever flag a killed door left and
// works.
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "e2e/door_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int NodeCount = 8;
constexpr int SysopNodes = 4;      // nodes 1 to 4; each edits description line node + 1
constexpr int ActionsPerNode = 8;  // main menu commands, over all of a node's calls
constexpr int MaxKills = 5;
constexpr int BaseEntries = 12;
constexpr int SysopLevel = 100;
const std::string Password = "Secret";
constexpr auto RunLimit = std::chrono::seconds(200);  // only a hung run gets near this

std::string BaseName(int i) {
  return "BASE" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ZIP";
}
bool Protected(const std::string& name) {
  for (int i = 1; i < BaseEntries; i += 3)
    if (name == BaseName(i)) return true;
  return false;
}
std::string Trim(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the whole run has done to the catalogue, as far as the doors confirmed it.
struct Ledger {
  std::set<std::string> Added;        // confirmed and not deleted since
  std::set<std::string> MaybeAdded;   // a door was killed between its Y and the confirmation
  std::set<std::string> Deleted;      // confirmed
  // Per base entry and sysop node: the last confirmed value of that node's line, and one
  // that may or may not have been written.
  std::map<std::pair<std::string, int>, std::string> Edits, MaybeEdits;
  int Calls = 0, Kills = 0, Marks = 0, BasketsChecked = 0;
};

struct Node {
  int Number = 0;
  bool Sysop = false;
  bool Remote = false;
  bool Console = true;
  std::unique_ptr<Door> Run;
  std::mt19937 Rng;
  int Actions = 0;
  bool Quitting = false;  // typed Q at the main menu: the door is to end by itself
  bool Done = false;
  std::vector<std::string> Snapshot;  // the screen when keys were last typed

  // Within a sysop visit and its dialogues.
  bool VisitDone = false;
  int AddsBegun = 0, AddsInVisit = 0, EditsBegun = 0;
  std::string Adding, AddConfirming;
  std::string Deleting;
  bool DeleteConfirming = false;
  std::string Editing, EditValue;
  int EditField = -1;  // the field the edit dialogue asks for next, -1 outside it
  bool EditConfirming = false;
  std::vector<std::string> OwnAdds;  // confirmed, not deleted: what this sysop may delete

  // This call's marking: names whose mark the caller asked for, with the right password
  // where one is needed. The basket may show nothing else.
  std::set<std::string> Asked;
  std::string Choosing;
  char BasketOp = 0;

  int Random(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }
  bool Chance(int percent) { return Random(100) < percent; }
  Terminal& Screen() { return Remote ? Run->Caller : Run->Console; }
  int Rows() { return Remote ? 25 : 23; }
  std::vector<std::string> ScreenRows() {
    std::vector<std::string> rows;
    for (int row = 1; row <= Rows(); ++row) rows.push_back(Screen().RowText(row));
    return rows;
  }
  void Type(const std::string& keys) {
    Snapshot = ScreenRows();
    if (Remote)
      Run->TypeCaller(keys);
    else
      Run->Type(keys);
  }
  // The door has drawn something since the last keys and waits with the cursor behind
  // this line's text.
  bool Waiting(std::string& line, std::string& above) {
    if (ScreenRows() == Snapshot) return false;
    int row = Screen().CursorRow(), col = Screen().CursorCol();
    line = col > 1 ? Screen().RowText(row, 1, col - 1) : "";
    above = row > 1 ? Trim(Screen().RowText(row - 1)) : "";
    return true;
  }
  bool Shows(const std::string& text) { return Screen().Contains(text); }
};

struct Board {
  TempDirectory Dir;
  Ledger Book;
  std::vector<Node> Nodes;
  std::string Failures;

  std::string At(const std::string& relative) const { return Dir.Path + "/" + relative; }

  void Prepare() {
    fs::create_directories(At("data"));
    fs::create_directories(At("files"));
    std::string catalogue;
    for (int i = 0; i < BaseEntries; ++i) {
      CatalogueSlot slot;
      slot.FileName = BaseName(i);
      slot.Desc = "Base entry " + std::to_string(i);
      if (Protected(slot.FileName)) slot.Password = Password;
      catalogue += CatalogueRecord(i, slot);
      WriteTestFile(At("files/" + slot.FileName), std::string(100 + i, 'b'));
    }
    WriteTestFile(At("data/Stats.Dat"), catalogue);
    WriteTestFile(At("data/Stats2.Dat"), SettingsRecord(SysopLevel));
    for (int n = 1; n <= SysopNodes; ++n)
      for (int k = 0; k < ActionsPerNode * 3; ++k) WriteTestFile(At("files/") + AddName(n, k), "a");
    Nodes.resize(NodeCount);
    for (int n = 1; n <= NodeCount; ++n) {
      Node& node = Nodes[n - 1];
      node.Number = n;
      node.Sysop = n <= SysopNodes;
      node.Remote = n > 4;
      node.Console = n < 7;
      node.Rng.seed(1000 + n);
    }
  }

  static std::string AddName(int node, int k) {
    return "N" + std::to_string(node) + "A" + std::to_string(k) + ".TXT";
  }

  testing::AssertionResult Call(Node& node) {
    std::string name = "Node " + std::to_string(node.Number);
    int level = node.Sysop ? SysopLevel : 10;
    DoorOptions options;
    options.Args = NodeArgs(Dir.Path, node.Number,
                            node.Remote ? RemoteDoorSys(name, level, 60, 38400, true, node.Number)
                                        : DoorSys(name, level, 60, true, node.Number));
    options.CallerLine = node.Remote;
    options.Console = node.Console;
    node.Run = std::make_unique<Door>();
    node.Snapshot.clear();
    node.Quitting = false;
    node.VisitDone = false;
    node.EditField = -1;
    node.AddsInVisit = 0;
    node.Adding.clear();
    node.Asked.clear();
    ++Book.Calls;
    return node.Run->Start(Dir.Path, options);
  }

  // A door killed while its Y may or may not have gone through leaves that change
  // unknown; the next call on the node starts afresh.
  void Kill(Node& node) {
    node.Run->Kill(SIGKILL);
    node.Run->WaitForExit();
    ++Book.Kills;
    if (!node.AddConfirming.empty()) Book.MaybeAdded.insert(node.AddConfirming);
    if (node.DeleteConfirming) {
      Book.Added.erase(node.Deleting);
      Book.MaybeAdded.insert(node.Deleting);
      std::erase(node.OwnAdds, node.Deleting);
    }
    if (node.EditConfirming) Book.MaybeEdits[{node.Editing, node.Number}] = node.EditValue;
    node.AddConfirming.clear();
    node.DeleteConfirming = false;
    node.EditConfirming = false;
  }

  void Fail(Node& node, const std::string& what) {
    Failures += "node " + std::to_string(node.Number) + ": " + what + "\n" + node.Run->Dump();
  }

  // The names on the basket's screen, each of which this caller must have asked for. A
  // caller's terminal may show the screen lower down: it starts below the header.
  void CheckBasket(Node& node) {
    ++Book.BasketsChecked;
    int header = node.Screen().FindRow(" Name ");
    for (int row = header + 2; header > 0 && row <= node.Rows(); ++row) {
      std::string text = node.Screen().RowText(row);
      if (text.find("───") != std::string::npos) break;
      std::string name = Trim(node.Screen().RowText(row, 2, 15));
      if (!name.empty() && !node.Asked.count(name))
        Fail(node, "the basket shows " + name + ", which this caller did not mark");
    }
  }

  void MainMenu(Node& node) {
    if (node.Actions >= ActionsPerNode) {
      node.Quitting = true;
      node.Type("q");
      return;
    }
    ++node.Actions;
    int pick = node.Random(10);
    if (node.Sysop && pick < 6) {
      node.VisitDone = false;
      node.Type("s");
    } else if (pick < (node.Sysop ? 8 : 6)) {
      node.Type("l");
    } else if (pick < 9) {
      node.Type("d");
    } else {
      node.Quitting = true;
      node.Type("q");
    }
  }

  void SysopMenu(Node& node) {
    if (node.EditConfirming) {
      Book.Edits[{node.Editing, node.Number}] = node.EditValue;
      Book.MaybeEdits.erase({node.Editing, node.Number});
      node.EditConfirming = false;
    }
    if (node.VisitDone) {
      node.Type("q");
      return;
    }
    node.VisitDone = true;
    int pick = node.Random(10);
    node.Type(pick < 4 ? "a" : pick < 7 || node.OwnAdds.empty() ? "e" : "d");
  }

  void AddPrompt(Node& node) {
    if (!node.AddConfirming.empty()) {
      Book.Added.insert(node.AddConfirming);
      node.OwnAdds.push_back(node.AddConfirming);
      node.AddConfirming.clear();
    }
    if (node.AddsInVisit == 3 || (node.AddsInVisit > 0 && node.Chance(40))) {
      node.AddsInVisit = 0;
      node.Adding.clear();
      node.Type("\r");
      return;
    }
    ++node.AddsInVisit;
    node.Adding = AddName(node.Number, node.AddsBegun++);
    node.Type(node.Adding + "\r");
  }

  void Review(Node& node) {
    if (node.Chance(10)) {
      node.Type("n");
      return;
    }
    node.AddConfirming = node.Adding;
    node.Type("y");
  }

  void EditName(Node& node) {
    node.Editing = BaseName(node.Random(BaseEntries));
    node.EditValue = "Node " + std::to_string(node.Number) + " edit " +
                     std::to_string(node.EditsBegun++);
    node.EditField = 0;
    node.Type(node.Editing + "\r");
  }

  // The fields come in this order, and the entry shown before them has the same labels:
  // only the field asked for next is answered. An answer typed while the entry is still
  // being drawn waits for that field's input.
  static std::string EditLabel(int field) {
    if (field == 0) return "Filename : ";
    if (field <= 10) return AlignedDesc(field) + ": ";
    return field == 11 ? "SecLevel : " : "Password : ";
  }
  static std::string AlignedDesc(int k) {
    std::string label = "Desc" + std::to_string(k);
    return label + std::string(9 - label.size(), ' ');
  }

  void EditFieldAsked(Node& node) {
    bool own = node.EditField == node.Number + 1;
    node.EditField = node.EditField == 12 ? -1 : node.EditField + 1;
    node.Type(own ? node.EditValue + "\r" : "\r");
  }

  void DeleteName(Node& node) {
    node.Deleting = node.OwnAdds[node.Random(static_cast<int>(node.OwnAdds.size()))];
    node.Type(node.Deleting + "\r");
  }

  void Deleted(Node& node) {
    Book.Added.erase(node.Deleting);
    Book.Deleted.insert(node.Deleting);
    std::erase(node.OwnAdds, node.Deleting);
    node.DeleteConfirming = false;
    node.Type("n");
  }

  void PagePrompt(Node& node) {
    if (node.Chance(55)) {
      node.Type("m");
      return;
    }
    node.Type(node.Chance(50) ? "y" : "n");
  }

  // "Mark which file [1-N], ...": one of the page's entries, its name read off its row.
  // A caller's terminal may have scrolled the top of the page away: only the entries it
  // still shows are chosen, and none when it shows none.
  void MarkWhich(Node& node) {
    std::vector<std::pair<int, std::string>> shown;
    for (int row = 1; row <= node.Rows(); ++row) {
      std::string label = node.Screen().RowText(row, 2, 4);
      int n = std::atoi(label.c_str() + 1);
      if (label.front() == '[' && label.back() == ']' && n > 0)
        shown.emplace_back(n, Trim(node.Screen().RowText(row, 7, 12)));
    }
    if (shown.empty()) {
      node.Type("\r");
      return;
    }
    auto [n, name] = shown[node.Random(static_cast<int>(shown.size()))];
    node.Choosing = name;
    if (!Protected(name)) node.Asked.insert(name);
    ++Book.Marks;
    node.Type(std::to_string(n) + "\r");
  }

  void PasswordAsked(Node& node) {
    if (node.Chance(70)) {
      node.Asked.insert(node.Choosing);
      node.Type(Password + "\r");
    } else {
      node.Type("wrong\r");
    }
  }

  void Basket(Node& node) {
    CheckBasket(node);
    int pick = node.Random(20);
    node.BasketOp = pick < 7 ? 'a' : pick < 10 ? 'd' : 0;
    node.Type(pick < 7 ? "a" : pick < 10 ? "d" : pick < 13 ? "p" : "q");
  }

  // A name for the basket's add (any entry, even one deleted meanwhile) or delete.
  void BasketName(Node& node) {
    std::string name;
    if (node.BasketOp == 'd' && !node.Asked.empty()) {
      auto it = node.Asked.begin();
      std::advance(it, node.Random(static_cast<int>(node.Asked.size())));
      name = *it;
    } else if (!Book.Added.empty() && node.Chance(30)) {
      auto it = Book.Added.begin();
      std::advance(it, node.Random(static_cast<int>(Book.Added.size())));
      name = *it;
    } else {
      name = BaseName(node.Random(BaseEntries));
    }
    node.Choosing = name;
    if (node.BasketOp == 'a' && !Protected(name)) node.Asked.insert(name);
    node.Type(name + "\r");
  }

  // One look at a node: answer what its door asks, if it asks anything.
  void Serve(Node& node) {
    if (node.Done) return;
    if (node.Run->Ended) {
      if (!node.Quitting || node.Run->ExitCode() != 0) {
        Fail(node, "the door ended by itself");
        node.Done = true;
        return;
      }
      if (node.Actions >= ActionsPerNode) {
        node.Done = true;
        return;
      }
      if (auto started = Call(node); !started) Fail(node, started.message());
      return;
    }
    std::string line, above;
    if (!node.Waiting(line, above)) return;
    bool killNow = Book.Kills < MaxKills && node.Random(40) == 0;
    if (!Answer(node, line, above)) return;
    if (killNow) {
      Kill(node);
      if (auto started = Call(node); !started) Fail(node, started.message());
    }
  }

  // False when the door is not waiting for anything this run answers (still drawing).
  bool Answer(Node& node, const std::string& line, const std::string& above) {
    const std::string desc = "Enter Description line [";
    if (node.Shows(std::string(PauseText))) {  // the logo, its cursor on the pause's first column
      node.Type(" ");
    } else if (EndsWith(line, "[ Which ] : ")) {
      if (node.Shows("Add a File"))
        SysopMenu(node);
      else
        MainMenu(node);
    } else if (line == ": " && above == "Filename [ENTER] to quit") {
      AddPrompt(node);
    } else if (line == ": " && above == "Enter LOWEST security level allowed to DL this file") {
      node.Type("\r");
    } else if (line == ": " && above == "Password [ENTER] for none") {
      node.Type("\r");
    } else if (line == ": " && above.compare(0, desc.size(), desc) == 0) {
      node.Type(above.compare(0, desc.size() + 2, desc + "1/") == 0
                    ? "Added on node " + std::to_string(node.Number) + "\r"
                    : "\r");
    } else if (EndsWith(line, "Is this ok [Y/N] : ")) {
      Review(node);
    } else if (EndsWith(line, "add to database anyway [Y/N] : ")) {
      node.Type("y");
    } else if (line == ": " && above.find("Enter filename to edit") == 0) {
      EditName(node);
    } else if (node.EditField >= 0 && line == EditLabel(node.EditField)) {
      EditFieldAsked(node);
    } else if (EndsWith(line, "This ok [Y/N] : ")) {
      node.EditConfirming = true;
      node.Type("y");
    } else if (line == ": " && above.find("Enter filename to delete") == 0) {
      DeleteName(node);
    } else if (EndsWith(line, "Delete this entry [Y/N] : ")) {
      node.DeleteConfirming = true;
      node.Type("y");
    } else if (EndsWith(line, "Delete file too [Y/N] : ")) {
      Deleted(node);
    } else if (EndsWith(line, "More : [Y]es [N]o [M]ark : ")) {
      PagePrompt(node);
    } else if (EndsWith(line, "[ENTER] for none : ")) {
      MarkWhich(node);
    } else if (EndsWith(line, "This file requires a password : ")) {
      PasswordAsked(node);
    } else if (EndsWith(line, "[Q]uit : ")) {
      Basket(node);
    } else if (line == " Filename : ") {
      BasketName(node);
    } else if (EndsWith(line, "YModem-[G] : ")) {
      node.Type(std::string(1, "zyxg"[node.Random(4)]));
    } else {
      return false;
    }
    return true;
  }

  bool AllDone() const {
    for (const Node& node : Nodes)
      if (!node.Done) return false;
    return true;
  }

  void Drive() {
    for (Node& node : Nodes)
      if (auto started = Call(node); !started) Fail(node, started.message());
    auto deadline = Clock::now() + RunLimit;
    while (!AllDone() && Failures.empty() && Clock::now() < deadline) {
      std::vector<Door*> doors;
      for (Node& node : Nodes)
        if (!node.Done) doors.push_back(node.Run.get());
      PumpDoors(doors, Millis{50});
      for (Node& node : Nodes) Serve(node);
    }
    bool timeUp = Failures.empty();
    for (Node& node : Nodes) {
      if (node.Done || !timeUp) continue;
      std::string line, above;
      bool waiting = node.Waiting(line, above);
      Fail(node, "still at work when the run's time was up, " +
                     std::string(waiting ? "waiting at \"" + line + "\" below \"" + above + "\""
                                         : "the screen as it was at the last keys") +
                     ", edit field " + std::to_string(node.EditField));
    }
  }

  int FlagWaits() const {
    int waits = 0;
    for (const Node& node : Nodes)
      for (const std::string* seen : {&node.Run->Console.Received, &node.Run->Caller.Received})
        for (size_t at = seen->find("Waiting to access"); at != std::string::npos;
             at = seen->find("Waiting to access", at + 1))
          ++waits;
    return waits;
  }
};

TEST(NodesStress, EightDoorsAtOnceLoseNothingAndLeaveAWorkingBoard) {
  Board board;
  board.Prepare();
  auto began = Clock::now();
  board.Drive();
  ASSERT_EQ(board.Failures, "");
  const Ledger& book = board.Book;

  std::string catalogue = ReadTestFile(board.At("data/Stats.Dat"));
  ASSERT_EQ(catalogue.size() % 495, 0u) << "a torn record";
  std::map<std::string, int> inUse;
  for (size_t at = 0; at < catalogue.size(); at += 495) {
    EXPECT_EQ(I32(catalogue, at), static_cast<int32_t>(at / 495)) << "RecordNo, slot " << at / 495;
    EXPECT_LE(U8(catalogue, at + 4), 12) << "name of slot " << at / 495;
    if (U8(catalogue, at + 481) == 0) ++inUse[Str(catalogue, at + 4, 12)];
  }
  for (int i = 0; i < BaseEntries; ++i) EXPECT_EQ(inUse[BaseName(i)], 1) << BaseName(i);
  for (const std::string& name : book.Added) EXPECT_EQ(inUse[name], 1) << "confirmed add " << name;
  for (const std::string& name : book.MaybeAdded) EXPECT_LE(inUse[name], 1) << name;
  for (const std::string& name : book.Deleted) EXPECT_EQ(inUse[name], 0) << "deleted " << name;

  // Each sysop's line of each base entry holds that sysop's last confirmed edit of it.
  for (size_t at = 0; at < catalogue.size(); at += 495) {
    std::string name = Str(catalogue, at + 4, 12);
    if (name.compare(0, 4, "BASE") != 0 || U8(catalogue, at + 481) != 0) continue;
    for (int n = 1; n <= SysopNodes; ++n) {
      std::string line = Str(catalogue, at + 17 + 46 * n, 45);
      auto confirmed = book.Edits.find({name, n});
      auto maybe = book.MaybeEdits.find({name, n});
      std::string want = confirmed == book.Edits.end() ? "" : confirmed->second;
      if (maybe != book.MaybeEdits.end() && line == maybe->second) continue;
      EXPECT_EQ(line, want) << name << ", the line of node " << n;
    }
  }
  bool flagLeft = Exists(board.At("data/busy.$$$"));
  if (flagLeft) {
    EXPECT_GT(book.Kills, 0) << "a busy flag left with no door killed";
  }

  // A new call: through the whole list and out again, leaving no flag.
  Node fresh;
  fresh.Number = 1;
  fresh.Sysop = true;
  ASSERT_TRUE(board.Call(fresh));
  Door& door = *fresh.Run;
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.Type(" ");
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  EXPECT_FALSE(Exists(board.At("data/busy.$$$")));
  const std::string listPrompt = "More : [Y]es [N]o [M]ark : ";
  door.Type("l");
  ASSERT_TRUE(door.WaitForText(listPrompt));
  for (int page = 0; page < 100 && !door.Console.Contains(MenuPrompt); ++page) {
    door.Type("y");
    ASSERT_TRUE(door.WaitUntil([&] {
      return door.Console.Contains(listPrompt) || door.Console.Contains(MenuPrompt);
    }));
  }
  ASSERT_TRUE(door.WaitForText(MenuPrompt));
  door.Type("q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  EXPECT_FALSE(Exists(board.At("data/busy.$$$")));
  EXPECT_EQ(ReadTestFile(board.At("data/Stats3.Dat")).size(), 22u);

  int edits = static_cast<int>(book.Edits.size());
  std::cout << "8 doors: " << book.Calls << " calls, " << book.Kills << " killed, "
            << book.Added.size() + book.Deleted.size() << " adds confirmed ("
            << book.Deleted.size() << " deleted again, " << book.MaybeAdded.size()
            << " left unknown by a kill), " << edits << " entry lines edited, " << book.Marks
            << " marks asked for, " << book.BasketsChecked << " baskets checked, "
            << board.FlagWaits() << " waits for another node's flag, busy flag "
            << (flagLeft ? "left by a killed door" : "not left") << ", "
            << std::chrono::duration_cast<Millis>(Clock::now() - began).count() << " ms\n";
  if (testing::Test::HasFailure())
    for (Node& node : board.Nodes) std::cout << node.Run->Dump();
}

}  // namespace
}  // namespace e2e
