// The three record files: their byte layout, the defaults of fresh files, the slots,
// the fatal errors, the busy flag around every write, and changes made to the records as
// the files hold them when written, whatever another node did since they were read.
#include "catalogue/records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/busy_lock.h"
#include "door/caller_info.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "support/captured_line.h"
#include "support/door_state.h"
#include "support/local_screen.h"
#include "support/record_files.h"
#include "support/temp_dir.h"
#include "util/file_helpers.h"

namespace {

const char* const CatalogueFile = "data/Stats.Dat";
const char* const SettingsFile = "data/Stats2.Dat";
const char* const MarksFile = "data/Stats3.Dat";
const char* const FlagFile = "data/busy.$$$";

// One record's bytes, laid down field by field at the offsets a test names.
struct RecordBytes {
  std::string Bytes;

  explicit RecordBytes(int size) : Bytes(size, '\0') {}
  RecordBytes& Byte(int offset, uint8_t value) {
    Bytes[offset] = static_cast<char>(value);
    return *this;
  }
  RecordBytes& Integer(int offset, int16_t value) {
    return Byte(offset, value & 0xFF).Byte(offset + 1, (value >> 8) & 0xFF);
  }
  RecordBytes& LongInt(int offset, int32_t value) {
    return Integer(offset, value & 0xFFFF).Integer(offset + 2, (value >> 16) & 0xFFFF);
  }
  // A String field: the length byte (the text's own length unless given) and the text.
  RecordBytes& Text(int offset, const std::string& text, int lengthByte = -1) {
    Byte(offset, static_cast<uint8_t>(lengthByte < 0 ? text.size() : lengthByte));
    Bytes.replace(offset + 1, text.size(), text);
    return *this;
  }
};

RecordBytes FreeEntryBytes(int32_t position) {
  return RecordBytes(FileEntrySize).LongInt(0, position).Byte(477, 1).Byte(481, 1);
}

RecordBytes EntryBytes(int32_t position, const std::string& name) {
  return RecordBytes(FileEntrySize).LongInt(0, position).Text(4, name).Byte(477, 1);
}

// The settings record a new file is written with.
RecordBytes DefaultSettingsBytes() {
  return RecordBytes(DoorSettingsSize)
      .Byte(0, 1)
      .Byte(1, 1)
      .Integer(2, 32767)
      .Byte(4, 1)
      .Text(5, "dsz")
      .Text(517, "sz")
      .Text(773, "sb")
      .Text(1029, "sb -g")
      .Text(1285, "sx");
}

RecordBytes MarkBytes(int32_t position, const std::string& name) {
  return RecordBytes(MarkEntrySize).LongInt(0, position).Text(4, name).Byte(19, 1);
}

std::string Join(std::initializer_list<RecordBytes> records) {
  std::string all;
  for (const RecordBytes& r : records) all += r.Bytes;
  return all;
}

class RecordsTest : public testing::Test {
 public:
  static constexpr int64_t StartMicros = (19783LL * 86400 + 10 * 3600) * 1000000;

 protected:
  TempDir Dir;

  void SetUp() override {
    mkdir("data", 0755);
    UseFakeClock(StartMicros);
    ResetDoorState();
    CallerInfo.AnsiEnabled = true;
    CallerInfo.BaudRate = 0;
    StartCapture();
  }

  static int64_t ElapsedMs() { return (ClockNowMicros() - StartMicros) / 1000; }

  static bool ScreenBlank() {
    for (int y = 1; y <= 23; ++y)
      if (!Row(y).empty()) return false;
    return true;
  }
};

using RecordsDeathTest = RecordsTest;

TEST_F(RecordsTest, FreshDataDirectoryGetsOneFreeSlotFilesAndDefaultSettings) {
  EnsureCatalogue();
  EnsureSettings();
  ResetMarks({});

  EXPECT_EQ(ReadTestFile(CatalogueFile), FreeEntryBytes(0).Bytes);
  EXPECT_EQ(ReadTestFile(MarksFile), RecordBytes(MarkEntrySize).Byte(18, 1).Byte(19, 1).Bytes);
  EXPECT_EQ(ReadTestFile(SettingsFile), DefaultSettingsBytes().Bytes);

  CountFileEntries();
  CountMarkEntries();
  EXPECT_EQ(Records.FileCount, 1);
  EXPECT_EQ(Records.MarkCount, 1);
  EXPECT_TRUE(Records.CurrentEntry.Deleted);
  EXPECT_EQ(Records.CurrentEntry.RecordNo, 0);
  EXPECT_TRUE(Records.CurrentMark.Deleted);
  EXPECT_EQ(Records.Settings.SysopSecLevel, 32767);
  EXPECT_EQ(Records.Settings.YModemGCmd, "sb -g");
  EXPECT_FALSE(FileExists(FlagFile));
}

TEST_F(RecordsTest, ExistingFilesAreReadAsTheyAreAndLeftUntouched) {
  std::string catalogue = Join({EntryBytes(0, "GAMES.ZIP"), FreeEntryBytes(1)});
  std::string settings = DefaultSettingsBytes().Byte(0, 0).Integer(2, 0).Text(5, "gsz").Bytes;
  WriteTestFile(CatalogueFile, catalogue);
  WriteTestFile(SettingsFile, settings);

  EnsureCatalogue();
  EnsureSettings();

  EXPECT_EQ(Records.CurrentEntry.FileName, "GAMES.ZIP");
  EXPECT_FALSE(Records.CurrentEntry.Deleted);
  EXPECT_EQ(Records.Settings.SysopSecLevel, 0);
  EXPECT_FALSE(Records.Settings.LogoffToggle);
  EXPECT_EQ(Records.Settings.DriverName, "gsz");
  EXPECT_EQ(Records.Settings.ZModemCmd, "sz");
  EXPECT_EQ(ReadTestFile(CatalogueFile), catalogue);
  EXPECT_EQ(ReadTestFile(SettingsFile), settings);
}

TEST_F(RecordsTest, CatalogueFieldsSitAtTheirOffsetsBothWays) {
  RecordBytes record = RecordBytes(FileEntrySize)
                           .LongInt(0, 0)
                           .Text(4, "GAMES.ZIP")
                           .Text(17, "First line")
                           .Text(17 + 46 * 9, "Tenth line")
                           .Byte(477, 1)
                           .Byte(478, 0x5A)
                           .Integer(479, -2)
                           .Byte(481, 0)
                           .Byte(482, 1)
                           .Byte(483, 0xA5)
                           .Text(484, "secret");
  WriteTestFile(CatalogueFile, record.Bytes);

  FileEntry entry;
  ReadFileEntry(1, entry);
  EXPECT_EQ(entry.FileName, "GAMES.ZIP");
  EXPECT_EQ(entry.Desc[0], "First line");
  EXPECT_EQ(entry.Desc[1], "");
  EXPECT_EQ(entry.Desc[9], "Tenth line");
  EXPECT_EQ(entry.SecLevel, -2);
  EXPECT_FALSE(entry.Deleted);
  EXPECT_TRUE(entry.Marked);
  EXPECT_EQ(entry.Password, "secret");

  // Written back, the record comes out byte for byte, the reserved bytes included.
  EXPECT_TRUE(UpdateFileEntry(0, [](FileEntry&) { return true; }));
  EXPECT_EQ(ReadTestFile(CatalogueFile), record.Bytes);
}

TEST_F(RecordsTest, SettingsAndMarkFieldsRoundTrip) {
  DefaultSettings();
  WriteTestFile(SettingsFile, "");
  UpdateSettings([](DoorSettings& s) {
    s.LogoffToggle = false;
    s.SysopSecLevel = 100;
    s.DriverName = std::string(255, 'd');
    s.XModemCmd = "sx -k";
  });
  DoorSettings read;
  ReadSettings(1, read);
  EXPECT_FALSE(read.LogoffToggle);
  EXPECT_EQ(read.SysopSecLevel, 100);
  EXPECT_EQ(read.DriverName, std::string(255, 'd'));
  EXPECT_EQ(read.XModemCmd, "sx -k");
  EXPECT_EQ(read.YModemCmd, "sb");
  std::string bytes = ReadTestFile(SettingsFile);
  ASSERT_EQ(bytes.size(), 1797u);
  EXPECT_EQ(bytes.substr(1285, 6), std::string("\x05sx -k"));

  ResetMarks({});
  DefaultMarkEntry(0);
  Records.CurrentMark.FileName = "LONGNAME.ZIP1";
  Records.CurrentMark.Deleted = false;
  WriteMarkEntry(Records.CurrentMark);
  EXPECT_EQ(ReadTestFile(MarksFile), MarkBytes(0, "LONGNAME.ZIP1").Bytes);
}

TEST_F(RecordsTest, LengthByteAboveCapacityIsReadAsTheCapacity) {
  WriteTestFile(CatalogueFile, RecordBytes(FileEntrySize)
                                   .Text(4, std::string(12, 'N'), 200)
                                   .Text(17, std::string(45, 'D'), 255)
                                   .Text(484, std::string(10, 'P'), 11)
                                   .Bytes);
  FileEntry entry;
  ReadFileEntry(1, entry);
  EXPECT_EQ(entry.FileName, std::string(12, 'N'));
  EXPECT_EQ(entry.Desc[0], std::string(45, 'D'));
  EXPECT_EQ(entry.Password, std::string(10, 'P'));
}

TEST_F(RecordsTest, TextLongerThanItsFieldIsStoredCut) {
  EnsureCatalogue();
  UpdateFileEntry(0, [](FileEntry& e) {
    e.FileName = "AVERYLONGFILENAME.ZIP";
    e.Password = "longpassword";
    return true;
  });
  FileEntry entry;
  ReadFileEntry(1, entry);
  EXPECT_EQ(entry.FileName, "AVERYLONGFIL");
  EXPECT_EQ(entry.Password, "longpasswo");
  EXPECT_EQ(ReadTestFile(CatalogueFile).size(), 495u);
}

// However wrong the RecordNo field of a record, it goes back to the slot it came from
// and says so from then on; the other slots are not touched.
TEST_F(RecordsTest, ARecordGoesBackToTheSlotItWasReadFrom) {
  WriteTestFile(CatalogueFile,
                Join({EntryBytes(0, "A.ZIP"), EntryBytes(0, "B.ZIP"), EntryBytes(7, "C.ZIP")}));
  FileEntry entry;
  ReadFileEntry(2, entry);
  EXPECT_EQ(entry.RecordNo, 1);
  EXPECT_TRUE(UpdateFileEntry(entry.RecordNo, [](FileEntry& e) {
    e.SecLevel = 50;
    return true;
  }));
  EXPECT_EQ(ReadTestFile(CatalogueFile),
            Join({EntryBytes(0, "A.ZIP"), EntryBytes(1, "B.ZIP").Integer(479, 50),
                  EntryBytes(7, "C.ZIP")}));
}

// What another node wrote between this node's read and its write stays, and a change
// that finds nothing to do writes nothing.
TEST_F(RecordsTest, AnUpdateChangesTheRecordAsTheFileHoldsItThen) {
  WriteTestFile(CatalogueFile, Join({EntryBytes(0, "A.ZIP"), EntryBytes(1, "B.ZIP")}));
  FileEntry seen;
  ReadFileEntry(2, seen);
  FileEntry other = seen;
  other.Desc[3] = "written by another node";
  PutFileEntry(other);
  EXPECT_TRUE(UpdateFileEntry(seen.RecordNo, [](FileEntry& now) {
    now.Marked = true;
    return true;
  }));
  FileEntry after;
  ReadFileEntry(2, after);
  EXPECT_TRUE(after.Marked);
  EXPECT_EQ(after.Desc[3], "written by another node");

  std::string before = ReadTestFile(CatalogueFile);
  bool changeSawB = false;
  EXPECT_FALSE(UpdateFileEntry(1, [&](FileEntry& now) {
    changeSawB = now.FileName == "B.ZIP";
    return false;
  }));
  EXPECT_TRUE(changeSawB);
  EXPECT_EQ(ReadTestFile(CatalogueFile), before);
}

// The slot of a new entry is the one free when it is written, not when the sysop began;
// it keeps that slot's reserved bytes (or the last record's when appended), but no mark.
TEST_F(RecordsTest, AnAddTakesTheSlotFreeAtTheMomentOfWriting) {
  RecordBytes freed = FreeEntryBytes(1).Text(4, "OLD.ZIP").Byte(478, 0x5A).Byte(482, 1);
  WriteTestFile(CatalogueFile, Join({EntryBytes(0, "A.ZIP"), freed,
                                     EntryBytes(2, "B.ZIP").Byte(483, 0xA5)}));
  FileEntry entry;
  entry.FileName = "C.ZIP";
  entry.Deleted = false;
  entry.Marked = true;
  ASSERT_TRUE(AddFileEntry(entry));
  EXPECT_EQ(entry.RecordNo, 1);
  FileEntry d = entry;
  d.FileName = "D.ZIP";
  ASSERT_TRUE(AddFileEntry(d));
  EXPECT_EQ(d.RecordNo, 3);
  EXPECT_EQ(ReadTestFile(CatalogueFile),
            Join({EntryBytes(0, "A.ZIP"), EntryBytes(1, "C.ZIP").Byte(478, 0x5A),
                  EntryBytes(2, "B.ZIP").Byte(483, 0xA5), EntryBytes(3, "D.ZIP").Byte(483, 0xA5)}));

  // Another node added the name first: refused, nothing written.
  std::string before = ReadTestFile(CatalogueFile);
  FileEntry again = entry;
  again.FileName = "c.zip";
  EXPECT_FALSE(AddFileEntry(again));
  EXPECT_EQ(ReadTestFile(CatalogueFile), before);

  WriteTestFile(CatalogueFile, "");
  FileEntry first = entry;
  ASSERT_TRUE(AddFileEntry(first));
  EXPECT_EQ(ReadTestFile(CatalogueFile), EntryBytes(0, "C.ZIP").Bytes);
}

// Another node's sysop changed one setting, this one changes another: the file gets both,
// and this call keeps its own view but for its own change.
TEST_F(RecordsTest, ASettingsChangeKeepsWhatAnotherNodeSetMeanwhile) {
  EnsureSettings();
  DoorSettings other = Records.Settings;
  other.DriverName = "gsz";
  PutSettings(other);
  UpdateSettings([](DoorSettings& s) { s.ZModemCmd = "sz -w"; });
  DoorSettings file;
  ReadSettings(1, file);
  EXPECT_EQ(file.DriverName, "gsz");
  EXPECT_EQ(file.ZModemCmd, "sz -w");
  EXPECT_EQ(Records.Settings.DriverName, "dsz");
  EXPECT_EQ(Records.Settings.ZModemCmd, "sz -w");
}

// A record the file no longer holds (another node changed the file since it was counted)
// is no record, not the end of the call.
TEST_F(RecordsTest, ARecordTheFileNoLongerHoldsReadsAsAFreeSlot) {
  WriteTestFile(CatalogueFile, EntryBytes(0, "A.ZIP").Bytes + "xx");
  FileEntry entry;
  ReadFileEntry(2, entry);
  EXPECT_TRUE(entry.Deleted);
  EXPECT_EQ(entry.RecordNo, 1);
  EXPECT_EQ(entry.FileName, "");
  std::remove(CatalogueFile);
  ReadFileEntry(1, entry);
  EXPECT_TRUE(entry.Deleted);
  EXPECT_FALSE(UpdateFileEntry(0, [](FileEntry& now) { return !now.Deleted; }));
}

// A pass reads the catalogue in blocks and gives what record by record reads would: every
// record with its position, a cut tail not at all, and what another node writes to the
// records still ahead of the pass, or to those of a block read before a wait.
TEST_F(RecordsTest, PassesOverTheCatalogueSeeWhatRecordReadsWould) {
  constexpr int32_t Count = 300;
  std::string file;
  for (int32_t i = 0; i < Count; ++i)
    file += (i % 7 == 3 ? FreeEntryBytes(5) : EntryBytes(i % 4, "F" + std::to_string(i))).Bytes;
  WriteTestFile(CatalogueFile, file + "cut");
  std::vector<FileEntry> seen;
  ForEachFileEntry([&](const FileEntry& entry) {
    if (entry.RecordNo == 0) {  // another node, while this pass is at its first record
      FileEntry later;
      later.RecordNo = 250;
      later.FileName = "LATER.ZIP";
      PutFileEntry(later);
    }
    seen.push_back(entry);
    return true;
  });
  ASSERT_EQ(seen.size(), static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i) {
    SCOPED_TRACE(i);
    FileEntry one;
    ReadFileEntry(i + 1, one);
    EXPECT_EQ(seen[i].RecordNo, i);
    EXPECT_EQ(seen[i].FileName, one.FileName);
    EXPECT_EQ(seen[i].Deleted, one.Deleted);
  }
  EXPECT_EQ(seen[250].FileName, "LATER.ZIP");

  int visits = 0;
  ForEachFileEntry([&](const FileEntry&) { return ++visits < 10; });
  EXPECT_EQ(visits, 10) << "a pass stops when told";

  FileEntryBlock block;
  EXPECT_EQ(BlockFileEntry(block, 2).FileName, "F1");
  FileEntry changed;
  changed.RecordNo = 2;
  changed.FileName = "CHANGED.ZIP";
  PutFileEntry(changed);
  block = FileEntryBlock{};  // after a wait
  EXPECT_EQ(BlockFileEntry(block, 3).FileName, "CHANGED.ZIP");
  EXPECT_TRUE(BlockFileEntry(block, Count + 1).Deleted) << "past the end: a free slot";
  EXPECT_EQ(BlockFileEntry(block, Count + 1).RecordNo, Count);
}

// The basket is the call's own: the marks file is written whole from it at every change,
// and what another node does to the file is undone by the next change, never read.
TEST_F(RecordsTest, TheMarksFileIsWrittenWholeFromTheCallsBasket) {
  ResetMarks({"A.ZIP", "B.ZIP"});
  EXPECT_EQ(ReadTestFile(MarksFile), Join({MarkBytes(0, "A.ZIP"), MarkBytes(1, "B.ZIP")}));
  WriteTestFile(MarksFile, MarkBytes(0, "OTHER.ZIP").Bytes);
  MarkEntry mark;
  ReadMarkEntry(2, mark);
  EXPECT_EQ(mark.FileName, "B.ZIP");
  mark.Deleted = true;
  WriteMarkEntry(mark);
  CountMarkEntries();
  EXPECT_EQ(Records.MarkCount, 2);
  EXPECT_EQ(ReadTestFile(MarksFile),
            Join({MarkBytes(0, "A.ZIP"), MarkBytes(1, "B.ZIP").Byte(18, 1)}));
  std::remove(MarksFile);
  DefaultMarkEntry(2);
  Records.CurrentMark.FileName = "C.ZIP";
  Records.CurrentMark.Deleted = false;
  WriteMarkEntry(Records.CurrentMark);
  EXPECT_EQ(ReadTestFile(MarksFile), Join({MarkBytes(0, "A.ZIP"), MarkBytes(1, "B.ZIP").Byte(18, 1),
                                           MarkBytes(2, "C.ZIP")}));
  ResetMarks({});
  EXPECT_EQ(ReadTestFile(MarksFile), RecordBytes(MarkEntrySize).Byte(18, 1).Byte(19, 1).Bytes);
}

TEST_F(RecordsTest, PartialTrailingRecordIsNotCountedAndNotRewritten) {
  std::string catalogue =
      Join({EntryBytes(0, "A.ZIP"), EntryBytes(1, "B.ZIP")}) + std::string(100, 'x');
  WriteTestFile(CatalogueFile, catalogue);
  CountFileEntries();
  EnsureCatalogue();
  EXPECT_EQ(Records.FileCount, 2);
  EXPECT_EQ(ReadTestFile(CatalogueFile), catalogue);

  // The next entry appended takes the place of the stray bytes.
  FileEntry entry;
  entry.Deleted = false;
  ASSERT_TRUE(AddFileEntry(entry));
  EXPECT_EQ(entry.RecordNo, 2);
  EXPECT_EQ(ReadTestFile(CatalogueFile).size(), 3u * FileEntrySize);
}

TEST_F(RecordsTest, FilesWithoutAWholeRecordAreLeftAsTheyAre) {
  WriteTestFile(CatalogueFile, "");
  EnsureCatalogue();
  CountFileEntries();
  EXPECT_EQ(Records.FileCount, 0);
  EXPECT_TRUE(Records.CurrentEntry.Deleted);
  EXPECT_EQ(Records.CurrentEntry.RecordNo, 0);
  EXPECT_EQ(ReadTestFile(CatalogueFile), "");
}

TEST_F(RecordsTest, AMissingCatalogueCountsAsEmpty) {
  CountFileEntries();
  EXPECT_EQ(Records.FileCount, 0);
}

// A record the door could have written is read whatever it holds; one it could never
// have written (a level below 0, a command empty or with control characters in it) is
// damaged: the defaults stay in force, and the file is left as it is.
TEST_F(RecordsTest, SettingsThatDoNotReadSoundLeaveTheDefaults) {
  std::string garbage(DoorSettingsSize, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 97 + 13);
  garbage[2] = 5;  // a level every caller would reach
  garbage[3] = 0;
  // As the door writes it, LogoffToggle false, so that a record read shows.
  auto Written = [] { return DefaultSettingsBytes().Byte(0, 0).Integer(2, 100); };
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Sound;
  } cases[] = {
      {"as written", Written().Bytes, true},
      {"level 0", Written().Integer(2, 0).Bytes, true},
      {"level 32767", Written().Integer(2, 32767).Bytes, true},
      {"blanks and CP437 letters", Written().Text(5, "  \x80" "dsz ").Bytes, true},
      {"any reserved bytes", Written().Byte(1, 0xEE).Text(261, "\x01\x02").Bytes,
       true},
      {"level below 0", Written().Integer(2, -1).Bytes, false},
      {"all zero", std::string(DoorSettingsSize, '\0'), false},
      {"all 0xFF", std::string(DoorSettingsSize, '\xFF'), false},
      {"garbage with a low level", garbage, false},
      {"empty driver", Written().Text(5, "").Bytes, false},
      {"control character", Written().Text(1029, "sb\x1b[2J").Bytes, false},
      {"DEL", Written().Text(1285, "sx\x7f").Bytes, false},
  };
  for (const Case& c : cases) {
    WriteTestFile(SettingsFile, c.Bytes);
    EXPECT_EQ(EnsureSettings(), c.Sound) << c.Name;
    int16_t level = static_cast<int16_t>(uint8_t(c.Bytes[2]) | uint8_t(c.Bytes[3]) << 8);
    EXPECT_EQ(Records.Settings.SysopSecLevel, c.Sound ? level : 32767) << c.Name;
    EXPECT_EQ(Records.Settings.LogoffToggle, !c.Sound) << c.Name;
    EXPECT_EQ(ReadTestFile(SettingsFile), c.Bytes) << c.Name;
  }
}

TEST_F(RecordsTest, SettingsFailuresPassWithoutAWord) {
  WriteTestFile(SettingsFile, std::string(100, '\x01'));
  DefaultSettings();
  Records.Settings.DriverName = "before";
  ReadSettings(1, Records.Settings);
  EXPECT_EQ(Records.Settings.DriverName, "before");

  // A settings file too short to read leaves the safe defaults and is not rewritten.
  EnsureSettings();
  EXPECT_EQ(Records.Settings.SysopSecLevel, 32767);
  EXPECT_EQ(Records.Settings.DriverName, "dsz");
  EXPECT_EQ(ReadTestFile(SettingsFile), std::string(100, '\x01'));

  chmod(SettingsFile, 0444);
  UpdateSettings([](DoorSettings& s) { s.DriverName = "lost"; });
  EXPECT_EQ(Records.Settings.DriverName, "lost");
  EXPECT_EQ(ReadTestFile(SettingsFile), std::string(100, '\x01'));
  EXPECT_FALSE(FileExists(FlagFile));
}

struct FatalCase {
  const char* Name;
  void (*Arrange)();
  void (*Operation)();
  int ExitCode;
};

const FatalCase FatalCases[] = {
    {"CatalogueIsADirectory", [] { mkdir(CatalogueFile, 0755); }, [] { EnsureCatalogue(); }, 5},
    {"DataDirectoryMissing", [] { rmdir("data"); }, [] { EnsureCatalogue(); }, 3},
    {"MarksDataDirectoryMissing", [] { rmdir("data"); }, [] { ResetMarks({}); }, 3},
    {"MarksFileIsADirectory", [] { mkdir(MarksFile, 0755); }, [] { ResetMarks({}); }, 5},
    {"ReadOnlyCatalogue",
     [] {
       WriteTestFile(CatalogueFile, FreeEntryBytes(0).Bytes);
       chmod(CatalogueFile, 0444);
     },
     [] { ReadFileEntry(1, Records.CurrentEntry); }, 5},
    {"UpdateOfAReadOnlyCatalogue",
     [] {
       WriteTestFile(CatalogueFile, FreeEntryBytes(0).Bytes);
       chmod(CatalogueFile, 0444);
     },
     [] { UpdateFileEntry(0, [](FileEntry&) { return true; }); }, 5},
    {"AddToAMissingCatalogue", [] {}, [] { AddFileEntry(Records.CurrentEntry); }, 2},
};

TEST_F(RecordsDeathTest, CatalogueAndMarksFailuresStopWithTheDosError) {
  for (const FatalCase& c : FatalCases) {
    SCOPED_TRACE(c.Name);
    c.Arrange();
    EXPECT_EXIT(c.Operation(), testing::ExitedWithCode(c.ExitCode), "");
    // A failed write gives the flag back: the other nodes are not kept waiting.
    EXPECT_FALSE(FileExists(FlagFile));
    std::filesystem::remove_all("data");
    mkdir("data", 0755);
  }
}

TEST_F(RecordsTest, WriteWithNoFlagShowsNothingAndDoesNotWait) {
  CallerInfo.BaudRate = 2400;
  EnsureCatalogue();
  UpdateFileEntry(0, [](FileEntry&) { return true; });
  EXPECT_EQ(ElapsedMs(), 0);
  EXPECT_TRUE(ScreenBlank());
  EXPECT_EQ(TakeCaptured(), "");
  EXPECT_FALSE(FileExists(FlagFile));
}

TEST_F(RecordsTest, FlagOfAnotherNodeIsWaitedForOnceThenTakenOver) {
  CallerInfo.BaudRate = 2400;
  EnsureCatalogue();
  WriteTestFile(FlagFile, "BUSY BUSY BUSY\r\n");
  TakeCaptured();
  UpdateFileEntry(0, [](FileEntry& e) {
    e.FileName = "AFTER.ZIP";
    return true;
  });

  EXPECT_EQ(ElapsedMs(), 5000);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "Waiting to access data\\Stats.Dat");
  EXPECT_EQ(ScreenAttrAt(1, 2), 4);
  EXPECT_NE(TakeCaptured().find("Waiting to access data\\Stats.Dat"), std::string::npos);
  EXPECT_FALSE(FileExists(FlagFile));
  FileEntry entry;
  ReadFileEntry(1, entry);
  EXPECT_EQ(entry.FileName, "AFTER.ZIP");
}

// Another node at work on the flag while this one waits: at its moment on the fake clock
// its write ends and its flag goes, or a third node's flag takes the place of its own.
struct OtherNode {
  int64_t AtMs = -1;
  bool Replaced = false;
  const char* Flag = FlagFile;  // the spelling another program gave the flag
};
OtherNode Other;

void OtherNodeStep() {
  if (Other.AtMs < 0 || (ClockNowMicros() - RecordsTest::StartMicros) / 1000 < Other.AtMs) return;
  Other.AtMs = -1;
  if (!Other.Replaced) {
    std::remove(Other.Flag);
    return;
  }
  WriteTestFile("data/third.$$$", "BUSY BUSY BUSY\r\n");  // made while the old one stands
  std::rename("data/third.$$$", FlagFile);
}

// The wait ends as soon as the flag goes; a flag that takes another's place stands for
// its own five seconds before it counts as stale. A flag that another program spelled
// in other letters is the same flag; this node's own is made under its own spelling.
TEST_F(RecordsTest, AWaitEndsWhenTheFlagGoesAndOnlyAFlagStandingFiveSecondsIsTakenOver) {
  AddInterruptPointStep(OtherNodeStep);
  CallerInfo.BaudRate = 2400;
  const char* const Upper = "data/BUSY.$$$";
  const struct {
    const char* Name;
    OtherNode Node;
    int64_t FromMs, ToMs;
  } cases[] = {
      {"goes", {1200, false}, 1200, 1205},
      {"replaced", {3000, true}, 8000, 8010},
      {"stays", {-1, false}, 5000, 5000},
      {"another spelling goes", {1200, false, Upper}, 1200, 1210},
      {"another spelling stays", {-1, false, Upper}, 5000, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UseFakeClock(StartMicros);
    WriteTestFile(c.Node.Flag, "BUSY BUSY BUSY\r\n");
    Other = c.Node;
    TakeCaptured();
    LockBusy("data\\Stats.Dat");
    EXPECT_GE(ElapsedMs(), c.FromMs);
    EXPECT_LE(ElapsedMs(), c.ToMs);
    std::string shown = TakeCaptured();
    EXPECT_EQ(shown.find("Waiting to access"), shown.rfind("Waiting to access")) << "once";
    EXPECT_NE(shown.find("Waiting to access"), std::string::npos);
    EXPECT_EQ(ReadTestFile(FlagFile), "BUSY BUSY BUSY\r\n");
    EXPECT_FALSE(std::filesystem::exists(Upper));
    UnlockBusy();
    EXPECT_FALSE(FileExists(FlagFile));
  }
  Other = {};
}

// A door starting while another node holds the flag leaves it; one that has stood for
// five seconds was left by a node that stopped.
TEST_F(RecordsTest, TheStartRemovesOnlyAFlagThatHasStoodFiveSeconds) {
  const struct {
    int AgeSeconds;
    bool Stays;
  } cases[] = {{0, true}, {4, true}, {6, false}, {3600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.AgeSeconds);
    WriteTestFile(FlagFile, "BUSY BUSY BUSY\r\n");
    std::filesystem::last_write_time(FlagFile, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(c.AgeSeconds));
    UnlockStaleBusy();
    EXPECT_EQ(FileExists(FlagFile), c.Stays);
  }
  std::remove(FlagFile);
  UnlockStaleBusy();  // none there
  EXPECT_FALSE(FileExists(FlagFile));
  EXPECT_TRUE(ScreenBlank());
  EXPECT_EQ(ElapsedMs(), 0);
}

TEST_F(RecordsTest, SettingsAndMarksWritesNameTheirFile) {
  EnsureSettings();
  WriteTestFile(FlagFile, "x");
  UpdateSettings([](DoorSettings&) {});
  WriteTestFile(FlagFile, "x");
  ResetMarks({});
  EXPECT_EQ(Row(2), "Waiting to access data\\Stats2.Dat");
  EXPECT_EQ(Row(4), "Waiting to access data\\Stats3.Dat");
  EXPECT_EQ(ElapsedMs(), 10000);
}

TEST_F(RecordsTest, TheFlagHoldsItsLineWhileTakenAndGoesWhenGivenBack) {
  LockBusy("data\\Stats.Dat");
  EXPECT_EQ(ReadTestFile(FlagFile), "BUSY BUSY BUSY\r\n");
  UnlockBusy();
  EXPECT_FALSE(FileExists(FlagFile));
  UnlockBusy();  // nothing to give back
  std::filesystem::remove_all("data");
  UnlockBusy();  // nor where there is no data directory
  EXPECT_TRUE(ScreenBlank());
  EXPECT_EQ(ElapsedMs(), 0);
}

}  // namespace
