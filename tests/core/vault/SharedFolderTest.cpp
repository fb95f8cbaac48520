// Saving where other users may write: a link another user planted in a
// shared (sticky, world-writable) folder is not followed, as the kernel
// would not follow it; a lock file another user planted is named with its
// owner; and a save works in the folder it resolved at its start, whatever
// the path leads to later. The users are real: made for the test, the
// planter plants as itself and the victim saves as itself.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/files/AtomicFile.h"
#include "core/vault/VaultLocation.h"
#include "core/vault/VaultLock.h"
#include "core/vault/VaultSession.h"
#include "support/Process.h"
#include "support/SharedFolderScene.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::RootCollator;
using test::TempDir;
using test::TestKey;
using test::TestUser;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A new vault made by the user's own session: the message it fails with,
// or "created".
std::string CreateVault(const std::string& path) {
  VaultSession session(TestKey());
  session.Tree().AddBuiltInFolders();
  try {
    session.Create(path, "pw12");
    return "created";
  } catch (const std::exception& e) {
    return e.what();
  }
}

class SharedFolderTest : public test::SharedFolderScene {};

TEST_F(SharedFolderTest, APlantedLinkIsNotFollowedAndTheReasonNamesItsOwner) {
  // The planted link points to where the victim may write and the planter
  // may not: a new vault (and its lock) there would be the planter's doing.
  const std::string link = shared_ + "/notes.vorq";
  const std::string aim = home_ + "/planted.desktop";
  ASSERT_EQ(planter_->Run([&] { return ::symlink(aim.c_str(), link.c_str()) == 0 ? "" : "no"; }),
            "");
  const std::string session = victim_->Run([&] { return CreateVault(link); });
  const std::string saveDb = victim_->Run([&] {
    try {
      VaultTree tree(RootCollator());
      SaveDB(tree, link, "pw12", TestKey());
      return std::string("saved");
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  const std::string why = victim_->Run([&] { return WhyNotWritable(link); });
  const std::string owner = planter_->Described();
  for (const std::string& message : {session, saveDb, why}) {
    EXPECT_NE(message.find("\"" + link + "\" is a symbolic link made by another user, " + owner +
                           ", in the shared folder \"" + shared_ + "\""),
              std::string::npos)
        << message;
  }
  EXPECT_FALSE(Exists(aim)) << "the vault went where the planted link points";
  EXPECT_FALSE(Exists(home_ + "/.planted.desktop.lock")) << "the lock went there";
  EXPECT_TRUE(IsLink(link));
  EXPECT_EQ(Entries(home_), std::vector<std::string>{});
  EXPECT_EQ(Entries(shared_), std::vector<std::string>{"notes.vorq"});
}

TEST_F(SharedFolderTest, ALinkIsFollowedWhereTheKernelWouldFollowIt) {
  struct Case {
    const char* name;
    mode_t folderMode;
    const TestUser* folderOwner;  // null: root
    const TestUser* linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a shared folder", 01777, nullptr, planter_.get(), false},
      {"the user's own link in a shared folder", 01777, nullptr, victim_.get(), true},
      {"the folder owner's link in a shared folder", 01777, nullptr, nullptr, true},
      {"a link of the shared folder's owner", 01777, planter_.get(), planter_.get(), true},
      {"another user's link, folder not sticky", 0777, nullptr, planter_.get(), true},
      {"another user's link, folder sticky but not world-writable", 01755, nullptr, planter_.get(),
       true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ / ("folder" + std::to_string(i));
    const std::string target = home_ + "/v" + std::to_string(i) + ".vorq";
    const std::string link = folder + "/v.vorq";
    ++i;
    const uid_t folderUid = c.folderOwner ? c.folderOwner->Uid() : 0;
    const gid_t folderGid = c.folderOwner ? c.folderOwner->Gid() : 0;
    MakeFolder(folder, c.folderMode, folderUid, folderGid);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner ? c.linkOwner->Uid() : 0,
                       c.linkOwner ? c.linkOwner->Gid() : 0),
              0);
    const std::string result = victim_->Run([&] { return CreateVault(link); });
    EXPECT_EQ(result == "created", c.followed) << result;
    EXPECT_EQ(Exists(target), c.followed);
    EXPECT_TRUE(IsLink(link)) << "the link was replaced";
    if (!c.followed) {
      EXPECT_NE(result.find(planter_->Name()), std::string::npos) << result;
    }
  }
}

TEST_F(SharedFolderTest, APlantedLockFileIsNamedWithItsOwner) {
  // Closed to the victim: mode 0600 and the planter's.
  const std::string closed = shared_ + "/closed.vorq";
  const std::string closedLock = shared_ + "/.closed.vorq.lock";
  ASSERT_EQ(planter_->Run([&] {
    const int fd = ::open(closedLock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600);
    return fd >= 0 && ::close(fd) == 0 ? "" : "no";
  }),
            "");
  // Open to all but held by the planter's process (the flock program,
  // which becomes the sleep that holds it).
  const std::string held = shared_ + "/held.vorq";
  const std::string heldLock = shared_ + "/.held.vorq.lock";
  test::ChildProcess holder(planter_->Command({"flock", "--no-fork", heldLock, "sleep", "60"}));
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        const int fd = ::open(heldLock.c_str(), O_RDONLY | O_NOFOLLOW);
        if (fd < 0) return false;
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return busy;
      },
      10s))
      << "the planter's flock did not take the lock: " << holder.ErrorOutput();

  const std::string owner = planter_->Described();
  const std::string closedMessage = victim_->Run([&] { return CreateVault(closed); });
  EXPECT_NE(closedMessage.find("its lock file \"" + closedLock + "\" belongs to another user, " +
                               owner + ", and is closed to you (mode 0600)"),
            std::string::npos)
      << closedMessage;
  const std::string heldMessage = victim_->Run([&] {
    VaultSession session(TestKey());
    try {
      session.HoldLock(held, 100ms);
      return std::string("locked");
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  EXPECT_NE(heldMessage.find("is locked by another user, " + owner), std::string::npos)
      << heldMessage;
  EXPECT_NE(heldMessage.find("\"" + heldLock + "\""), std::string::npos) << heldMessage;
  EXPECT_FALSE(Exists(closed));
  EXPECT_FALSE(Exists(held));
}

// No other user needed: the folder a save resolved at its start is the one
// every step uses, though the path leads elsewhere by then.
TEST(VaultLocation, EveryStepStaysInTheFolderResolvedFirst) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("real/v.vorq", (dir / "v.vorq").c_str()), 0);
  const VaultLocation where = VaultLocation::Resolve(dir / "v.vorq");
  EXPECT_EQ(where.TargetPath(), dir / "real/v.vorq");
  // Re-pointed after the check: the link and the folder both lead
  // elsewhere now.
  ASSERT_EQ(::unlink((dir / "v.vorq").c_str()), 0);
  ASSERT_EQ(::symlink("elsewhere/v.vorq", (dir / "v.vorq").c_str()), 0);
  ASSERT_EQ(::rename((dir / "real").c_str(), (dir / "moved").c_str()), 0);
  ASSERT_EQ(::symlink("elsewhere", (dir / "real").c_str()), 0);

  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  {
    VaultLock lock(where, 0ms);
    SaveDB(tree, where, "pw12", TestKey());
    EXPECT_TRUE(StampOf(where).exists);
  }
  EXPECT_TRUE(Exists(dir / "moved/v.vorq"));
  EXPECT_EQ(Entries(dir / "moved"), (std::vector<std::string>{".v.vorq.lock", "v.vorq"}));
  VaultTree loaded(RootCollator());
  ASSERT_TRUE(OpenVault(dir / "moved/v.vorq", "pw12", loaded, TestKey()));
  EXPECT_EQ(test::Dump(loaded), test::Dump(tree));
  EXPECT_EQ(Entries(dir / "elsewhere"), std::vector<std::string>{});

  // The file itself swapped for a link after the check: refused, not
  // followed, by the stamp and by the writer.
  ASSERT_EQ(::rename((dir / "moved/v.vorq").c_str(), (dir / "moved/old").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "elsewhere/x").c_str(), (dir / "moved/v.vorq").c_str()), 0);
  std::string message;
  try {
    StampOf(where);
  } catch (const VaultError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("it is a symbolic link"), std::string::npos) << message;
  message.clear();
  try {
    SaveDB(tree, where, "pw12", TestKey());
  } catch (const VaultError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("it is a symbolic link"), std::string::npos) << message;
  EXPECT_FALSE(Exists(dir / "elsewhere/x"));
  EXPECT_TRUE(IsLink(dir / "moved/v.vorq"));
}

}  // namespace
}  // namespace murokey
