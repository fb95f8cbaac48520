// Locking the vault away: Close empties the tree and forgets the file and
// the password, and the same vault opens again with its password.
#include <gtest/gtest.h>

#include "core/vault/VaultSession.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::RootCollator;
using test::TempDir;
using test::TestKey;

// Counts attach and detach notifications, so the test can check that Close reports one detach and
// that each successful Open reports one attach.
class Attachments : public VaultSessionObserver {
 public:
  void VaultAttached() override { ++attached; }
  void VaultDetached() override { ++detached; }
  int attached = 0;
  int detached = 0;
};

// The wrong-password Open between Close and the last Open must report no attach: attached is 2
// only from the first and last Open.
TEST(SessionCloseTest, CloseForgetsTreeFileAndPasswordAndTheVaultOpensAgain) {
  test::UseUtf8Locale();
  TempDir dir;
  const std::string path = dir / "v.vorq";
  {
    VaultTree tree(RootCollator());
    Node* mail = tree.AddFolder("Mail");
    auto item = std::make_unique<RecordData>();
    item->Password = "s3cret";
    tree.AddRecord(mail, "Gmail", std::move(item));
    SaveDB(tree, path, "pw12", TestKey());
  }
  VaultSession session(TestKey());
  Attachments seen;
  session.AddObserver(&seen);
  ASSERT_TRUE(session.Open(path, "pw12"));
  ASSERT_EQ(session.Tree().RecordCount(), 1);

  session.Close();
  EXPECT_EQ(session.Tree().TopLevelCount(), 0);
  EXPECT_FALSE(session.HasVault());
  EXPECT_FALSE(session.Modified());
  // A false PasswordIs shows that Close drops the password the session saved with, not only the
  // tree and the file.
  EXPECT_FALSE(session.PasswordIs("pw12"));
  EXPECT_EQ(seen.detached, 1);

  EXPECT_FALSE(session.Open(path, "wrong"));
  ASSERT_TRUE(session.Open(path, "pw12"));
  EXPECT_EQ(session.Tree().RecordCount(), 1);
  EXPECT_EQ(seen.attached, 2);
  // seen is declared after session, so it is destroyed first; it is unregistered here while it
  // still exists.
  session.RemoveObserver(&seen);
}

}  // namespace
}  // namespace murokey
