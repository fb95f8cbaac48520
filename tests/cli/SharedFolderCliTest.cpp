// murokey-cli in a shared folder where another user has been first: run as
// a user of its own (setpriv), it refuses a link another user planted and
// names the owner of a planted lock file, and writes nothing anywhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <memory>

#include "support/Process.h"
#include "support/TestUser.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::TestUser;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class SharedFolderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RequireRootForUsers();
    ASSERT_NO_FATAL_FAILURE();
    planter_ = std::make_unique<TestUser>("planter");
    victim_ = std::make_unique<TestUser>("victim");
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    for (const auto& [folder, mode, owner] :
         {std::tuple{shared_, 01777, uid_t{0}}, std::tuple{home_, 0700, victim_->Uid()}}) {
      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
      ASSERT_EQ(::chown(folder.c_str(), owner, owner == 0 ? 0 : victim_->Gid()), 0);
      ASSERT_EQ(::chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
    }
  }
  // murokey-cli as the victim.
  test::ClientResult Cli(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv = {MUROKEY_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunClient(victim_->Command(argv), 30s, input);
  }
  std::string Owner() const {
    return "\"" + planter_->Name() + "\" (uid " + std::to_string(planter_->Uid()) + ")";
  }

  TempDir dir_;
  const std::string shared_ = dir_ / "shared";
  const std::string home_ = dir_ / "home";
  std::unique_ptr<TestUser> planter_;
  std::unique_ptr<TestUser> victim_;
};

TEST_F(SharedFolderCli, CreateRefusesALinkAnotherUserPlanted) {
  const std::string link = shared_ + "/notes.vorq";
  const std::string aim = home_ + "/planted.desktop";
  ASSERT_EQ(planter_->Run([&] { return ::symlink(aim.c_str(), link.c_str()) == 0 ? "" : "no"; }),
            "");
  const auto r = Cli({"create", link}, "master\n");
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("\"" + link + "\" is a symbolic link made by another user, " + Owner()),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(aim));
  EXPECT_FALSE(Exists(home_ + "/.planted.desktop.lock"));
}

TEST_F(SharedFolderCli, APlantedLockFileIsNamedWithItsOwner) {
  const std::string vault = shared_ + "/notes.vorq";
  const std::string lock = shared_ + "/.notes.vorq.lock";
  ASSERT_EQ(planter_->Run([&] {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
    return fd >= 0 && ::close(fd) == 0 ? "" : "no";
  }),
            "");
  const auto r = Cli({"create", vault}, "master\n");
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("its lock file \"" + lock + "\" belongs to another user, " + Owner()),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(vault));
}

}  // namespace
}  // namespace murokey
