// The sysop's console of a local logon: catalogue entries added from archives that
// carry a FILE_ID.DIZ (through the pkunzip, arj and lha adapters) and from typed lines,
// edited and deleted, as the caller's file list then shows them; the log deletion at
// the end of the call. Then the adapters on their own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/door_fixture.h"
#include "e2e/receiver.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Plays the sysop at the menu, then reads back what the door stored, and tests the archive
// adapters without a door. The SysopCall tests build archives with RunIn and StoredLzh, answer
// each dialogue prompt by prompt through the waiting helpers, and check both the screen and the
// fixed-size records in the data directory. Keys go out only after their prompt has come, as an
// early one could answer another question. The ArchiveTools tests start the adapters, which lie
// beside the door's binary, with a DOS command line and look at the files and messages they leave.
std::string ToolPath(const std::string& name) {
  return (fs::path(QUARRYBOX_BINARY).parent_path() / name).string();
}

// Runs a program in a directory, never through a shell, with its output into errFile
// (or nowhere); returns its exit code, -1 when it did not end normally.
int RunIn(const std::string& dir, const std::vector<std::string>& argv,
          const std::vector<std::string>& env = {}, const std::string& errFile = "") {
  // The child leaves only through execvp or _exit. A plain exit would run the test program's own
  // exit handlers and flush its buffered output a second time.
  pid_t pid = fork();
  if (pid == 0) {
    // Only the child changes directory; the test process stays where it is. A relative errFile
    // would be opened inside dir, as this comes first.
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    int err = errFile.empty() ? null : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    // Set before execvp, so a PATH among these entries also governs the search for the program.
    // The strings need no copy, as they live until the exec replaces the process.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if the program could not be started; 127 is also what a shell reports for that.
    _exit(127);
  }
  int status = 0;
  // A failed fork skips waitpid, which would otherwise be asked to wait for process -1, meaning
  // any child.
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The reflected CRC-16 with polynomial 0xA001, starting from 0 and taking the low bit first, as
// LZH headers use it. The single byte 0x01 gives 0xC0C1, and empty data gives 0.
uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  // Low byte first: 320 is 0x0140, so in two bytes it becomes 40 01. More than four bytes would
  // shift a 32-bit value by its full width, which is undefined.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// An LZH archive of stored (-lh0-) members with level 0 headers; lhasa reads these, and
// nothing on the machine writes them.
std::string StoredLzh(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string archive;
  for (const auto& [name, data] : members) {
    // The body starts at the method name because the length and checksum bytes before it cover
    // only what follows them. They can be computed only when the body is complete.
    std::string body = "-lh0-";
    // Packed size, then original size: stored data is not compressed, so they are equal.
    PutLe(body, static_cast<uint32_t>(data.size()), 4);
    PutLe(body, static_cast<uint32_t>(data.size()), 4);
    PutLe(body, 0x0000, 2);  // time
    PutLe(body, 0x5821, 2);  // date: 1 January 2024
    body += '\x20';          // archive attribute
    body += '\0';            // header level
    body += static_cast<char>(name.size());
    body += name;
    PutLe(body, Crc16(data), 2);
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    // The length must fit in one byte. Without the name the body takes 22 bytes, so "file_id.diz"
    // with its 11 letters gives 33, and a name may have at most 233.
    archive += static_cast<char>(body.size());
    archive += static_cast<char>(sum & 0xFF);
    archive += body + data;
  }
  // A zero where the next header's length would stand marks the end of the archive.
  return archive + '\0';
}

// Only the signature and the size are real; the rest is filler, so this is no picture that a
// viewer could show.
std::string GifFile(int width, int height) {
  std::string gif = "GIF89a";
  PutLe(gif, width, 2);
  PutLe(gif, height, 2);
  // The length is given because the literal holds zero bytes; without it the string would end at
  // the first one.
  gif += std::string("\x80\0\0", 3);
  return gif + std::string(40, 'p');
}

// Compared with the whole row, so the menu counts as ready only when nothing has been typed after
// the prompt.
const std::string SysopPromptLine = Padded(Repeat("─", 23) + "[ Which ] : ");
constexpr int SysopPromptRow = 21;
constexpr int MainPromptRow = 15;

struct SysopCall : DoorTest {
  // The members are prepared here and not in files, where a loose FILE_ID.DIZ would spoil the
  // check that the door leaves none behind.
  std::string Stage() const { return At("stage"); }

  // GAMES.ZIP, TOOLS.ARJ and DOCS.LZH each with a FILE_ID.DIZ, and PIC.GIF.
  void MakeFiles() {
    fs::create_directories(At("files"));
    fs::create_directories(Stage());
    WriteTestFile(Stage() + "/FILE_ID.DIZ", "Games galore\r\nThe second line of the games\r\n");
    WriteTestFile(Stage() + "/game.exe", std::string(3000, 'g'));
    ASSERT_EQ(RunIn(Stage(), {"zip", "-q", At("files/GAMES.ZIP"), "FILE_ID.DIZ", "game.exe"}), 0);
    // Overwrites the description just packed into GAMES.ZIP, so each archive must be made before
    // the next description is written.
    WriteTestFile(Stage() + "/FILE_ID.DIZ", "Tools for the sysop\r\n");
    WriteTestFile(Stage() + "/tool.com", std::string(2000, 't'));
    ASSERT_EQ(RunIn(Stage(), {"arj", "a", "-y", At("files/TOOLS.ARJ"), "FILE_ID.DIZ", "tool.com"}),
              0);
    // The lower-case member name makes the door find its FILE_ID.DIZ without regard to case.
    WriteTestFile(At("files/DOCS.LZH"),
              StoredLzh({{"readme.txt", "Read me first\r\n"},
                         {"file_id.diz", "Documents, stored in an LZH\r\nline two\r\n"}}));
    WriteTestFile(At("files/PIC.GIF"), GifFile(320, 200));
  }

  testing::AssertionResult AtSysopMenu() {
    if (door.WaitUntil([&] { return door.Console.RowText(SysopPromptRow) == SysopPromptLine; }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the sysop menu's prompt did not come\n" << door.Dump();
  }

  testing::AssertionResult AtMainMenu() {
    if (door.WaitUntil([&] { return door.Console.RowText(MainPromptRow) == PromptLine; }))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the main menu's prompt did not come\n" << door.Dump();
  }

  // Name, empty level and password; the review screen is up when this returns.
  testing::AssertionResult AddUpToReview(const std::string& typedName) {
    // The first prompt that fails to come ends the dialogue, so no later answer is typed into a
    // wrong place.
    if (auto r = door.WaitForText("Filename [ENTER] to quit"); !r) return r;
    door.Type(typedName + "\r");
    if (auto r = door.WaitForText("Enter LOWEST security level"); !r) return r;
    door.Type("\r");
    if (auto r = door.WaitForText("Password [ENTER] for none"); !r) return r;
    door.Type("\r");
    // The last answer has only been typed; callers wait for what follows, which is the review
    // question after a description was found and the first description line for PIC.GIF.
    return testing::AssertionSuccess();
  }

  std::string ListRow(int number, const std::string& name, const std::string& desc) {
    // Read from the disk, since the size of a packed archive is not known beforehand. The name and
    // the bracketed size take 12 columns each: GAMES.ZIP gets 3 blanks after it. With 6 columns
    // for the number and 3 blanks before the text, descriptions start after column 33, where the
    // tests expect the second line too. A name over 12 characters would make the blank count wrap
    // around.
    std::string size = "[" + std::to_string(fs::file_size(At("files/" + name))) + "]";
    return Padded(" [ " + std::to_string(number) + "] " + name +
                  std::string(12 - name.size(), ' ') + std::string(12 - size.size(), ' ') + size +
                  "   " + desc);
  }
};

TEST_F(SysopCall, AddFromArchivesAndTypedLinesEditDeleteAndKillTheLog) {
  MakeFiles();
  ASSERT_TRUE(ToMainMenu());
  const Terminal& screen = door.Console;
  door.Type("S");
  ASSERT_TRUE(AtSysopMenu());
  EXPECT_EQ(screen.RowText(5), Padded(std::string(14, ' ') + Repeat("─", 9) +
                                      "[ A ]───[ Add a File              ]"));

  door.Type("A");
  // Typed in mixed case on purpose: the catalogue check further down expects the names in
  // capitals. The order matters as well, as it sets the record numbers 0 to 2, with PIC.GIF
  // following as 3.
  const struct {
    const char* Typed;
    const char* Desc1;
    const char* Desc2;
  } archives[] = {
      {"games.zip", "Games galore", "The second line of the games"},
      {"Tools.Arj", "Tools for the sysop", ""},
      {"DOCS.LZH", "Documents, stored in an LZH", "line two"},
  };
  for (const auto& a : archives) {
    ASSERT_TRUE(AddUpToReview(a.Typed));
    ASSERT_TRUE(door.WaitForText("Is this ok [Y/N] : "));
    EXPECT_TRUE(screen.Contains(Padded(std::string("Desc1    : ") + a.Desc1))) << a.Typed;
    EXPECT_TRUE(screen.Contains(Padded(std::string("Desc2    : ") + a.Desc2))) << a.Typed;
    EXPECT_TRUE(screen.Contains(Padded("Password : None")));
    // The add dialogue then asks for the next name by itself, so "A" is typed once for all four
    // files.
    door.Type("Y");
  }
  ASSERT_TRUE(AddUpToReview("pic.gif"));
  ASSERT_TRUE(door.WaitForText("Enter Description line [1/10], 45 chars. max."));
  EXPECT_TRUE(screen.Contains("Searching for FILE_ID.DIZ...NOT found!"));
  door.Type("A picture\r\r");
  ASSERT_TRUE(door.WaitForText("Is this ok [Y/N] : "));
  door.Type("Y");
  ASSERT_TRUE(door.WaitForText("Filename [ENTER] to quit"));
  door.Type("\r");
  ASSERT_TRUE(AtSysopMenu());
  // Both spellings, because the archives hold the member in different case.
  EXPECT_FALSE(Exists(At("files/FILE_ID.DIZ")));
  EXPECT_FALSE(Exists(At("files/file_id.diz")));

  // TOOLS.ARJ: a level above the local caller's 0 and a password.
  door.Type("E");
  ASSERT_TRUE(door.WaitForText("Enter filename to edit [ENTER] to quit [?] to list"));
  door.Type("tools.arj\r");
  ASSERT_TRUE(door.WaitForText("[Enter] to keep current info."));
  // Eleven Enters keep the file name and the ten description lines; then come the level and the
  // password, 13 answers in all. The password is typed in small letters and shown in capitals.
  door.Type(std::string(11, '\r') + "5\rpw\r");
  ASSERT_TRUE(door.WaitForText("This ok [Y/N] : "));
  EXPECT_TRUE(screen.Contains(Padded("SecLevel : 5")));
  EXPECT_TRUE(screen.Contains(Padded("Password : PW")));
  EXPECT_TRUE(screen.Contains(Padded("Desc1    : Tools for the sysop")));
  door.Type("Y");
  ASSERT_TRUE(AtSysopMenu());

  door.Type("D");
  ASSERT_TRUE(door.WaitForText("Enter filename to delete [ENTER] to quit [?] to list"));
  door.Type("PIC.GIF\r");
  ASSERT_TRUE(door.WaitForText("Delete this entry [Y/N] : "));
  door.Type("Y");
  ASSERT_TRUE(door.WaitForText("Delete file too [Y/N] : "));
  door.Type("Y");
  ASSERT_TRUE(AtSysopMenu());
  EXPECT_FALSE(Exists(At("files/PIC.GIF")));

  door.Type("K");
  ASSERT_TRUE(door.WaitForText("You sure : "));
  door.Type("Y");
  ASSERT_TRUE(door.WaitForText("The log will be deleted upon your logging off"));
  ASSERT_TRUE(AtSysopMenu());
  door.Type("Q");
  ASSERT_TRUE(AtMainMenu());

  // The caller's list: the hidden TOOLS.ARJ and the deleted PIC.GIF are not in it.
  door.Type("L");
  ASSERT_TRUE(door.WaitForText("More : [Y]es [N]o [M]ark : "));
  EXPECT_EQ(screen.RowText(2), ListRow(1, "GAMES.ZIP", "Games galore"));
  EXPECT_EQ(screen.RowText(3), Padded(std::string(33, ' ') + "The second line of the games"));
  // Numbered 2 although it is the third record: the hidden TOOLS.ARJ takes no number in the list.
  EXPECT_EQ(screen.RowText(4), ListRow(2, "DOCS.LZH", "Documents, stored in an LZH"));
  EXPECT_EQ(screen.RowText(5), Padded(std::string(33, ' ') + "line two"));
  EXPECT_FALSE(screen.Contains("TOOLS.ARJ"));
  EXPECT_FALSE(screen.Contains("PIC.GIF"));
  door.Type("N");
  ASSERT_TRUE(AtMainMenu());

  std::string catalogue = ReadTestFile(At("data/Stats.Dat"));
  // Four records of 495 bytes, 1980 in all: deleting an entry marks its record and does not
  // shorten the file.
  ASSERT_EQ(catalogue.size(), 4u * 495);
  const char* names[] = {"GAMES.ZIP", "TOOLS.ARJ", "DOCS.LZH", "PIC.GIF"};
  for (int r = 0; r < 4; ++r) {
    // Each record starts with its own number, counted from 0; the name follows at byte 4 and the
    // deleted mark is at byte 481.
    EXPECT_EQ(I32(catalogue, r * 495), r);
    EXPECT_EQ(Str(catalogue, r * 495 + 4, 12), names[r]);
    EXPECT_EQ(U8(catalogue, r * 495 + 481), r == 3) << "only PIC.GIF is deleted";
  }
  EXPECT_EQ(I16(catalogue, 495 + 479), 5);
  EXPECT_EQ(Str(catalogue, 495 + 484, 10), "PW");
  EXPECT_EQ(Str(catalogue, 3 * 495 + 17, 45), "A picture") << "a freed slot keeps its fields";

  // The log must still be there now, or its absence after the exit would not show that the
  // deletion waited for the end of the call.
  ASSERT_TRUE(Exists(At("activity.log")));
  door.Type("Q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);
  for (const auto& entry : fs::directory_iterator(dir.Path))
    EXPECT_NE(entry.path().filename().string(), "activity.log");
}


TEST_F(SysopCall, ZModemCommandChangedInTheSysopMenuRunsAtTheNextDownload) {
  fs::create_directories(At("data"));
  fs::create_directories(At("files"));
  CatalogueSlot slot;
  slot.FileName = "GAMES.ZIP";
  slot.Desc = "Games";
  WriteTestFile(At("data/Stats.Dat"), CatalogueRecord(0, slot));
  WriteTestFile(At("data/Stats2.Dat"), SettingsRecord(100));
  WriteTestFile(At("files/GAMES.ZIP"), std::string(5000, 'z'));
  // Watched from before the start, since these texts may be overwritten by the time the test looks
  // for them.
  door.Console.Watch("sz -e files/node1/GAMES.ZIP");
  door.Console.Watch("Transfer Successful!");
  ASSERT_TRUE(StartOnStdio(RemoteDoorSys("Grace Hopper", 100, 60)));
  ASSERT_TRUE(door.WaitForText(PauseText));
  door.TypeCaller(" ");
  ASSERT_TRUE(AtMainMenu());

  door.TypeCaller("s");
  ASSERT_TRUE(AtSysopMenu());
  door.TypeCaller("z");
  ASSERT_TRUE(door.WaitForText("DO NOT enter port x, this is handled internally!!!"));
  ASSERT_TRUE(door.WaitForText("Enter new ZModem commandline : "));
  door.TypeCaller("sz -e\r");
  ASSERT_TRUE(AtSysopMenu());
  // Read while the door is still running: the new command is on disk as soon as the menu is back,
  // exactly as typed and without a file name.
  EXPECT_EQ(Str(ReadTestFile(At("data/Stats2.Dat")), 517, 255), "sz -e");
  door.TypeCaller("q");
  ASSERT_TRUE(AtMainMenu());

  door.TypeCaller("d");
  ASSERT_TRUE(door.WaitForText("[Q]uit : "));
  door.TypeCaller("a");
  ASSERT_TRUE(door.WaitForText(" Filename : "));
  door.TypeCaller("GAMES.ZIP\r");
  ASSERT_TRUE(door.WaitForText(" Total Download Bytes : [5000]"));
  door.TypeCaller("c");
  ASSERT_TRUE(door.WaitForText(" Logoff after download : "));
  door.TypeCaller("n");
  // The command actually run is the stored text, a blank and the file's path under the node's own
  // directory.
  ASSERT_TRUE(door.WaitForSeen("sz -e files/node1/GAMES.ZIP"));
  fs::create_directories(At("incoming"));
  ASSERT_TRUE(Receive(door, {"rz"}, At("incoming")));
  ASSERT_TRUE(door.WaitForSeen("Transfer Successful!"));
  EXPECT_EQ(Received(At("incoming"), "GAMES.ZIP"), std::string(5000, 'z'));
}

// A name with a path, wildcards or blanks is refused by the add and the edit dialogue;
// the archiver is the door's own even with a PKUNZIP.BAT lying in files\, which the
// door runs the archiver from; a level below 0 is refused.
TEST_F(SysopCall, BadNamesAndLevelsAreRefusedAndNoProgramRunsFromFiles) {
  MakeFiles();
  // Leaves a mark if it is ever run. The mark lies outside files, and its absence is checked after
  // an archive has been added.
  WriteTestFile(At("files/PKUNZIP.BAT"), "echo ran > " + At("IMPOSTOR.RAN") + "\n");
  // The file exists, so its refusal below can only come from the blank in its name.
  WriteTestFile(At("files/A B.TXT"), "blank");
  const std::string refusal = "Invalid filename: no paths, wildcards or blanks!";
  ASSERT_TRUE(ToMainMenu());
  const Terminal& screen = door.Console;
  door.Type("S");
  ASSERT_TRUE(AtSysopMenu());

  door.Type("A");
  for (const char* name : {"*.*", "..\\DOOR.SYS", "A B.TXT"}) {
    ASSERT_TRUE(door.WaitForText("Filename [ENTER] to quit"));
    // A refusal already seen for the previous name would satisfy the wait at once.
    door.Console.Watches.clear();
    door.Console.Watch(refusal);
    door.Type(std::string(name) + "\r");
    ASSERT_TRUE(door.WaitForSeen(refusal)) << name;
    // The old message must be gone before the next round, so that the next prompt belongs to a
    // fresh question.
    ASSERT_TRUE(door.WaitUntil([&] { return !screen.Contains(refusal); }));
  }
  // A valid archive makes the door run its unpacker, which gives the PKUNZIP.BAT in files its
  // chance to be picked.
  ASSERT_TRUE(AddUpToReview("games.zip"));
  ASSERT_TRUE(door.WaitForText("Is this ok [Y/N] : "));
  EXPECT_TRUE(screen.Contains(Padded("Desc1    : Games galore")));
  door.Type("Y");
  ASSERT_TRUE(door.WaitForText("Filename [ENTER] to quit"));
  door.Type("\r");
  ASSERT_TRUE(AtSysopMenu());
  EXPECT_FALSE(Exists(At("IMPOSTOR.RAN")));

  door.Type("E");
  ASSERT_TRUE(door.WaitForText("Enter filename to edit [ENTER] to quit [?] to list"));
  door.Type("games.zip\r");
  ASSERT_TRUE(door.WaitForText("[Enter] to keep current info."));
  door.Type("..\\X.ZIP\r");
  ASSERT_TRUE(door.WaitForText(refusal));
  // The refused name used up the first of the 13 answers and left the old name in place. Twelve
  // Enters keep the ten description lines, the level and the password.
  door.Type(std::string(12, '\r'));
  ASSERT_TRUE(door.WaitForText("This ok [Y/N] : "));
  EXPECT_TRUE(screen.Contains(Padded("Filename : GAMES.ZIP")));
  door.Type("Y");
  ASSERT_TRUE(AtSysopMenu());

  door.Type("S");
  ASSERT_TRUE(door.WaitForText("Enter new SecLevel : "));
  door.Type("-5\r");
  ASSERT_TRUE(door.WaitForText("Sorry, a security level can't be below 0!"));
  ASSERT_TRUE(AtSysopMenu());
  door.Type("Q");
  ASSERT_TRUE(AtMainMenu());
  door.Type("Q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(door.ExitCode(), 0);

  std::string catalogue = ReadTestFile(At("data/Stats.Dat"));
  // One record only: none of the three refused names reached the catalogue.
  ASSERT_EQ(catalogue.size(), 495u);
  EXPECT_EQ(Str(catalogue, 4, 12), "GAMES.ZIP");
  // The level in the settings is still 32767, so the refused -5 was not stored.
  EXPECT_EQ(I16(ReadTestFile(At("data/Stats2.Dat")), 2), 32767);
}

// The adapters as the door runs them: a DOS command line, extraction into a private
// directory, and only the named file, matched without regard to case, moved out.
struct ArchiveTools : testing::Test {
  TempDirectory dir;
  std::string At(const std::string& relative) const { return dir.Path + "/" + relative; }
  // Puts the adapters' private directories where the test can list them and see whether they were
  // removed.
  std::string Tmp() const { return "TMPDIR=" + At("tmp"); }

  void SetUp() override {
    fs::create_directories(At("work/target"));
    fs::create_directories(At("tmp"));
    fs::create_directories(At("stage/Info"));
  }

  std::vector<std::string> Entries(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(At(relative)))
      names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorting lets the result be compared with a
    // written-out list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ArchiveTools, EachAdapterTakesTheDizOutOfAnyDirectoryAndOnlyIt) {
  // Nested and in small letters, while the adapters are asked for FILE_ID.DIZ without a directory.
  WriteTestFile(At("stage/Info/file_id.diz"), "nested description\r\n");
  WriteTestFile(At("stage/other.txt"), "other");
  ASSERT_EQ(RunIn(At("stage"), {"zip", "-q", "-r", At("work/NESTED.ZIP"), "Info", "other.txt"}), 0);
  ASSERT_EQ(RunIn(At("stage"), {"arj", "a", "-y", "-r", At("work/NESTED.ARJ"), "Info/file_id.diz",
                                "other.txt"}),
            0);
  // The LZH member carries its directory with a backslash, the DOS way, so the adapter must cope
  // with both separators.
  WriteTestFile(At("work/NESTED.LZH"), StoredLzh({{"Info\\FILE_ID.DIZ", "nested description\r\n"},
                                              {"other.txt", "other"}}));
  const struct {
    const char* Tool;
    const char* Switch;
    const char* Archive;
    const char* Real;
  } cases[] = {{"pkunzip", "-e", "nested.zip", "unzip"},
               {"arj", "e", "Nested.Arj", "arj"},
               {"lha", "e", "NESTED.LZH", "lha"}};
  // The adapters' own directory first on PATH: "arj" and "lha" must find the real
  // programs past themselves.
  std::string path = "PATH=" + fs::path(ToolPath("arj")).parent_path().string() + ":/usr/bin:/bin";
  for (const auto& c : cases) {
    std::string err = At("err.txt");
    // The archive names for pkunzip and arj differ in case from the files on disk, and "TARGET\"
    // stands for work/target, so the adapter has to resolve DOS names itself.
    EXPECT_EQ(RunIn(At("work"), {ToolPath(c.Tool), c.Switch, c.Archive, "FILE_ID.DIZ", "TARGET\\"},
                    {Tmp(), path}, err),
              0)
        << c.Tool << ": " << ReadTestFile(err);
    std::vector<std::string> target = Entries("work/target");
    // Must stop the test on failure, as the next line reads the first entry.
    ASSERT_EQ(target.size(), 1u) << c.Tool;
    EXPECT_TRUE(target[0] == "file_id.diz" || target[0] == "FILE_ID.DIZ") << target[0];
    EXPECT_EQ(ReadTestFile(At("work/target/" + target[0])), "nested description\r\n") << c.Tool;
    EXPECT_TRUE(Entries("tmp").empty()) << c.Tool << ": the private directory is gone";
    std::string said = ReadTestFile(err);
    EXPECT_NE(said.find(std::string(c.Tool) + ": runs "), std::string::npos) << said;
    EXPECT_NE(said.find(c.Real), std::string::npos) << said;
    // Empties the target for the next adapter, whose count of one would otherwise be wrong.
    fs::remove(At("work/target/" + target[0]));
  }
}

TEST_F(ArchiveTools, NoDizLeavesNothingAndAMissingProgramOrArchiveFailsClearly) {
  WriteTestFile(At("stage/other.txt"), "other");
  ASSERT_EQ(RunIn(At("stage"), {"zip", "-q", At("work/PLAIN.ZIP"), "other.txt"}), 0);
  ASSERT_EQ(RunIn(At("stage"), {"arj", "a", "-y", At("work/PLAIN.ARJ"), "other.txt"}), 0);
  WriteTestFile(At("work/PLAIN.LZH"), StoredLzh({{"other.txt", "other"}}));
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"pkunzip", "-e", "PLAIN.ZIP"}, {"arj", "e", "PLAIN.ARJ"}, {"lha", "e", "PLAIN.LZH"}};
  for (const auto& [tool, sw, archive] : cases) {
    EXPECT_NE(RunIn(At("work"), {ToolPath(tool), sw, archive, "FILE_ID.DIZ", ".\\"}, {Tmp()}), 0)
        << tool;
    // The three archives and the target directory from SetUp are all there is: no description and
    // no half-unpacked member was left.
    EXPECT_EQ(Entries("work"), (std::vector<std::string>{"PLAIN.ARJ", "PLAIN.LZH", "PLAIN.ZIP",
                                                         "target"}))
        << tool;
    EXPECT_TRUE(Entries("tmp").empty()) << tool;

    // Kept outside work, where it would show up in the next round's listing.
    std::string err = At("err.txt");
    // PATH names an empty directory, so the adapter starts by its full path but finds no real
    // program. RunIn also gives 127 when the adapter itself cannot start, so the message is
    // checked as well.
    EXPECT_EQ(RunIn(At("work"), {ToolPath(tool), sw, archive, "FILE_ID.DIZ", ".\\"},
                    {Tmp(), "PATH=" + At("tmp")}, err),
              127)
        << tool;
    EXPECT_NE(ReadTestFile(err).find("not found"), std::string::npos) << ReadTestFile(err);

    // The same missing name serves all three adapters, whatever their format, and each must name
    // the file in its message.
    EXPECT_NE(RunIn(At("work"), {ToolPath(tool), sw, "MISSING.ZIP", "FILE_ID.DIZ", ".\\"}, {Tmp()},
                    err),
              0);
    EXPECT_NE(ReadTestFile(err).find("MISSING.ZIP not found"), std::string::npos) << ReadTestFile(err);
  }
}

}  // namespace
}  // namespace e2e
