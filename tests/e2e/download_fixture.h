#pragma once
// A remote call that downloads: three files in the catalogue (and a fourth that is not
// marked), the drop file of a caller on COM1, and the steps from the main menu to the
// driver's run.
#include <filesystem>
#include <random>
#include <sstream>

#include "e2e/receiver.h"

namespace e2e {

// Every byte value, the telnet escape and the flow-control characters among them.
inline std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

inline std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct TestFile {
  std::string Name;
  std::string Bytes;
};

// Sizes in whole XModem blocks, so that XModem's padding leaves every file as it was.
inline const std::vector<TestFile>& Files() {
  static const std::vector<TestFile> files = {
      {"SMALL.TXT", RandomBytes(1280, 1)},
      {"LARGE.BIN", RandomBytes(2 * 1024 * 1024 + 4096, 2)},
      {"MIDDLE.ZIP", RandomBytes(38400, 3)},
  };
  return files;
}

inline std::string Settings(const std::string& driver, bool logoffToggle) {
  std::string r(1797, '\0');
  auto put = [&](size_t at, const std::string& text) {
    r[at] = static_cast<char>(text.size());
    r.replace(at + 1, text.size(), text);
  };
  r[0] = logoffToggle;
  r[1] = 1;
  r[2] = '\xFF';  // no sysop level within reach: 32767
  r[3] = '\x7F';
  r[4] = 1;
  put(5, driver);
  put(517, "sz");
  put(773, "sb");
  put(1029, "sb -g");
  put(1285, "sx");
  return r;
}

// What the driver's adapter says on the sysop's console just before lrzsz starts: from
// then on the receiver's first bytes reach the driver, not the door.
inline const std::string DriverStarts = "dsz: runs ";

struct DownloadCall : DoorTest {
  std::string Incoming;
  bool Local = false;     // the caller at the door's own keyboard
  bool Headless = false;  // no sysop's screen: the caller's is the one to watch

  void Keys(std::string_view keys) { Local ? door.Type(keys) : door.TypeCaller(keys); }
  testing::AssertionResult WaitFor(std::string_view text, Millis timeout = DefaultWait) {
    return Headless ? door.WaitForCallerText(text, timeout) : door.WaitForText(text, timeout);
  }

  void SetUp() override {
    Incoming = At("incoming");
    std::filesystem::create_directory(Incoming);
    door.Console.Watch(DriverStarts);
    for (const TestFile& file : Files()) door.Console.Watch("sx files/node1/" + file.Name);
  }

  // The three files in the catalogue, and a fourth entry that is not marked.
  void WriteCatalogue(const std::string& driver = "dsz", bool logoffToggle = true) {
    std::filesystem::create_directory(At("data"));
    std::filesystem::create_directory(At("files"));
    std::string catalogue;
    int32_t record = 0;
    for (const TestFile& file : Files()) {
      CatalogueSlot slot;
      slot.FileName = file.Name;
      slot.Desc = "About " + file.Name;
      catalogue += CatalogueRecord(record++, slot);
      WriteTestFile(At("files/" + file.Name), file.Bytes);
    }
    CatalogueSlot other;
    other.FileName = "OTHER.ZIP";
    other.Desc = "Not marked";
    other.Password = "secret";
    catalogue += CatalogueRecord(record++, other);
    WriteTestFile(At("files/OTHER.ZIP"), "other");
    WriteTestFile(At("data/Stats.Dat"), catalogue);
    WriteTestFile(At("data/Stats2.Dat"), Settings(driver, logoffToggle));
  }

  testing::AssertionResult StartRemote(DoorOptions options = {}) {
    std::string doorSys = RemoteDoorSys("Grace Hopper", 100, 60);
    if (auto started = StartOnStdio(doorSys, options); !started) return started;
    return ToMenu();
  }

  testing::AssertionResult ToMenu() {
    if (auto logo = WaitFor(PauseText); !logo) return logo;
    Keys(" ");
    return WaitFor(MenuPrompt);
  }

  bool Marked(int record) { return U8(ReadTestFile(At("data/Stats.Dat")), record * 495 + 482) != 0; }

  // From the main menu into the basket and back, the protocol changed there.
  void ChooseProtocol(std::string_view key, std::string_view name) {
    Keys("d");
    ASSERT_TRUE(WaitFor("[Q]uit : "));
    Keys("p");
    ASSERT_TRUE(WaitFor("YModem-[G] : "));
    Keys(key);
    ASSERT_TRUE(WaitFor(" [ Current protocol : " + std::string(name) + " ]"));
    Keys("q");
    ASSERT_TRUE(WaitFor(MenuPrompt));
  }

  // From the main menu into the basket, the three files added by name.
  void FillBasket() {
    Keys("d");
    ASSERT_TRUE(WaitFor(" Total Download Bytes : [0]"));
    size_t total = 0;
    for (const TestFile& file : Files()) {
      ASSERT_TRUE(WaitFor("[Q]uit : "));
      Keys("a");
      ASSERT_TRUE(WaitFor(" Filename : "));
      Keys(file.Name + "\r");
      total += file.Bytes.size();
      ASSERT_TRUE(WaitFor(" Total Download Bytes : [" + std::to_string(total) + "]"));
    }
    ASSERT_TRUE(WaitFor("[Q]uit : "));
  }

  // "Continue", the log-off question answered.
  void Continue(bool logoff) {
    Keys("c");
    ASSERT_TRUE(WaitFor(" Logoff after download : "));
    Keys(logoff ? "y" : "n");
  }

  // The basket filled with the three files and received with rz behind a relay, as a
  // terminal program receives it.
  void DownloadBatchWithZModem() {
    FillBasket();
    Continue(false);
    ASSERT_TRUE(door.WaitForCallerText("Sending marked file(s), prepare for download"));
    ASSERT_TRUE(door.WaitForSeen(DriverStarts));
    ASSERT_TRUE(Receive(door, {"rz"}, Incoming));
    ASSERT_TRUE(door.WaitForText("Transfer Successful!"));
    ExpectAllReceived();
  }

  void ExpectAllReceived() {
    for (const TestFile& file : Files())
      EXPECT_TRUE(Received(Incoming, file.Name) == file.Bytes) << file.Name << " differs";
  }

  std::vector<std::string> BatchLog(const std::string& protocol) {
    std::vector<std::string> lines = {"Successful transfer", "Downloaded : "};
    for (const TestFile& file : Files()) lines.push_back(std::string(13, ' ') + file.Name);
    lines.push_back("Protocol " + protocol);
    return lines;
  }

  // The activity log from its first line after the call's entry lines.
  std::vector<std::string> LogAfterEntry() {
    std::vector<std::string> lines = LogLines(ReadTestFile(At("activity.log")));
    return lines.size() > 3 ? std::vector<std::string>(lines.begin() + 3, lines.end()) : lines;
  }

  void ExpectEmptyBasketNext() {
    ASSERT_TRUE(WaitFor(MenuPrompt));
    Keys("d");
    EXPECT_TRUE(WaitFor(" Total Download Bytes : [0]"));
    for (const TestFile& file : Files()) EXPECT_FALSE(door.Console.Contains(file.Name));
  }
};

}  // namespace e2e
