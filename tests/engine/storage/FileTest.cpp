/*
 * Checks whole-file writes, the readers and the path helpers on real files, then the same atomic
 * write done on a background thread. Tests that touch a folder work in a TempDir, write through
 * WriteAtomic and compare what ReadAll or ReadData gives back, byte for byte. The FileWriter tests
 * only hand bytes over, so they call Wait before looking at a file or the log. Its count of
 * finished writes runs on from test to test, so only a difference means anything.
 */
#include "engine/storage/File.h"
#include "engine/storage/FileWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "StorageTestUtil.h"

using hw::test::LogCapture;
using hwtest::TempDir;
namespace File = hw::File;

namespace {

// Holds each byte value once, NUL, newline and the values above 127 included, so a write or read
// that treats the contents as text shows up.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
  return bytes;
}

// Counts the names directly inside the folder, not those in subfolders. A temporary file left
// beside the target raises the count.
size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(File, WriteAtomicThenReadAllGivesTheBytesBack) {
  TempDir dir;
  const std::string path = dir / "save.dat";
  // The sizes run 512, 0, 300003 and 5 bytes on one path, so the file has to shrink to nothing,
  // grow and shrink again.
  const std::string contents[] = {AllBytes() + AllBytes(), "", std::string(300000, '\0') + "end", "short"};
  for (const std::string& bytes : contents) {
    ASSERT_TRUE(File::WriteAtomic(path, bytes));
    EXPECT_EQ(File::ReadAll(path), bytes);  // a shorter write leaves no tail of the longer one
  }
  EXPECT_EQ(EntriesIn(dir.path), 1u) << "no temporary file is left behind";
}

// The game's data is read through SDL's streams (a phone's package): the same bytes as the
// plain reader, and no bytes, with the reason, for what is not a regular file or is over
// the size asked. A FIFO with no writer would hold a plain open for ever.
TEST(File, ReadDataGivesTheFileOrNothing) {
  TempDir dir;
  std::string binary;
  // Within 256 bytes i * 7 takes every value once, and i / 256 moves each block on by one: byte 0
  // is 0, byte 256 is 1. Neighbouring blocks therefore differ, and one read twice or out of place
  // is noticed.
  for (int i = 0; i < 200000; ++i) binary.push_back(char(i * 7 + i / 256));
  const std::string big = dir / "big.bin", empty = dir / "empty.bin", fifo = dir / "fifo.scene";
  ASSERT_TRUE(hw::File::WriteAtomic(big, binary));
  ASSERT_TRUE(hw::File::WriteAtomic(empty, ""));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    // The limit is inclusive: 200000 bytes pass a limit of 200000 and are refused at 199999, the
    // number the message then names.
    size_t maxBytes;
    // An empty string and nullopt are different answers: the first is a file with no bytes, the
    // second a refusal.
    std::optional<std::string> want;
    const char* why;
  } cases[] = {
      {"a binary file larger than one read", big, size_t(1) << 30, binary, ""},
      {"an empty file", empty, size_t(1) << 30, std::string(), ""},
      {"exactly at the limit", big, binary.size(), binary, ""},
      {"over the limit", big, binary.size() - 1, std::nullopt, "larger than 199999 bytes"},
      {"a missing file", dir / "none.bin", size_t(1) << 30, std::nullopt, "No such file or directory"},
      {"a folder", dir.path, size_t(1) << 30, std::nullopt, "not a regular file"},
      {"a FIFO", fifo, size_t(1) << 30, std::nullopt, "not a regular file"},
      {"a device", "/dev/zero", size_t(1) << 30, std::nullopt, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    std::optional<std::string> got = hw::File::ReadData(c.path, c.maxBytes, &why);
    // This has to stop the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      // Compared inside EXPECT_TRUE so that a failure prints the size and not 200000 bytes of
      // binary.
      EXPECT_TRUE(*got == *c.want) << got->size() << " bytes";
    } else {
      EXPECT_EQ(why, c.why);
    }
  }
  EXPECT_EQ(hw::File::ReadData(big), hw::File::ReadAll(big));
}

TEST(File, WriteAtomicIntoAMissingFolderFailsAndCreatesNothing) {
  TempDir dir;
  LogCapture log;
  EXPECT_FALSE(File::WriteAtomic(dir / "no/such/save.dat", "x"));
  // The topmost missing folder is the one to look for: if it is absent, no part of the path was
  // made.
  EXPECT_FALSE(File::Exists(dir / "no"));
  EXPECT_FALSE(File::WriteAtomic("", "x"));
}

TEST(File, ExistsDeleteAndCreateDirectories) {
  TempDir dir;
  const std::string f = dir / "a.txt";
  EXPECT_FALSE(File::Exists(f));
  EXPECT_FALSE(File::Delete(f));  // nothing there to delete
  EXPECT_EQ(File::ReadAll(f), std::nullopt);
  ASSERT_TRUE(File::WriteAtomic(f, "a"));
  EXPECT_TRUE(File::Exists(f));
  EXPECT_TRUE(File::Delete(f));
  EXPECT_FALSE(File::Exists(f));

  EXPECT_TRUE(File::CreateDirectories(dir / "x/y/z"));
  EXPECT_TRUE(File::CreateDirectories(dir / "x/y/z"));  // already there is fine
  EXPECT_TRUE(File::Exists(dir / "x/y/z"));
  ASSERT_TRUE(File::WriteAtomic(dir / "plain", "p"));
  EXPECT_FALSE(File::CreateDirectories(dir / "plain"));  // a file is in the way
  EXPECT_FALSE(File::CreateDirectories(""));
  EXPECT_EQ(File::ReadAll(dir.path), std::nullopt) << "a folder is not a file";
}

TEST(File, JoinAndParent) {
  struct Case {
    const char *a, *b, *joined;
  };
  // One slash stands between the parts whether or not the first ends in one, an empty part adds
  // none, and an absolute second part replaces the first.
  const Case joins[] = {
      {"/home/u/.local/share/hushwood", "save.dat", "/home/u/.local/share/hushwood/save.dat"},
      {"/data/", "XML", "/data/XML"},
      {"", "save.dat", "save.dat"},
      {"/data", "", "/data"},
      {"/data", "/abs/file", "/abs/file"},
      {"rel", "XML/Menu", "rel/XML/Menu"},
  };
  for (const Case& c : joins) EXPECT_EQ(File::Join(c.a, c.b), c.joined) << c.a << " + " << c.b;

  struct ParentCase {
    const char *path, *parent;
  };
  // The parent of a file in the root is "/" itself, while a bare name has an empty parent.
  const ParentCase parents[] = {{"/a/b/c.db", "/a/b"}, {"/c.db", "/"}, {"c.db", ""}, {"a/c.db", "a"}};
  for (const ParentCase& c : parents) EXPECT_EQ(File::Parent(c.path), c.parent) << c.path;
}

// A writer killed at any moment leaves the old file or the new one, whole.
TEST(File, AWriterKilledMidwayLeavesAWholeFile) {
  TempDir dir;
  const std::string path = dir / "save.dat";
  // The lengths differ as well as the letters, so a cut file, or one holding some of each, equals
  // neither string.
  const std::string a(2 << 20, 'a'), b(3 << 20, 'b');
  ASSERT_TRUE(File::WriteAtomic(path, a));
  // From no delay, where the child may not have begun, up to 20 ms, so that the kill lands at
  // different points of the write.
  for (int delayUs : {0, 500, 2000, 5000, 20000}) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child must never leave this loop, or it would go on running the tests as a second copy
      // of the parent.
      for (;;) {
        File::WriteAtomic(path, b);
        File::WriteAtomic(path, a);
      }
    }
    ::usleep(useconds_t(delayUs));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The child has been reaped by now, so nothing is changing the file during this read.
    std::optional<std::string> got = File::ReadAll(path);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(*got == a || *got == b) << "size " << got->size() << " after " << delayUs << " us";
  }
}

}  // namespace

namespace {

// ---- writes off the frame ----

TEST(FileWriter, OnlyTheLatestOfTheWaitingBytesIsWritten) {
  TempDir dir;
  const std::string path = dir / "save.dat";
  const std::string other = dir / "other.dat";
  const uint64_t before = hw::FileWriter::Finished();
  // Each write is long enough that the next ones come while it is under way.
  constexpr int kSaves = 20;
  for (int i = 0; i < kSaves; ++i) {
    // The letter and the number at the end both tell which save this is: the last is a run of 't'
    // followed by 19.
    hw::FileWriter::WriteAtomic(path, std::string(2u << 20, char('a' + i)) + std::to_string(i));
    if (i == 5) hw::FileWriter::WriteAtomic(other, "kept apart");  // another file is not replaced
  }
  hw::FileWriter::Wait();
  EXPECT_EQ(File::ReadAll(path).value_or(""), std::string(2u << 20, char('a' + kSaves - 1)) + std::to_string(kSaves - 1));
  EXPECT_EQ(File::ReadAll(other).value_or(""), "kept apart");
  // With other.dat, 21 writes are handed over, so fewer than 20 finished means at least two were
  // replaced while waiting.
  EXPECT_LT(hw::FileWriter::Finished() - before, uint64_t(kSaves)) << "waiting bytes were replaced, not queued";
  EXPECT_EQ(EntriesIn(dir.path), 2u) << "no temporary file left";
}

TEST(FileWriter, CancelledBytesNeverReachTheFile) {
  TempDir dir;
  const std::string path = dir / "save.dat";
  // Repeated because the writer may be at a different point each time Cancel is called.
  for (int round = 0; round < 10; ++round) {
    hw::FileWriter::WriteAtomic(path, std::string(1u << 20, 'x'));
    hw::FileWriter::WriteAtomic(path, std::string(1u << 20, 'y'));
    // Cancel has to deal with the waiting 'y' bytes and also with an 'x' write already under way,
    // which could otherwise put the file back after the Delete.
    hw::FileWriter::Cancel(path);
    // The result is not checked: whether the 'x' bytes had already reached the file depends on
    // timing.
    File::Delete(path);
    hw::FileWriter::Wait();
    EXPECT_FALSE(File::Exists(path)) << "round " << round;
  }
}

TEST(FileWriter, AFailedWriteIsLogged) {
  LogCapture log;
  // No folder can be made under /proc, even by root, so this write fails whoever runs the test.
  hw::FileWriter::WriteAtomic("/proc/hw-no-such-folder/save.dat", "bytes", "save.dat");
  hw::FileWriter::Wait();
  EXPECT_TRUE(log.Has("error: ", "save.dat could not be written"));
}

}  // namespace
