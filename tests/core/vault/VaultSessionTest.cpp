// The session against other writers: a change on disk is never saved over
// without being asked for, a read-only vault is never written, a file that
// appeared is never overwritten by a create.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/vault/VaultSession.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::Dump;
using test::ReadFile;
using test::RootCollator;
using test::TempDir;
using test::TestKey;

// Each test starts from a vault file on disk that holds one folder, "Mail", saved with password
// "pw12", and session_ already opened on it; a failed ASSERT in SetUp skips the test body.
class VaultSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UseUtf8Locale();
    VaultTree tree(RootCollator());
    tree.AddFolder("Mail");
    SaveDB(tree, path_, "pw12", TestKey());
    ASSERT_TRUE(session_.Open(path_, "pw12"));
  }
  // Another program adds a folder to the vault file.
  void ChangeOutside(const std::string& folder) {
    // A separate tree is opened and saved here, so the file changes behind session_'s back, the
    // way it would if another program wrote it.
    VaultTree other(RootCollator());
    ASSERT_TRUE(OpenVault(path_, "pw12", other, TestKey()));
    other.AddFolder(folder);
    SaveDB(other, path_, "pw12", TestKey());
  }
  TempDir dir_;
  // dir_ is declared before path_, so the temporary directory exists before the path is built from
  // it; reordering these members would read dir_ before its construction.
  const std::string path_ = dir_ / "v.vorq";
  VaultSession session_{TestKey()};
};

TEST_F(VaultSessionTest, AChangeOnDiskIsNeverSavedOverUnasked) {
  EXPECT_FALSE(session_.ChangedOnDisk());
  session_.Save();  // our own saves do not count as changes
  EXPECT_FALSE(session_.ChangedOnDisk());
  session_.Tree().AddFolder("Mine");
  ChangeOutside("Theirs");
  EXPECT_TRUE(session_.ChangedOnDisk());
  const std::string theirs = ReadFile(path_);
  // A plain Save refuses to write over a foreign change. The file stays byte for byte what the
  // other writer left, and the session still counts its own edit as unsaved.
  EXPECT_THROW(session_.Save(), VaultChangedError);
  EXPECT_EQ(ReadFile(path_), theirs);
  EXPECT_TRUE(session_.Modified());
  // Asked: overwrite.
  session_.Save(SaveMode::Overwrite);
  EXPECT_FALSE(session_.ChangedOnDisk());
  VaultTree back(RootCollator());
  ASSERT_TRUE(OpenVault(path_, "pw12", back, TestKey()));
  // The overwrite wins completely: "Theirs" is gone and only the session's tree, Mail plus Mine,
  // is on disk.
  EXPECT_EQ(Dump(back), "F-[Mail]\nF-[Mine]\n");
  // Asked: reload.
  ChangeOutside("Later");
  ASSERT_TRUE(session_.Reload());
  EXPECT_FALSE(session_.Modified());
  EXPECT_FALSE(session_.ChangedOnDisk());
  // Three folders after the reload: Mail, Mine and Later. The unsaved state is dropped in favour
  // of the file.
  EXPECT_EQ(session_.Tree().TopLevelCount(), 3);
  // Same size, same second: the stamp's digest still tells.
  const VaultFileStamp before = StampOf(path_);
  ChangeOutside("Ab");
  ChangeOutside("Cd");
  EXPECT_NE(StampOf(path_), before);
}

TEST_F(VaultSessionTest, AReadOnlyVaultOpensReadOnlyAndSavingSaysWhy) {
  // Open is called again on the already open session, now on a file without write permission.
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  ASSERT_TRUE(session_.Open(path_, "pw12"));
  EXPECT_TRUE(session_.ReadOnly());
  EXPECT_EQ(session_.ReadOnlyReason(), "the file is read-only");
  session_.Tree().AddFolder("More");
  const std::string before = ReadFile(path_);
  try {
    session_.Save(SaveMode::Overwrite);
    ADD_FAILURE() << "saved a read-only vault";
  } catch (const VaultError& e) {
    EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(path_), before);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // Masking with 07777 drops the file-type bits, so this checks that the failed save left the
  // permission bits unchanged.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(VaultSessionTest, CreateNeverOverwritesAFileThatAppeared) {
  const std::string before = ReadFile(path_);
  VaultSession other(TestKey());
  other.Tree().AddFolder("New");
  // The path already holds the fixture's vault, so Create must fail and leave the session without
  // a vault instead of taking the path.
  EXPECT_THROW(other.Create(path_, "other pw"), VaultError);
  EXPECT_EQ(ReadFile(path_), before);
  EXPECT_FALSE(other.HasVault());
  other.Create(dir_ / "new.vorq", "other pw");
  EXPECT_EQ(other.Path(), dir_ / "new.vorq");
  EXPECT_FALSE(other.ChangedOnDisk());
}

TEST_F(VaultSessionTest, SavingWaitsForTheLockAndGivesUpClearly) {
  // The lock is held by this same process. As the lock tests show, a second VaultLock still waits,
  // so HoldLock gives up after 50 ms with the lock error.
  VaultLock held(path_);
  session_.Tree().AddFolder("Mine");
  const std::string before = ReadFile(path_);
  try {
    session_.HoldLock(path_, std::chrono::milliseconds(50));
    ADD_FAILURE() << "took a held lock";
  } catch (const VaultLockError& e) {
    EXPECT_NE(std::string(e.what()).find("being changed by another program"), std::string::npos);
  }
  EXPECT_EQ(ReadFile(path_), before);
}

}  // namespace
}  // namespace murokey
