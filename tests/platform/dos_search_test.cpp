/*
 * Checks the DOS file search in two steps: the wildcard matcher alone on pairs of pattern and
 * name, then whole searches over a small tree of real files. A search begins with DosFindFirst,
 * which fills the DosSearch that DosFindNext carries on from, until a call returns an error. Most
 * tests run that loop through one helper and compare the names, in order, or the error that ended
 * it.
 */
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_search.h"
#include "temp_dir_fixture.h"

namespace {

TEST(DosWildcardTest, MatchesPartByPartWithoutRegardToCase) {
  // A name splits at its last dot: archive.tar.gz has the extension gz, so "*.gz" matches and
  // "*.tar" does not. "*.*" also takes names without an extension, while "*" alone takes no
  // others. A "?" may stand for nothing at the end of a part, so "FILE?.TXT" matches file.txt; in
  // "A?C" it uses up the c of "ac" and leaves nothing for the C.
  const struct {
    const char* Pattern;
    const char* Name;
    bool Match;
  } cases[] = {
      {"*.*", "games.zip", true},
      {"*.*", "README", true},
      {"*.*", "archive.tar.gz", true},
      {"*.*", ".profile", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.ZIP", "games.zip", true},
      {"*.ZIP", "games.zipx", false},
      {"*.ZIP", "zip", false},
      {"*.gz", "archive.tar.gz", true},
      {"*.tar", "archive.tar.gz", false},
      {"FILE?.TXT", "file1.txt", true},
      {"FILE?.TXT", "file.txt", true},
      {"FILE?.TXT", "file12.txt", false},
      {"A?C", "ac", false},
      {"A?C", "abc", true},
      {"???", "a", true},
      {"g*s.zip", "GAMES.ZIP", true},
      {"*s.zip", "games.zip", true},
      {"*.t*", "x.txt", true},
      {"*.t*", "x", false},
      {"devi2zir.exe", "DEVI2ZIR.EXE", true},
      {"devi2zir.exe", "devi2zir.exe.bak", false},
      {"devi2zir.exe", "devi2zir.ex", false},
      {"*", "README", true},
      {"*", "games.zip", false},
      {"*.", "README", true},
      {"*.", "games.zip", false},
      {"files.", "FILES", true},
      {".", ".", true},
      {".", "..", false},
      {"CAF\x82.*", "caf\x82.txt", true},
      {"caf\x90.*", "caf\x82.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosWildcardMatch(c.Pattern, c.Name), c.Match) << c.Pattern << " / " << c.Name;
}

class DosSearchTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    MakeFile("games.zip", "12345");
    MakeFile("file1.txt");
    // Mode 0444 has no write bits, which the search reports as AttrReadOnly.
    MakeFile("README", "", 0444);
    MakeFile(".hidden");
    MakeDir("sub");
    MakeDir("sub/inner");
    MakeFile("sub/a.doc");
  }

  // Error is never DosOk, since the loop that fills this goes on while it is.
  struct Result {
    int Error;  // of the call that ended the search
    std::vector<std::string> Names;
  };

  Result Search(const std::string& pattern, uint8_t attributes) {
    DosSearch search;
    // The first call's error starts the loop condition, so a search that fails at once returns
    // that error with no names.
    Result result{DosFindFirst(pattern, attributes, search), {}};
    while (result.Error == DosOk) {
      result.Names.push_back(search.Found.Name);
      result.Error = DosFindNext(search);
    }
    return result;
  }

  using Names = std::vector<std::string>;
};

TEST_F(DosSearchTest, DirectoriesOnlyWhenTheFilterAdmitsThem) {
  Result plain = Search("*.*", 0);
  EXPECT_EQ(plain.Error, ErrNoMoreFiles);
  // Names come in byte order, capitals before small letters, and a leading dot does not hide a
  // file even with filter 0.
  EXPECT_EQ(plain.Names, (Names{".hidden", "README", "file1.txt", "games.zip"}));

  // Drive C:'s root has no "." and "..".
  EXPECT_EQ(Search("*.*", AttrDirectory).Names,
            (Names{".hidden", "README", "file1.txt", "games.zip", "sub"}));
  EXPECT_EQ(Search("SUB\\*.*", AttrAny).Names, (Names{".", "..", "a.doc", "inner"}));
  // The dot entries count as directories, so without AttrDirectory they go along with inner.
  EXPECT_EQ(Search("SUB\\*.*", AttrHidden | AttrSystem).Names, (Names{"a.doc"}));
}

TEST_F(DosSearchTest, EmptySubdirectoryHoldsOnlyItsDotEntries) {
  Result r = Search("sub\\inner\\*.*", AttrAny);
  EXPECT_EQ(r.Names, (Names{".", ".."}));
  EXPECT_EQ(r.Error, ErrNoMoreFiles);
  EXPECT_EQ(Search("sub\\inner\\*.*", 0).Names, Names{});
}

TEST_F(DosSearchTest, EntryCarriesItsAttributesAndSize) {
  DosSearch search;
  ASSERT_EQ(DosFindFirst("GAMES.ZIP", 0, search), DosOk);
  EXPECT_EQ(search.Found.Name, "games.zip");
  EXPECT_EQ(search.Found.Attributes, AttrArchive);
  EXPECT_EQ(search.Found.Size, 5);
  EXPECT_EQ(DosFindNext(search), ErrNoMoreFiles);

  ASSERT_EQ(DosFindFirst("readme", 0, search), DosOk);
  EXPECT_EQ(search.Found.Attributes, AttrArchive | AttrReadOnly);
  ASSERT_EQ(DosFindFirst("Sub", AttrAny, search), DosOk);
  EXPECT_EQ(search.Found.Attributes, AttrDirectory);
  EXPECT_EQ(search.Found.Size, 0);
}

TEST_F(DosSearchTest, SizeAbove2GBIsClamped) {
  MakeFile("huge.bin");
  // 3 << 30 is 3221225472, above INT32_MAX (2147483647); the LL keeps the shift from overflowing
  // an int.
  ASSERT_EQ(truncate((Dir + "/huge.bin").c_str(), 3LL << 30), 0);
  DosSearch search;
  ASSERT_EQ(DosFindFirst("huge.bin", 0, search), DosOk);
  EXPECT_EQ(search.Found.Size, INT32_MAX);
}

TEST_F(DosSearchTest, NameWithoutWildcardsFindsTheEntryAPathWouldResolveTo) {
  MakeFile("Dup.txt");
  MakeFile("DUP.TXT");
  // No entry is spelled dup.txt, so the first in byte order is taken, and only that one. With a
  // wildcard both are listed.
  EXPECT_EQ(Search("dup.txt", 0).Names, (Names{"DUP.TXT"}));
  EXPECT_EQ(Search("Dup.txt", 0).Names, (Names{"Dup.txt"}));
  EXPECT_EQ(Search("dup.*", 0).Names, (Names{"DUP.TXT", "Dup.txt"}));
}

// How the door tests for directories: files\node1, "files." and "files\.".
TEST_F(DosSearchTest, DirectoryNamesAreFoundAsEntries) {
  EXPECT_EQ(Search("SUB", AttrAny).Names, (Names{"sub"}));
  EXPECT_EQ(Search("sub.", AttrAny).Names, (Names{"sub"}));
  EXPECT_EQ(Search("sub\\.", AttrAny).Names, (Names{"."}));
  EXPECT_EQ(Search("sub\\inner", AttrAny).Names, (Names{"inner"}));
  // The directory exists but the filter leaves it out, which reads as no match and not as a bad
  // path.
  EXPECT_EQ(Search("SUB", 0).Error, ErrNoMoreFiles);
}

TEST_F(DosSearchTest, DirectoryPartResolvesLikeAPath) {
  EXPECT_EQ(Search("C:*.zip", 0).Names, (Names{"games.zip"}));
  EXPECT_EQ(Search("\\sub\\*.DOC", 0).Names, (Names{"a.doc"}));
  EXPECT_EQ(Search("sub\\inner\\..\\*.doc", 0).Names, (Names{"a.doc"}));
  // From here ".." leads from sub back to the drive's root.
  ASSERT_EQ(chdir("sub"), 0);
  EXPECT_EQ(Search("..\\*.zip", 0).Names, (Names{"games.zip"}));
}

// A directory part that does not resolve gives ErrPathNotFound; one that resolves with nothing
// matching in it gives ErrNoMoreFiles, as does "sub\\" with its empty name part.
TEST_F(DosSearchTest, FailuresOfTheSearch) {
  EXPECT_EQ(Search("*.arj", AttrAny).Error, ErrNoMoreFiles);
  EXPECT_EQ(Search("nodir\\*.*", AttrAny).Error, ErrPathNotFound);
  EXPECT_EQ(Search("games.zip\\*.*", AttrAny).Error, ErrPathNotFound);
  EXPECT_EQ(Search("sub\\", AttrAny).Error, ErrNoMoreFiles);
  EXPECT_EQ(Search("", AttrAny).Error, ErrPathNotFound);
  EXPECT_EQ(Search("D:*.*", AttrAny).Error, ErrInvalidDrive);

  DosSearch search;
  ASSERT_EQ(DosFindFirst("games.zip", 0, search), DosOk);
  EXPECT_EQ(DosFindNext(search), ErrNoMoreFiles);
  // A finished search keeps giving the same error when asked again.
  EXPECT_EQ(DosFindNext(search), ErrNoMoreFiles);
}

}  // namespace
