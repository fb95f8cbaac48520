// Users of the system made for one test and removed after it: another user
// who plants files in a shared folder, and the user whose save meets them.
// Making users needs root; a test run as anyone else fails and says so.
//
//   test::TestUser planter("planter"), victim("victim");
//   planter.Run([&] { return ::symlink(target, link) == 0 ? "" : "cannot plant"; });
//   const std::string error = victim.Run([&] { ...save, return the message... });
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace murokey::test {

class TestUser {
 public:
  // A system user named "mkt-<role>-<pid>" with its own group, no home
  // folder and no login shell. Throws std::runtime_error with the reason
  // when it cannot be made.
  explicit TestUser(const std::string& role);
  ~TestUser();  // userdel, bounded in time
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  const std::string& Name() const { return name_; }
  uid_t Uid() const { return uid_; }
  gid_t Gid() const { return gid_; }
  // The user as messages name another user: "\"<name>\" (uid <uid>)".
  std::string Described() const { return "\"" + name_ + "\" (uid " + std::to_string(uid_) + ")"; }

  // Runs fn in a child process that is this user (user, group, no
  // supplementary groups) and returns what fn returned. Throws
  // std::runtime_error when the child cannot become the user, or crashes,
  // or has not answered within a minute (it is killed then).
  std::string Run(const std::function<std::string()>& fn) const;

  // The argument vector that runs argv as this user (setpriv).
  std::vector<std::string> Command(const std::vector<std::string>& argv) const;

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Fails the current test, saying why, unless the process is root: making
// users and handing files to them needs it. For a fixture's SetUp.
inline void RequireRootForUsers() {
  ASSERT_EQ(::geteuid(), 0u)
      << "this test makes users of its own (useradd) and hands files to them: run it as root";
}

}  // namespace murokey::test
