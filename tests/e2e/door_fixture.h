#pragma once
// A door directory and one door run in it, with the steps every call starts with.
#include <algorithm>
#include <filesystem>

#include "e2e/harness.h"

namespace e2e {

// The main menu's prompt, the last thing drawn before the door waits there.
inline constexpr std::string_view MenuPrompt = "[ Which ] : ";
inline constexpr std::string_view PauseText = "[■] PAUSE [■]";
inline constexpr std::string_view NamePrompt = "■ Please enter your name: ";
inline const std::string Separator(78, '\xC4');  // as the activity log holds it

inline std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// UTF-8 text padded with blanks to the 80 columns of a screen row.
inline std::string Padded(const std::string& text) {
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return text + std::string(chars < 80 ? 80 - chars : 0, ' ');
}

inline const std::string PromptLine = Padded(Repeat("─", 23) + "[ Which ] : ");

// The first column of row, from col1 to col2, whose colours are not fg on bg, or 0.
inline int FirstCellNotIn(const Terminal& screen, int row, int col1, int col2, int fg, int bg) {
  for (int col = col1; col <= col2; ++col)
    if (screen.Fg(col, row) != fg || screen.Bg(col, row) != bg) return col;
  return 0;
}

// The caller's screen holds the sysop's window cell for cell: rows 1 to 23 in the same
// characters and colours, the cursor in the same place.
inline testing::AssertionResult SameWindow(const Terminal& caller, const Terminal& console) {
  for (int row = 1; row <= 23; ++row) {
    if (caller.RowText(row) != console.RowText(row))
      return testing::AssertionFailure() << "row " << row << ": caller \"" << caller.RowText(row)
                                         << "\", sysop \"" << console.RowText(row) << "\"";
    for (int col = 1; col <= 80; ++col) {
      bool blank = caller.CharAt(col, row) == U' ';  // a blank shows no foreground
      if ((!blank && caller.Fg(col, row) != console.Fg(col, row)) ||
          caller.Bg(col, row) != console.Bg(col, row))
        return testing::AssertionFailure() << "colours differ at column " << col << ", row " << row;
    }
  }
  if (caller.CursorCol() != console.CursorCol() || caller.CursorRow() != console.CursorRow())
    return testing::AssertionFailure()
           << "cursor at " << caller.CursorCol() << "," << caller.CursorRow() << " and "
           << console.CursorCol() << "," << console.CursorRow();
  return testing::AssertionSuccess();
}

// Little-endian fields of the record files.
inline int U8(const std::string& b, size_t at) { return static_cast<unsigned char>(b.at(at)); }
inline int I16(const std::string& b, size_t at) {
  return static_cast<int16_t>(U8(b, at) | U8(b, at + 1) << 8);
}
inline int32_t I32(const std::string& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(U8(b, at)) | U8(b, at + 1) << 8 |
                              U8(b, at + 2) << 16 | static_cast<uint32_t>(U8(b, at + 3)) << 24);
}
// A String[capacity] field: the length byte, then the characters.
inline std::string Str(const std::string& b, size_t at, size_t capacity) {
  size_t len = std::min<size_t>(U8(b, at), capacity);
  return b.substr(at + 1, len);
}

struct CatalogueSlot {
  std::string FileName;
  std::string Desc;  // first description line
  bool Deleted = false;
  bool Marked = false;
  int SecLevel = 0;
  std::string Password;
};

// One 495-byte record of data\Stats.Dat at position recordNo; unused bytes are zero.
inline std::string CatalogueRecord(int32_t recordNo, const CatalogueSlot& slot) {
  std::string r(495, '\0');
  auto put = [&](size_t at, const std::string& text, size_t capacity) {
    r[at] = static_cast<char>(std::min(text.size(), capacity));
    r.replace(at + 1, std::min(text.size(), capacity), text.substr(0, capacity));
  };
  for (int i = 0; i < 4; ++i) r[i] = static_cast<char>(recordNo >> (8 * i));
  put(4, slot.FileName, 12);
  put(17, slot.Desc, 45);
  r[477] = 1;
  r[479] = static_cast<char>(slot.SecLevel & 0xFF);
  r[480] = static_cast<char>(slot.SecLevel >> 8);
  r[481] = slot.Deleted;
  r[482] = slot.Marked;
  put(484, slot.Password, 10);
  return r;
}

// DOOR.SYS for a caller at the door's own keyboard (COM0:, so no serial port).
inline std::string DoorSys(std::string_view name, int securityLevel, int minutesLeft,
                           bool colour = true, int node = 1) {
  std::vector<std::string> lines(38);
  lines[0] = "COM0:";
  lines[1] = "0";
  lines[3] = std::to_string(node);
  lines[9] = name;
  lines[10] = "Springfield";
  lines[11] = "555-0100";
  lines[14] = std::to_string(securityLevel);
  lines[18] = std::to_string(minutesLeft);
  lines[19] = colour ? "GR" : "NG";
  lines[35] = name;
  lines[37] = "N";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The same caller on COM1 at the given speed: a remote call over the door's line.
inline std::string RemoteDoorSys(std::string_view name, int securityLevel, int minutesLeft,
                                 int speed = 38400, bool colour = true, int node = 1) {
  std::string text = DoorSys(name, securityLevel, minutesLeft, colour, node);
  return text.replace(0, text.find("\r\n0\r\n") + 5,
                      "COM1:\r\n" + std::to_string(speed) + "\r\n");
}

// Node n of a board in directory: its door configuration "node<n>.cfg", naming the drop
// file directory "drop<n>" that holds doorSys as DOOR.SYS. Returns the door's arguments.
inline std::vector<std::string> NodeArgs(const std::string& directory, int n,
                                         const std::string& doorSys) {
  std::string node = std::to_string(n);
  std::filesystem::create_directories(directory + "/drop" + node);
  WriteTestFile(directory + "/node" + node + ".cfg", DoorConfig("GAP", "drop" + node));
  WriteTestFile(directory + "/drop" + node + "/DOOR.SYS", doorSys);
  return {"node" + node + ".cfg"};
}

// Stats2.Dat with the shipped driver commands and the given sysop level.
inline std::string SettingsRecord(int16_t sysopLevel) {
  std::string r(1797, '\0');
  auto put = [&](size_t at, const std::string& text) {
    r[at] = static_cast<char>(text.size());
    r.replace(at + 1, text.size(), text);
  };
  r[0] = 1;
  r[1] = 1;
  r[2] = static_cast<char>(sysopLevel & 0xFF);
  r[3] = static_cast<char>(sysopLevel >> 8);
  r[4] = 1;
  put(5, "dsz");
  put(517, "sz");
  put(773, "sb");
  put(1029, "sb -g");
  put(1285, "sx");
  return r;
}

struct DoorTest : testing::Test {
  void TearDown() override { DumpOnFailure(door); }

  std::string At(const std::string& relative) const { return dir.Path + "/" + relative; }

  // A local logon: door.cfg /L, the name typed at the prompt.
  testing::AssertionResult StartLocal(std::string_view name = "Ada Lovelace",
                                      DoorOptions options = {}) {
    if (!Exists(At("door.cfg"))) WriteTestFile(At("door.cfg"), DoorConfig("GAP"));
    testing::AssertionResult started = door.Start(dir.Path, options);
    if (!started) return started;
    testing::AssertionResult prompt = door.WaitForText(NamePrompt);
    if (!prompt) return prompt;
    door.Type(name);
    door.Type(Key::Enter);
    return testing::AssertionSuccess();
  }

  // From the logo's PAUSE on to the main menu.
  testing::AssertionResult PassLogo() {
    testing::AssertionResult logo = door.WaitForText(PauseText);
    if (!logo) return logo;
    door.Type(" ");
    return door.WaitForText(MenuPrompt);
  }

  testing::AssertionResult ToMainMenu(std::string_view name = "Ada Lovelace",
                                      DoorOptions options = {}) {
    testing::AssertionResult started = StartLocal(name, std::move(options));
    if (!started) return started;
    return PassLogo();
  }

  // A call from DOOR.SYS in the door directory: no prompt, straight to the logo.
  testing::AssertionResult StartFromDoorSys(std::string_view name, int securityLevel,
                                            int minutesLeft, DoorOptions options = {},
                                            bool colour = true) {
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), DoorSys(name, securityLevel, minutesLeft, colour));
    options.Args = {"door.cfg"};
    return door.Start(dir.Path, options);
  }

  // A remote call from this DOOR.SYS on the door's standard handles, as a BBS's pty
  // spawner runs it: no prompt, straight to the logo.
  testing::AssertionResult StartOnStdio(const std::string& doorSys, DoorOptions options = {}) {
    WriteTestFile(At("door.cfg"), DoorConfig("GAP", "."));
    WriteTestFile(At("DOOR.SYS"), doorSys);
    options.Args = {"door.cfg"};
    options.CallerLine = true;
    options.Env.push_back("QUARRYBOX_COM1=stdio");
    return door.Start(dir.Path, options);
  }

  TempDirectory dir;
  Door door;
};

}  // namespace e2e
