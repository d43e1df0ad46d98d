/*
 * Checks how a DOS path becomes a host path, over a small tree of real files in a temporary
 * directory that stands as drive C:. The cases pin the choice among spellings that differ in case,
 * the errors, and the way back from the host's current directory to its DOS form. Later tests
 * change a directory between lookups, where an outdated listing would show, and compare lookups in
 * a directory resolved once with resolving the whole path. Relative host names rely on the current
 * directory being the drive's root at the start.
 */
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_lookup.h"
#include "platform/dos/dos_path.h"
#include "temp_dir_fixture.h"

namespace {

class DosPathTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    MakeDir("Data");
    MakeFile("Data/Stats.Dat");
    MakeFile("Data/stats2.dat");
    MakeDir("FILES");
    MakeDir("FILES/node1");
    MakeFile("FILES/Games.ZIP");
    MakeFile("activity.log");
    // Both can exist only where the host file system tells letter case apart.
    MakeDir("Dup");
    MakeDir("DUP");
    MakeFile("caf\x82");
  }

  // "@" in an expected host path stands for drive C:'s host directory.
  std::string Expand(const std::string& expected) {
    // Only a leading "@" counts: "@/Data" becomes Dir + "/Data", and "@" alone becomes Dir.
    return expected.rfind('@', 0) == 0 ? Dir + expected.substr(1) : expected;
  }
};

// Host is empty for a failing case and is not compared.
struct PathCase {
  const char* Dos;
  const char* Host;
  int Error;
};

TEST_F(DosPathTest, ResolvesDosPathsCaseInsensitively) {
  // A path from the root gives an absolute host path, the others stay relative. A missing last
  // name passes in the spelling given, but a missing directory fails even when ".." follows it.
  // For "dup" neither that spelling nor another lower case one exists, so the first in byte order
  // is taken: DUP, as 'U' (0x55) sorts before 'u' (0x75). Bytes \x82 and \x90 do not match each
  // other as two cases of one letter.
  const PathCase cases[] = {
      {"activity.log", "activity.log", DosOk},
      {"ACTIVITY.LOG", "activity.log", DosOk},
      {"data\\STATS.DAT", "Data/Stats.Dat", DosOk},
      {"DATA/stats2.DAT", "Data/stats2.dat", DosOk},
      {"data\\\\stats.dat", "Data/Stats.Dat", DosOk},
      {"data\\New.Dat", "Data/New.Dat", DosOk},
      {"files\\", "FILES", DosOk},
      {"files\\.", "FILES", DosOk},
      {"files.", "FILES", DosOk},
      {"new.", "new", DosOk},
      {"files\\NODE1\\..\\games.zip", "FILES/Games.ZIP", DosOk},
      {"data\\..\\ACTIVITY.LOG", "activity.log", DosOk},
      {"..", "..", DosOk},
      {"\\data\\stats.dat", "@/Data/Stats.Dat", DosOk},
      {"/data\\Stats.dat", "@/Data/Stats.Dat", DosOk},
      {"C:\\DATA\\STATS.DAT", "@/Data/Stats.Dat", DosOk},
      {"c:data\\stats.dat", "Data/Stats.Dat", DosOk},
      {"C:", ".", DosOk},
      {"\\", "@", DosOk},
      {"dup", "DUP", DosOk},
      {"Dup", "Dup", DosOk},
      {"CAF\x82", "caf\x82", DosOk},
      {"caf\x90", "caf\x90", DosOk},
      {"nodir\\x.dat", "", ErrPathNotFound},
      {"nodir\\..\\activity.log", "", ErrPathNotFound},
      {"activity.log\\x", "", ErrPathNotFound},
      {"activity.log\\.", "", ErrPathNotFound},
      {"\\..", "", ErrPathNotFound},
      {"", "", ErrPathNotFound},
      {"D:\\x", "", ErrInvalidDrive},
      {"a:x", "", ErrInvalidDrive},
  };
  for (const PathCase& c : cases) {
    // Preset so that a success that writes nothing fails the comparison.
    std::string host = "untouched";
    EXPECT_EQ(ResolveDosPath(c.Dos, host), c.Error) << c.Dos;
    if (c.Error == DosOk) {
      EXPECT_EQ(host, Expand(c.Host)) << c.Dos;
    }
  }
}

TEST_F(DosPathTest, LinuxAbsolutePathIsRootRelativeOnTheRootDrive) {
  UseDriveC("/");
  std::string host;
  ASSERT_EQ(ResolveDosPath(Dir + "/data\\STATS.DAT", host), DosOk);
  EXPECT_EQ(host, Dir + "/Data/Stats.Dat");
}

TEST_F(DosPathTest, DriveWithTrailingSlashIsTheSameDrive) {
  // The joined path must still have a single slash after Dir.
  UseDriveC(Dir + "/");
  std::string host;
  ASSERT_EQ(ResolveDosPath("\\FILES\\NODE1", host), DosOk);
  EXPECT_EQ(host, Dir + "/FILES/node1");
}

TEST_F(DosPathTest, CurrentDirectoryInDosForm) {
  EXPECT_EQ(DosCurrentDirectory(), "C:\\");
  ASSERT_EQ(chdir("FILES/node1"), 0);
  EXPECT_EQ(DosCurrentDirectory(), "C:\\FILES\\node1");

  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  UseDriveC("/");
  std::string expected = std::string("C:") + cwd;
  for (char& c : expected) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(DosCurrentDirectory(), expected);

  // The current directory is still FILES/node1, now outside the drive, so it comes back as the
  // plain host path with no drive letter.
  UseDriveC(Dir + "/Data");
  EXPECT_EQ(DosCurrentDirectory(), cwd);
}

TEST_F(DosPathTest, DriveRootIsMatchedOnWholeComponents) {
  // FILES2 begins with the text "FILES" but does not lie below it; comparing bare prefixes would
  // place it on the drive.
  MakeDir("FILES2");
  UseDriveC(Dir + "/FILES");
  ASSERT_EQ(chdir("FILES2"), 0);
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(DosCurrentDirectory(), cwd);
}

}  // namespace

namespace {

// Names are looked up through a kept listing of their directory; entries that appear or
// go after a lookup must still be found or missed.
TEST_F(DosPathTest, ChangesToADirectoryShowInTheNextLookup) {
  std::string host;
  ASSERT_EQ(ResolveDosPath("FILES\\GAMES.ZIP", host), DosOk);
  EXPECT_EQ(host, "FILES/Games.ZIP");
  MakeFile("FILES/New.Txt");
  ASSERT_EQ(ResolveDosPath("files\\NEW.TXT", host), DosOk);
  EXPECT_EQ(host, "FILES/New.Txt");
  ASSERT_EQ(rename("FILES/New.Txt", "FILES/Other.Txt"), 0);
  // New.Txt is gone, so the name passes as a new one in the spelling asked for; an outdated
  // listing would still give New.Txt.
  ASSERT_EQ(ResolveDosPath("files\\NEW.TXT", host), DosOk);
  EXPECT_EQ(host, "FILES/NEW.TXT");
  ASSERT_EQ(ResolveDosPath("files\\other.txt", host), DosOk);
  EXPECT_EQ(host, "FILES/Other.Txt");
}

// A directory's kept listing holds while its change time stands, however long ago the
// change was: the next change shows at the next lookup.
TEST_F(DosPathTest, AKeptListingGoesWithTheDirectorysNextChange) {
  std::string host;
  ASSERT_EQ(ResolveDosPath("FILES\\GAMES.ZIP", host), DosOk);
  // File times move in coarse steps, so changes close together can share one; the wait keeps the
  // rename's time apart from the set-up's.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the change has settled
  ASSERT_EQ(ResolveDosPath("FILES\\GAMES.ZIP", host), DosOk);  // kept from here
  EXPECT_EQ(host, "FILES/Games.ZIP");
  ASSERT_EQ(rename("FILES/Games.ZIP", "FILES/GaMeS.zip"), 0);
  ASSERT_EQ(ResolveDosPath("FILES\\GAMES.ZIP", host), DosOk);
  EXPECT_EQ(host, "FILES/GaMeS.zip");
}

// Of several entries differing only in case: the name's own spelling, then its lower
// case form, then the first byte by byte; the same whether looked up one by one, in a
// directory resolved once, or many at a time.
TEST_F(DosPathTest, OfSeveralLetterCasesTheOwnThenTheLowerCaseThenTheFirstIsTaken) {
  MakeDir("many");
  // Each file holds its own name, so the size to expect is the length of Host: 8 for name.txt, 3
  // for end.
  for (const char* name : {"Name.Txt", "name.txt", "NAME.TXT", "Other.Txt", "other.TXT", "end"})
    MakeFile(std::string("many/") + name, name);
  const struct {
    const char* Dos;
    const char* Host;
  } cases[] = {
      {"NAME.TXT", "NAME.TXT"}, {"Name.Txt", "Name.Txt"},   {"nAmE.tXt", "name.txt"},
      {"OTHER.TXT", "Other.Txt"}, {"other.txt", "Other.Txt"}, {"END.", "end"},
  };
  DosDirLookup lookup, names;
  ASSERT_EQ(DosBeginLookup("MANY", lookup), DosOk);
  ASSERT_EQ(DosBeginNameLookup("MANY", names), DosOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dos);
    std::string host;
    ASSERT_EQ(ResolveDosPath(std::string("many\\") + c.Dos, host), DosOk);
    EXPECT_EQ(host, std::string("many/") + c.Host);
    int32_t size = -1;
    ASSERT_EQ(DosLookupReadableSize(lookup, c.Dos, size), DosOk);
    EXPECT_EQ(size, static_cast<int32_t>(std::string(c.Host).size()));
    size = -1;
    ASSERT_EQ(DosLookupReadableSize(names, c.Dos, size), DosOk);
    EXPECT_EQ(size, static_cast<int32_t>(std::string(c.Host).size()));
  }
  int32_t size = -1;
  EXPECT_EQ(DosLookupReadableSize(lookup, "MISSING", size), ErrFileNotFound);
  EXPECT_EQ(DosLookupReadableSize(names, "MISSING", size), ErrFileNotFound);
  EXPECT_EQ(DosBeginLookup("NODIR", lookup), ErrPathNotFound);
  // NAME.TXT exists in the directory begun before, so this shows that a failed begin does not
  // leave the old directory in use.
  EXPECT_EQ(DosLookupReadableSize(lookup, "NAME.TXT", size), ErrPathNotFound);
}

// A name looked up in a directory resolved once gives what DosReadableSize of its whole
// path gives, whichever of its spellings stand and whatever they are.
TEST_F(DosPathTest, ANameLookupFindsWhatResolvingTheWholePathFinds) {
  MakeDir("odd");
  MakeFile("odd/lower.zip", "lower");
  MakeFile("odd/Mixed.Zip", "mixed");
  MakeFile("odd/OWN.ZIP", "own");
  MakeFile("odd/both.zip", "lower of both");
  // A link to a missing target is listed in the directory but cannot be opened. Here it takes the
  // exact spelling BOTH.ZIP while a readable both.zip stands beside it.
  ASSERT_EQ(symlink("nowhere", (Dir + "/odd/BOTH.ZIP").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (Dir + "/odd/gone.zip").c_str()), 0);
  MakeDir("odd/sub.dir");
  MakeFile("odd/dots", "dots");
  DosDirLookup names;
  ASSERT_EQ(DosBeginNameLookup("ODD", names), DosOk);
  for (const char* name : {"OWN.ZIP", "LOWER.ZIP", "lower.zip", "MIXED.ZIP", "BOTH.ZIP",
                           "GONE.ZIP", "SUB.DIR", "DOTS.", "MISSING.ZIP"}) {
    SCOPED_TRACE(name);
    // Both start at -1, so the sizes must agree after a failure too, whether or not the calls
    // write one.
    int32_t whole = -1, looked = -1;
    int wholeError = DosReadableSize(std::string("odd\\") + name, whole);
    EXPECT_EQ(DosLookupReadableSize(names, name, looked), wholeError);
    EXPECT_EQ(looked, whole);
  }
}

}  // namespace
