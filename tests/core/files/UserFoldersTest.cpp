// The per-user runtime folder: XDG_RUNTIME_DIR when it is private, else a
// folder of the user's own in the temporary folder, checked, never trusted
// because of its name.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "core/files/UserFolders.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::TempDir;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFolders, RuntimeFolderIsPrivateOrRefused) {
  ASSERT_EQ(geteuid(), 0u) << "giving a folder to another user needs root";
  TempDir dir;
  const std::string own = std::to_string(geteuid());
  const std::string fallback = dir / ("tmp/murokey-" + own);
  ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 01777), 0);
  ASSERT_EQ(::mkdir((dir / "private").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "open").c_str(), 0755), 0);
  ScopedEnv tmpdir("TMPDIR", dir / "tmp");
  ScopedEnv home("HOME", dir / "home");
  ASSERT_EQ(::mkdir((dir / "home").c_str(), 0700), 0);
  const std::string inHome = dir / "home/.cache/murokey-run";
  struct Case {
    std::optional<std::string> xdg;
    std::function<void()> prepare;  // what stands at the fallback beforehand
    std::string result;             // the folder, or part of the error
  };
  auto nothing = [] {};
  const Case cases[] = {
      {dir / "private", nothing, dir / "private"},
      {std::nullopt, nothing, fallback},  // created 0700
      {dir / "open", nothing, fallback},  // XDG_RUNTIME_DIR open to others: not used
      {"relative/path", nothing, fallback},
      // Another user took the name in the shared folder: the home folder.
      {std::nullopt, [&] { ::mkdir(fallback.c_str(), 0755); }, inHome},
      {std::nullopt,
       [&] {
         ::mkdir(fallback.c_str(), 0700);
         ::chown(fallback.c_str(), 65534, 65534);
       },
       inHome},
      {std::nullopt, [&] { ::symlink((dir / "private").c_str(), fallback.c_str()); }, inHome},
      // Nothing private anywhere: refused, with every reason.
      {std::nullopt,
       [&] {
         test::WriteFile(fallback, "");
         std::filesystem::remove_all(inHome);
         ::mkdir(inHome.c_str(), 0755);
       },
       "is not a folder; \"" + inHome + "\" is open to other users"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(fallback);
    std::filesystem::remove_all(inHome);
    c.prepare();
    ScopedEnv xdg("XDG_RUNTIME_DIR", c.xdg);
    std::string got;
    try {
      got = UserRuntimeFolder();
    } catch (const std::runtime_error& e) {
      got = e.what();
    }
    EXPECT_NE(got.find(c.result), std::string::npos) << got;
    if (got == fallback || got == inHome) {
      struct stat st {};
      ASSERT_EQ(::lstat(got.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
  }
}

TEST(UserFolders, HomeComesFromThePasswordDatabaseWithoutHome) {
  ScopedEnv home("HOME", std::nullopt);
  const std::string folder = HomeFolder();
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.rfind("/tmp", 0), std::string::npos) << folder;
}

}  // namespace
}  // namespace murokey
