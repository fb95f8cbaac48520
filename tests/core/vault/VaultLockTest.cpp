// The writers' lock of a vault: one holder at a time, also across the
// atomic replacement of the vault, also when the vault is reached through a
// link.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/vault/VaultLock.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::RootCollator;
using test::TempDir;
using test::TestKey;

// Whether the lock of vaultPath can be had right now. flock locks belong to
// an open file, so a second VaultLock in the same process waits like
// another process would.
bool Free(const std::string& vaultPath) {
  try {
    VaultLock probe(vaultPath, 0ms);
    return true;
  } catch (const VaultLockError&) {
    return false;
  }
}

TEST(VaultLock, OneHolderAtATimeAcrossSavesAndLinks) {
  TempDir dir;
  const std::string vault = dir / "v.vorq";
  VaultTree tree(RootCollator());
  SaveDB(tree, vault, "pw12", TestKey());
  ASSERT_EQ(::symlink("v.vorq", (dir / "link.vorq").c_str()), 0);
  EXPECT_EQ(VaultLock::LockPathFor(dir / "link.vorq"), dir / ".v.vorq.lock");
  {
    VaultLock held(vault);
    EXPECT_FALSE(Free(vault));
    EXPECT_FALSE(Free(dir / "link.vorq"));
    // The save renames a new file over the vault; the lock is a file of its
    // own and still holds.
    SaveDB(tree, vault, "pw12", TestKey());
    EXPECT_FALSE(Free(vault));
    try {
      VaultLock waiting(vault, 100ms);
      ADD_FAILURE() << "took a held lock";
    } catch (const VaultLockError& e) {
      EXPECT_NE(std::string(e.what()).find("is being changed by another program"),
                std::string::npos)
          << e.what();
    }
    VaultLock moved = std::move(held);
    EXPECT_FALSE(Free(vault));
  }
  EXPECT_TRUE(Free(vault));
  // The lock file stays: removing it could hand out two locks at once.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{".v.vorq.lock", "link.vorq", "v.vorq"}));
}

TEST(VaultLock, ALinkPlantedAsTheLockFileIsRefused) {
  TempDir dir;
  const std::string elsewhere = dir / "elsewhere";
  ASSERT_EQ(::symlink(elsewhere.c_str(), (dir / ".v.vorq.lock").c_str()), 0);
  try {
    VaultLock lock(dir / "v.vorq", 0ms);
    ADD_FAILURE() << "locked through a link";
  } catch (const VaultLockError& e) {
    EXPECT_NE(std::string(e.what()).find("symbolic link"), std::string::npos) << e.what();
  }
  struct stat st {};
  EXPECT_NE(::lstat(elsewhere.c_str(), &st), 0) << "created the link's target";
}

}  // namespace
}  // namespace murokey
