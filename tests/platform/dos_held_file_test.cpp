#include "platform/dos/dos_held_file.h"

#include <cstdio>
#include <functional>
#include <string>

#include "platform/dos/dos_error.h"
#include "temp_dir_fixture.h"

namespace {

class DosHeldFileTest : public TempDirTest {
 protected:
  DosHeldFile Held;

  void TearDown() override {
    DosReleaseHeld(Held);
    TempDirTest::TearDown();
  }

  std::string Read(const std::string& path, int32_t offset = 0, uint32_t count = 64) {
    char buffer[64];
    uint32_t done = 0;
    int error = DosReadHeld(Held, path, AccessReadWrite, offset, buffer, count, done);
    return error == DosOk ? std::string(buffer, done) : "error " + std::to_string(error);
  }
};

// Whatever happens to the file between two reads, the second finds what an open at that
// moment would: the held handle never shows a file its path no longer names.
TEST_F(DosHeldFileTest, EveryReadFindsTheFileThePathNamesThen) {
  MakeDir("data");
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string after;
  };
  const Case cases[] = {
      {"written in place", [&] { MakeFile("data/Stats.Dat", "second"); }, "second"},
      {"replaced by another file",
       [&] {
         MakeFile("data/new", "replaced");
         ASSERT_EQ(std::rename((Dir + "/data/new").c_str(), (Dir + "/data/Stats.Dat").c_str()), 0);
       },
       "replaced"},
      {"removed and made again",
       [&] {
         ASSERT_EQ(std::remove((Dir + "/data/Stats.Dat").c_str()), 0);
         MakeFile("data/Stats.Dat", "made again");
       },
       "made again"},
      {"removed", [&] { ASSERT_EQ(std::remove((Dir + "/data/Stats.Dat").c_str()), 0); },
       "error 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFile("data/Stats.Dat", "first");
    ASSERT_EQ(Read("data\\Stats.Dat"), "first");
    c.change();
    EXPECT_EQ(Read("data\\Stats.Dat"), c.after);
  }
}

TEST_F(DosHeldFileTest, ReadsFromTheOffsetToTheEndAndKeepsItsHandle) {
  MakeFile("Stats.Dat", "0123456789");
  EXPECT_EQ(Read("Stats.Dat", 4, 3), "456");
  int fd = Held.File.Fd;
  EXPECT_EQ(Read("Stats.Dat", 8), "89") << "fewer at the end of the file";
  EXPECT_EQ(Read("Stats.Dat", 20), "");
  EXPECT_EQ(Held.File.Fd, fd) << "one open for all three reads";
}

// A name found under another spelling is resolved again for every read: a file made
// later under the spelling the door asks for is the one DOS would open.
TEST_F(DosHeldFileTest, ANameFoundUnderAnotherSpellingIsResolvedAgainEachTime) {
  MakeFile("stats.dat", "lower");
  EXPECT_EQ(Read("Stats.Dat"), "lower");
  MakeFile("Stats.Dat", "own spelling");
  EXPECT_EQ(Read("Stats.Dat"), "own spelling");
}

}  // namespace
