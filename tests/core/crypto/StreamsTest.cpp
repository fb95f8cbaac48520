// Memory and file streams, and component ownership.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "core/crypto/Component.h"
#include "core/crypto/Streams.h"
#include "support/TempDir.h"

namespace murokey {
namespace {

// Read returns a short count at the end, while ReadBuffer throws on a short read; writing or
// resizing past the end fills the gap with zero bytes.
TEST(MemoryStream, ReadWritePositionAndGaps) {
  TMemoryStream s("hello");
  EXPECT_EQ(s.Size(), 5);
  EXPECT_EQ(s.Position(), 0);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 5u);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(s.Read(buf, 8), 0u);
  s.SetPosition(1);
  EXPECT_EQ(s.Write("EL", 2), 2u);
  s.SetPosition(8);  // past the end: the gap reads as zeros
  s.WriteBuffer("!", 1);
  // "EL" written at position 1 turns "hello" into "hELlo", bytes 5 to 7 are zero and '!' lands at
  // 8, giving size 9.
  EXPECT_EQ(s.View(), std::string("hELlo\0\0\0!", 9));
  std::string big(100000, 'x');
  s.WriteBuffer(big.data(), static_cast<uint32_t>(big.size()));
  // The write starts at position 9, just after '!', so the size becomes 9 + 100000.
  EXPECT_EQ(s.Size(), 100009);
  EXPECT_EQ(s.DataString().substr(0, 5), "hELlo");
  s.SetSize(3);
  // Shrinking below the position (9 + 100000) moves the position back to the new size.
  EXPECT_EQ(s.Position(), 3);
  s.SetSize(6);  // what was cut off does not come back
  EXPECT_EQ(s.View(), std::string("hEL\0\0\0", 6));
  s.SetPosition(0);
  // Only 6 bytes exist, so asking for 7 is an error here, unlike Read, which returned 0 at the end
  // above.
  EXPECT_THROW(s.ReadBuffer(buf, 7), EReadError);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_THROW(s.SetPosition(-1), EStreamError);
}

class FileStreamTest : public ::testing::Test {
 protected:
  test::TempDir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(FileStreamTest, WriteSyncCloseAndReadBack) {
  const std::string path = dir_ + "/vault.tmp";
  // With umask 022 a requested 0644 would stay 0644, so the 0600 checked below must come from
  // fmCreate's default mode; the old mask is restored afterwards.
  const mode_t old = umask(022);
  {
    TFileStream out(path, fmCreate);
    EXPECT_EQ(out.Write("secret", 6), 6u);
    out.Sync();
    out.Close();
    // Once closed, the stream rejects writes with EStreamError.
    EXPECT_THROW(out.Write("x", 1), EStreamError);
  }
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    TFileStream in(path, fmOpenRead);
    EXPECT_EQ(in.Size(), 6);
    in.SetPosition(2);
    char buf[10] = {};
    // From position 2 only 4 of the 6 bytes remain, so a 10-byte Read returns 4 and leaves the
    // position at the end.
    EXPECT_EQ(in.Read(buf, 10), 4u);
    EXPECT_EQ(std::string(buf, 4), "cret");
    EXPECT_EQ(in.Position(), 6);
    EXPECT_THROW(in.Write("x", 1), EWriteError);  // opened read-only
  }
  {
    // Opening an existing file with fmCreate empties it, even when a mode is given.
    TFileStream again(path, fmCreate, 0644);  // truncates
    EXPECT_EQ(again.Size(), 0);
  }
}

TEST_F(FileStreamTest, ErrorsNameTheFileAndTheReason) {
  const std::string missing = dir_ + "/missing";
  const std::string nodir = dir_ + "/no/such/dir/file";
  const struct {
    std::string path;
    TFileMode mode;
    std::string message;
  } cases[] = {
      {missing, fmOpenRead, "Cannot open file \"" + missing + "\": No such file or directory"},
      {dir_, fmOpenRead, "Cannot open file \"" + dir_ + "\": Is a directory"},
      {nodir, fmCreate, "Cannot create file \"" + nodir + "\": No such file or directory"},
      {dir_, fmCreate, "Cannot create file \"" + dir_ + "\": Is a directory"},
  };
  // Each case must throw, and the catch clause checks the pairing: EFOpenError only for fmOpenRead
  // and EFCreateError only for fmCreate, each message naming the path and the system's error text.
  for (const auto& c : cases) {
    try {
      TFileStream s(c.path, c.mode);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(c.mode, fmOpenRead);
      EXPECT_EQ(e.what(), c.message);
    } catch (const EFCreateError& e) {
      EXPECT_EQ(c.mode, fmCreate);
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// /dev/full opens for writing but every write fails with ENOSPC, so the stream must throw rather
// than report fewer bytes written.
TEST(FileStream, FullDeviceIsAWriteErrorNotAShortWrite) {
  TFileStream full("/dev/full", fmCreate);
  try {
    full.Write("data", 4);
    ADD_FAILURE() << "write to /dev/full succeeded";
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Cannot write file \"/dev/full\": No space left on device");
  }
  // A write error is also an Exception of this program.
  EXPECT_THROW(full.WriteBuffer("x", 1), Exception);
}

// Raises the shared counter when built and lowers it when destroyed, so the test sees how many
// components are still alive.
struct Counted : TComponent {
  Counted(TComponent* owner, int* alive) : TComponent(owner), alive_(alive) { ++*alive_; }
  ~Counted() override { --*alive_; }
  int* alive_;
};

TEST(Component, OwnerDestroysWhatItOwns) {
  int alive = 0;
  auto* root = new Counted(nullptr, &alive);
  auto* child = new Counted(root, &alive);
  new Counted(child, &alive);
  auto* early = new Counted(root, &alive);
  EXPECT_EQ(alive, 4);
  EXPECT_EQ(child->Owner(), root);
  // Only direct children count: root owns child and early, while the third object belongs to
  // child.
  EXPECT_EQ(root->ComponentCount(), 2);
  delete early;  // leaves its owner's list
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(alive, 3);
  // Deleting root destroys child, which in turn destroys its own child, so the count falls from 3
  // to 0.
  delete root;
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace murokey
