/*
 * Checks DOS-style file calls against real files in a temporary directory: opening, creating,
 * copying, erasing, directories, attributes and error numbers. Names are given in other cases and
 * with backslashes, and the result is then looked at through the host, so both the DOS answer and
 * the effect on disk are tested. A handle passes from open or create through reads, writes and
 * seeks to close, and its Fd is -1 while it holds no file. The last tests cover how a failure is
 * remembered and how host errors become DOS numbers.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "temp_dir_fixture.h"

namespace {

// The fixture owns one handle for the test body. Tests that need two files at once declare their
// own and close them themselves.
class DosFileTest : public TempDirTest {
 protected:
  DosFile File;

  void TearDown() override {
    // Closing comes before the base class's teardown, and also happens when a failed ASSERT has
    // left the test early.
    if (File.Fd >= 0) (void)DosClose(File);  // what a test left open
    TempDirTest::TearDown();
  }

  // Makes a single read of at most 256 bytes from the current position, so a test that has just
  // written must seek back first.
  std::string ReadAll(DosFile& file) {
    char buffer[256];
    uint32_t done = 0;
    EXPECT_EQ(DosRead(file, buffer, sizeof buffer, done), DosOk);
    return std::string(buffer, done);
  }
};

TEST_F(DosFileTest, OpenModesAllowOnlyTheirOwnDirection) {
  MakeFile("Stats.Dat", "abc");
  uint32_t done = 0;
  char c;

  ASSERT_EQ(DosOpen("STATS.DAT", AccessRead, File), DosOk);
  EXPECT_EQ(ReadAll(File), "abc");
  // The access mode given at opening decides this, not the host's permissions: the same file
  // accepts a write through the next handle.
  EXPECT_EQ(DosWrite(File, "x", 1, done), ErrAccessDenied);
  ASSERT_EQ(DosClose(File), DosOk);

  ASSERT_EQ(DosOpen("stats.dat", AccessWrite, File), DosOk);
  EXPECT_EQ(DosRead(File, &c, 1, done), ErrAccessDenied);
  EXPECT_EQ(DosWrite(File, "X", 1, done), DosOk);
  ASSERT_EQ(DosClose(File), DosOk);
  EXPECT_EQ(ReadFile("Stats.Dat"), "Xbc");

  ASSERT_EQ(DosOpen("Stats.Dat", AccessReadWrite, File), DosOk);
  // Position 2 is the 'c' of "Xbc", so the write gives "XbZ". Without the seek back to 0 the read
  // would start behind the Z and find nothing.
  ASSERT_EQ(DosSeek(File, 2), DosOk);
  EXPECT_EQ(DosWrite(File, "Z", 1, done), DosOk);
  ASSERT_EQ(DosSeek(File, 0), DosOk);
  EXPECT_EQ(ReadAll(File), "XbZ");
}

// Without the flag a program started by the door would inherit the open files. Open, create and
// create-new are tested separately, so that a way of opening that forgets the flag is noticed.
TEST_F(DosFileTest, EveryDescriptorIsClosedOnExec) {
  MakeFile("a");
  ASSERT_EQ(DosOpen("a", AccessRead, File), DosOk);
  EXPECT_TRUE(fcntl(File.Fd, F_GETFD) & FD_CLOEXEC);
  (void)DosClose(File);  // only the flag is tested
  ASSERT_EQ(DosCreate("b", File), DosOk);
  EXPECT_TRUE(fcntl(File.Fd, F_GETFD) & FD_CLOEXEC);
  (void)DosClose(File);
  ASSERT_EQ(DosCreateNew("c", File), DosOk);
  EXPECT_TRUE(fcntl(File.Fd, F_GETFD) & FD_CLOEXEC);
}

// The tests run as root, which the host lets write anything: the refusal is our own.
TEST_F(DosFileTest, ReadOnlyFileRefusesEveryWriteEvenForRoot) {
  MakeFile("door.sys", "keep", 0444);
  EXPECT_EQ(DosOpen("DOOR.SYS", AccessWrite, File), ErrAccessDenied);
  EXPECT_EQ(DosOpen("DOOR.SYS", AccessReadWrite, File), ErrAccessDenied);
  // Create would empty the file, so it has to be refused before anything is truncated. The "keep"
  // read back below shows that it was.
  EXPECT_EQ(DosCreate("DOOR.SYS", File), ErrAccessDenied);
  EXPECT_EQ(DosErase("DOOR.SYS"), ErrAccessDenied);
  EXPECT_EQ(File.Fd, -1);
  EXPECT_EQ(ReadFile("door.sys"), "keep");

  ASSERT_EQ(DosOpen("DOOR.SYS", AccessRead, File), DosOk);
  EXPECT_EQ(ReadAll(File), "keep");
}

TEST_F(DosFileTest, DirectoryOrPipeCannotBeOpenedAsAFile) {
  MakeDir("files");
  // Opening a pipe on the host normally blocks until the other end is opened too, so a plain open
  // here would hang the test.
  ASSERT_EQ(mkfifo((Dir + "/pipe").c_str(), 0644), 0);
  for (DosAccess access : {AccessRead, AccessWrite, AccessReadWrite}) {
    EXPECT_EQ(DosOpen("FILES", access, File), ErrAccessDenied) << access;
    // Refused at once rather than waited on until a writer or reader comes.
    EXPECT_NE(DosOpen("PIPE", access, File), DosOk) << access;
  }
  EXPECT_EQ(DosCreate("files", File), ErrAccessDenied);
  EXPECT_EQ(DosCreate("pipe", File), ErrAccessDenied);
  EXPECT_EQ(File.Fd, -1);
}

TEST_F(DosFileTest, MissingFileAndMissingDirectoryDiffer) {
  // Only the last part of the path is missing here. When a directory on the way is missing the
  // answer is ErrPathNotFound, and an unknown drive is reported as such.
  EXPECT_EQ(DosOpen("none.dat", AccessRead, File), ErrFileNotFound);
  EXPECT_EQ(DosOpen("nodir\\none.dat", AccessRead, File), ErrPathNotFound);
  EXPECT_EQ(DosCreate("nodir\\new.dat", File), ErrPathNotFound);
  EXPECT_EQ(DosOpen("E:\\none.dat", AccessRead, File), ErrInvalidDrive);
}

TEST_F(DosFileTest, CreateTruncatesAnExistingFileOfAnyCase) {
  MakeFile("Activity.Log", "old contents");
  ASSERT_EQ(DosCreate("ACTIVITY.LOG", File), DosOk);
  uint32_t done = 0;
  EXPECT_EQ(DosWrite(File, "new", 3, done), DosOk);
  EXPECT_EQ(done, 3u);
  ASSERT_EQ(DosClose(File), DosOk);
  EXPECT_EQ(ReadFile("Activity.Log"), "new");
  // The file found under another case is reused and keeps its spelling on disk, so no second file
  // appears beside it.
  EXPECT_FALSE(Exists("ACTIVITY.LOG"));
}

// The busy flag relies on it: two nodes must never both get the file.
TEST_F(DosFileTest, CreateNewFailsWhenTheNameExistsInAnyCase) {
  MakeDir("data");
  ASSERT_EQ(DosCreateNew("data/busy.$$$", File), DosOk);
  DosFile second;
  EXPECT_EQ(DosCreateNew("data/busy.$$$", second), ErrFileExists);
  EXPECT_EQ(DosCreateNew("DATA\\BUSY.$$$", second), ErrFileExists);
  // The loser must not end up holding a handle, or it could write to the winner's file.
  EXPECT_EQ(second.Fd, -1);
}

// A flag made while its taker waits: nowhere to be seen until it is named, named only
// where nothing stands, and stamped with the time of naming.
TEST_F(DosFileTest, APreparedFileAppearsOnlyWhenNamedAndOnlyWhereNothingStands) {
  MakeDir("data");
  MakeFile("data/busy.$$$", "theirs");
  DosPreparedFile flag;
  HostPrepareFile("data/", "BUSY\r\n", 6, flag);
  if (flag.Fd < 0) {
    // Some filesystems have no unnamed files; the flag is then made the usual way.
    int probe = open((Dir + "/data").c_str(), O_TMPFILE | O_RDWR, 0666);
    // The test may be skipped only if the host refuses an unnamed file too. If the host can make
    // one, the missing descriptor is a failure of the call under test.
    ASSERT_LT(probe, 0) << "the host makes unnamed files here, but the door did not";
    GTEST_SKIP() << "no unnamed files on this filesystem";
  }
  // Sets the stamp back an hour, so that the check on st_mtime passes only if naming sets a new
  // time.
  timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(futimens(flag.Fd, hourAgo), 0);
  // A refused naming leaves the flag prepared: the same descriptor is named successfully further
  // down, once the other file is gone.
  EXPECT_EQ(HostNamePrepared(flag, "data/busy.$$$"), ErrFileExists);
  EXPECT_EQ(ReadFile("data/busy.$$$"), "theirs");
  ASSERT_EQ(unlink("data/busy.$$$"), 0);
  EXPECT_EQ(HostNamePrepared(flag, "data/busy.$$$"), DosOk);
  // Naming ends the prepared state, so the descriptor is given up and the flag can be prepared
  // again.
  EXPECT_EQ(flag.Fd, -1);
  EXPECT_EQ(ReadFile("data/busy.$$$"), "BUSY\r\n");
  struct stat st;
  ASSERT_EQ(stat((Dir + "/data/busy.$$$").c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, time(nullptr) - 60);

  HostPrepareFile("data/", "x", 1, flag);
  HostDiscardPrepared(flag);
  EXPECT_EQ(flag.Fd, -1);
  // A discarded flag can no longer be named, and the attempt must not leave an empty file behind.
  EXPECT_EQ(HostNamePrepared(flag, "data/other.$$$"), ErrInvalidHandle);
  EXPECT_FALSE(Exists("data/other.$$$"));
}

TEST_F(DosFileTest, ReadAtTheEndIsShortNotAnError) {
  MakeFile("rec", "12345");
  ASSERT_EQ(DosOpen("rec", AccessReadWrite, File), DosOk);
  char buffer[8];
  // Starts at a value no read here can give, so a call that leaves the count unset is noticed.
  uint32_t done = 99;
  ASSERT_EQ(DosSeek(File, 3), DosOk);
  // Asks for 8 bytes at position 3 of 5 and gets 2. The next read gets 0, and both report DosOk,
  // so a caller must look at the count to see the end.
  EXPECT_EQ(DosRead(File, buffer, 8, done), DosOk);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(DosRead(File, buffer, 8, done), DosOk);
  EXPECT_EQ(done, 0u);

  int32_t size = 0, end = 0;
  EXPECT_EQ(DosFileSize(File, size), DosOk);
  EXPECT_EQ(size, 5);
  // Moves away from the end first, so that DosSeekEnd has something to do. The "6" written next
  // lands behind the 5, which shows that the position really moved.
  ASSERT_EQ(DosSeek(File, 1), DosOk);
  EXPECT_EQ(DosSeekEnd(File, end), DosOk);
  EXPECT_EQ(end, 5);
  EXPECT_EQ(DosWrite(File, "6", 1, done), DosOk);
  EXPECT_EQ(ReadFile("rec"), "123456");
}

TEST_F(DosFileTest, TruncateCutsAtThePosition) {
  MakeFile("t", "abcdef");
  ASSERT_EQ(DosOpen("t", AccessReadWrite, File), DosOk);
  ASSERT_EQ(DosSeek(File, 2), DosOk);
  EXPECT_EQ(DosTruncate(File), DosOk);
  EXPECT_EQ(ReadFile("t"), "ab");
  EXPECT_EQ(DosTruncate(File), DosOk);  // where it already ends
  EXPECT_EQ(ReadFile("t"), "ab");
  // Position 4 lies past the 2 bytes left, so truncating there lengthens the file and fills the
  // gap with zero bytes.
  ASSERT_EQ(DosSeek(File, 4), DosOk);
  EXPECT_EQ(DosTruncate(File), DosOk);
  // The length is given because a string built from the literal alone would stop at the first zero
  // byte.
  EXPECT_EQ(ReadFile("t"), std::string("ab\0\0", 4));
}

TEST_F(DosFileTest, ClosedHandleIsInvalid) {
  MakeFile("a");
  ASSERT_EQ(DosOpen("a", AccessRead, File), DosOk);
  EXPECT_EQ(DosClose(File), DosOk);
  // A second close is reported as an error and not ignored, as are the calls below on the closed
  // handle.
  EXPECT_EQ(DosClose(File), ErrInvalidHandle);
  char c;
  uint32_t done;
  int32_t n;
  EXPECT_EQ(DosRead(File, &c, 1, done), ErrInvalidHandle);
  EXPECT_EQ(DosWrite(File, &c, 1, done), ErrInvalidHandle);
  EXPECT_EQ(DosSeek(File, 0), ErrInvalidHandle);
  EXPECT_EQ(DosFileSize(File, n), ErrInvalidHandle);
}

TEST_F(DosFileTest, FullDiskIsADiskWriteError) {
  // Writes to /dev/full fail as if the disk had no space, so the error can be tested without
  // filling a real one.
  ASSERT_EQ(symlink("/dev/full", (Dir + "/full").c_str()), 0);
  ASSERT_EQ(DosCreate("FULL", File), DosOk);
  uint32_t done = 99;
  EXPECT_EQ(DosWrite(File, "data", 4, done), ErrDiskWriteError);
  EXPECT_EQ(done, 0u);
}

// Copied by the kernel on the same file system, through memory onto another one (where
// the kernel may refuse), and onto a disk that is full.
TEST_F(DosFileTest, CopyGoesOnInStepsToTheEndOfTheSource) {
  std::string bytes;
  // The pattern repeats after 26 bytes, and 4096 is not a multiple of 26. A step copied twice or
  // from the wrong place therefore differs from the source.
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>('a' + i * 7 % 26);
  MakeFile("src", bytes);
  // The process number keeps two test runs at the same time from sharing the file.
  std::string elsewhere = "/dev/shm/quarrybox-copy-" + std::to_string(getpid());
  int made = open(elsewhere.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(made, 0);
  close(made);
  // The link lets the copy be created under a name in the test directory while its bytes go to
  // /dev/shm.
  ASSERT_EQ(symlink(elsewhere.c_str(), (Dir + "/shm").c_str()), 0);
  for (std::string to : {"COPY", "shm"}) {
    SCOPED_TRACE(to);
    DosFile source, copy;
    ASSERT_EQ(DosOpen("SRC", AccessRead, source), DosOk);
    ASSERT_EQ(DosCreate(to, copy), DosOk);
    std::vector<uint32_t> steps;
    uint32_t done = 0;
    // A count of 0 is the only sign of the end, so the loop makes one more call after the short
    // step: 4096 + 4096 + 1808 = 10000, then 0.
    do {
      ASSERT_EQ(DosCopy(source, copy, 4096, done), DosOk);
      steps.push_back(done);
    } while (done != 0);
    EXPECT_EQ(steps, (std::vector<uint32_t>{4096, 4096, 1808, 0}));
    EXPECT_EQ(DosClose(source), DosOk);
    EXPECT_EQ(DosClose(copy), DosOk);
    EXPECT_TRUE(ReadFile(to) == bytes);
  }
  // This file lies outside the test directory, so it is removed here.
  unlink(elsewhere.c_str());

  ASSERT_EQ(symlink("/dev/full", (Dir + "/full").c_str()), 0);
  DosFile source;
  ASSERT_EQ(DosOpen("SRC", AccessRead, source), DosOk);
  ASSERT_EQ(DosCreate("FULL", File), DosOk);
  uint32_t done = 99;
  EXPECT_EQ(DosCopy(source, File, 4096, done), ErrDiskWriteError);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(DosClose(source), DosOk);
}

TEST_F(DosFileTest, EraseRemovesFilesOnly) {
  MakeFile("Games.Zip");
  MakeDir("node1");
  EXPECT_EQ(DosErase("GAMES.ZIP"), DosOk);
  EXPECT_FALSE(Exists("Games.Zip"));
  // Erasing again gives the plain not-found error, while a missing directory gives
  // ErrPathNotFound.
  EXPECT_EQ(DosErase("games.zip"), ErrFileNotFound);
  EXPECT_EQ(DosErase("nodir\\games.zip"), ErrPathNotFound);
  EXPECT_EQ(DosErase("NODE1"), ErrAccessDenied);
  EXPECT_TRUE(Exists("node1"));
}

TEST_F(DosFileTest, AttributesFollowTheHostEntry) {
  MakeDir("files");
  MakeFile("plain.txt");
  MakeFile("locked.txt", "", 0444);
  MakeFile(".hidden");
  // A trailing dot is dropped from files and directories alike, but "plain.txt\\." uses a file as
  // a directory and fails. A leading dot does not set a hidden attribute.
  struct Case {
    const char* Path;
    int Error;
    uint8_t Attributes;
  } cases[] = {
      {"FILES", DosOk, AttrDirectory},
      {"files.", DosOk, AttrDirectory},
      {"files\\.", DosOk, AttrDirectory},
      {"plain.txt", DosOk, AttrArchive},
      {"plain.txt.", DosOk, AttrArchive},
      {"LOCKED.TXT", DosOk, AttrArchive | AttrReadOnly},
      {".HIDDEN", DosOk, AttrArchive},
      {"missing", ErrFileNotFound, 0},
      {"plain.txt\\.", ErrPathNotFound, 0},
  };
  for (const Case& c : cases) {
    uint8_t attributes = 0;
    EXPECT_EQ(DosGetAttributes(c.Path, attributes), c.Error) << c.Path;
    // The attributes are compared only on success, so the 0 in the failing rows is just a filler.
    if (c.Error == DosOk) {
      EXPECT_EQ(attributes, c.Attributes) << c.Path;
    }
  }
}

TEST_F(DosFileTest, DirectoryOperationsAnswerAsDos) {
  MakeDir("Data");
  MakeFile("Data/Stats.Dat");
  MakeFile("plain");

  EXPECT_EQ(DosMakeDir("DATA"), ErrAccessDenied);
  EXPECT_EQ(DosMakeDir("nodir\\sub"), ErrPathNotFound);
  EXPECT_EQ(DosMakeDir("data\\Node1"), DosOk);
  EXPECT_TRUE(Exists("Data/Node1"));

  // The directory still holds files, so it is refused. Node1 is empty and can go.
  EXPECT_EQ(DosRemoveDir("DATA"), ErrAccessDenied);
  EXPECT_EQ(DosRemoveDir("missing"), ErrPathNotFound);
  EXPECT_EQ(DosRemoveDir("plain"), ErrPathNotFound);
  EXPECT_EQ(DosRemoveDir("DATA\\NODE1"), DosOk);
  EXPECT_FALSE(Exists("Data/Node1"));

  EXPECT_EQ(DosChangeDir("missing"), ErrPathNotFound);
  EXPECT_EQ(DosChangeDir("plain"), ErrPathNotFound);
  EXPECT_EQ(DosChangeDir("DATA"), DosOk);
  uint8_t attributes;
  // The bare name is found only if the change of directory took effect, and the lookup after ".."
  // shows the way back.
  EXPECT_EQ(DosGetAttributes("stats.dat", attributes), DosOk);
  EXPECT_EQ(DosChangeDir(".."), DosOk);
  EXPECT_EQ(DosGetAttributes("plain", attributes), DosOk);
}

TEST_F(DosFileTest, CurrentDirectoryCannotBeRemoved) {
  MakeDir("node1");
  ASSERT_EQ(DosChangeDir("NODE1"), DosOk);
  // Both the path from the root and "." lead to the current directory, so the check has to compare
  // the directory reached and not the text of the name.
  EXPECT_EQ(DosRemoveDir("\\node1"), ErrCurrentDirectory);
  EXPECT_EQ(DosRemoveDir("."), ErrCurrentDirectory);
  EXPECT_TRUE(Exists("node1"));
}

// What the last call met, for a report that names the file and the host's reason.
TEST_F(DosFileTest, TheLastFailureIsKeptWithItsFileAndHostError) {
  MakeFile("LOCKED.DAT", "x");
  chmod((Dir + "/LOCKED.DAT").c_str(), 0444);
  MakeDir("node1");
  ASSERT_EQ(symlink("/dev/full", (Dir + "/FULL.DAT").c_str()), 0);
  // Opened before the table runs, because its DosWrite case needs a handle that is already open on
  // the full device.
  DosFile full;
  ASSERT_EQ(DosCreate("full.dat", full), DosOk);
  uint32_t done = 0;
  uint8_t attributes = 0;
  // The order matters: the failed write is the last failure, and the successful call after it must
  // clear the extended error. An existing file is named in its spelling on disk, while a path that
  // cannot be followed is named as it was given.
  const struct {
    std::function<int()> Call;
    int Error;
    std::string Described;
  } cases[] = {
      {[&] { return DosOpen("missing.dat", AccessRead, File); }, ErrFileNotFound,
       Dir + "/missing.dat: No such file or directory"},
      {[&] { return DosOpen("locked.dat", AccessReadWrite, File); }, ErrAccessDenied,
       Dir + "/LOCKED.DAT: Permission denied"},
      {[&] { return DosErase("NODE1"); }, ErrAccessDenied, Dir + "/node1: Is a directory"},
      {[&] { return DosOpen("nodir\\x.dat", AccessRead, File); }, ErrPathNotFound,
       "nodir\\x.dat: No such file or directory"},
      {[&] { return DosWrite(full, "abc", 3, done); }, ErrDiskWriteError,
       Dir + "/FULL.DAT: No space left on device"},
      {[&] { return DosGetAttributes("locked.dat", attributes); }, DosOk, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Described);
    EXPECT_EQ(c.Call(), c.Error);
    EXPECT_EQ(DosExtendedError().Error, c.Error);
    EXPECT_EQ(DescribeDosError(DosExtendedError()), c.Described);
  }
  (void)DosClose(full);  // a success or not, the failure before it stays
  // DosExtendedError follows the latest call, so it is empty after the success. DosLastFailure
  // still names the failed write.
  EXPECT_EQ(DescribeDosError(DosLastFailure()), Dir + "/FULL.DAT: No space left on device")
      << "the failure outlasts the calls that succeed after it";
}

// The host also gives ENOENT when a directory on the way is missing, and that maps to
// ErrFileNotFound here. The ErrPathNotFound expected of DosOpen for "nodir" therefore needs more
// than this mapping.
TEST(DosErrorTest, HostErrorsMapToDosNumbers) {
  const struct {
    int HostErrno;
    int Dos;
  } cases[] = {
      {0, DosOk},
      {ENOENT, ErrFileNotFound},
      {ENOTDIR, ErrPathNotFound},
      {EMFILE, ErrTooManyOpenFiles},
      {ENFILE, ErrTooManyOpenFiles},
      {EACCES, ErrAccessDenied},
      {EPERM, ErrAccessDenied},
      {EROFS, ErrAccessDenied},
      {EISDIR, ErrAccessDenied},
      {EBADF, ErrInvalidHandle},
      {ENOMEM, ErrNotEnoughMemory},
      {EXDEV, ErrNotSameDevice},
      {EEXIST, ErrFileExists},
      {ENOSPC, ErrDiskWriteError},
      {EDQUOT, ErrDiskWriteError},
      {EPROTO, ErrAccessDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromErrno(c.HostErrno), c.Dos) << c.HostErrno;
}

}  // namespace
