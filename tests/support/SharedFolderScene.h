// The scene of a shared folder where another user has been first: a sticky
// folder anyone may write to (as /tmp is), where "planter" leaves links and
// lock files, and a private folder of "victim", the user whose save meets
// them. Both users are made for the test (root only; otherwise the test
// fails saying why).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "support/TempDir.h"
#include "support/TestUser.h"

namespace murokey::test {

class SharedFolderScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireRootForUsers();
    ASSERT_NO_FATAL_FAILURE();
    planter_ = std::make_unique<TestUser>("planter");
    victim_ = std::make_unique<TestUser>("victim");
    // Both users reach the test's folders; the shared one is /tmp's kind,
    // the victim's own one is private.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    MakeFolder(shared_, 01777, 0, 0);
    MakeFolder(home_, 0700, victim_->Uid(), victim_->Gid());
  }

  // Makes a folder with exactly this mode and owner.
  static void MakeFolder(const std::string& path, mode_t mode, uid_t owner, gid_t group) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  TempDir dir_;
  const std::string shared_ = dir_ / "shared";
  const std::string home_ = dir_ / "home";
  std::unique_ptr<TestUser> planter_;
  std::unique_ptr<TestUser> victim_;
};

}  // namespace murokey::test
