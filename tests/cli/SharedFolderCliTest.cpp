// murokey-cli in a shared folder where another user has been first: run as
// a user of its own (setpriv), it refuses a link another user planted and
// names the owner of a planted lock file, and writes nothing anywhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Process.h"
#include "support/SharedFolderScene.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class SharedFolderCli : public test::SharedFolderScene {
 protected:
  // murokey-cli as the victim.
  test::ClientResult Cli(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv = {MUROKEY_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunClient(victim_->Command(argv), 30s, input);
  }
};

TEST_F(SharedFolderCli, CreateRefusesALinkAnotherUserPlanted) {
  const std::string link = shared_ + "/notes.vorq";
  const std::string aim = home_ + "/planted.desktop";
  ASSERT_EQ(planter_->Run([&] { return ::symlink(aim.c_str(), link.c_str()) == 0 ? "" : "no"; }),
            "");
  const auto r = Cli({"create", link}, "master\n");
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("\"" + link + "\" is a symbolic link made by another user, " +
                       planter_->Described()),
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
  EXPECT_NE(r.err.find("its lock file \"" + lock + "\" belongs to another user, " +
                       planter_->Described()),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(vault));
}

}  // namespace
}  // namespace murokey
