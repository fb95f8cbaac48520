/*
 * Creates and removes throwaway system users with useradd and userdel, and runs code or commands
 * as them. The constructor names the user after a role and the process id, replaces a leftover
 * user of that name, and reads back its uid and gid; the destructor deletes it. Run forks a child
 * that becomes the user and sends back a string through a pipe. Command puts setpriv before an
 * argument vector, so a ChildProcess runs it as that user.
 */
#include "support/TestUser.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "support/Process.h"

namespace murokey::test {

namespace {

using namespace std::chrono_literals;

// Fills uid and gid only when the user exists; when it returns false they are left as they were.
bool Exists(const std::string& name, uid_t& uid, gid_t& gid) {
  const passwd* entry = ::getpwnam(name.c_str());
  if (entry == nullptr) return false;
  uid = entry->pw_uid;
  gid = entry->pw_gid;
  return true;
}

void Delete(const std::string& name) {
  const ClientResult removed = RunClient({"/usr/sbin/userdel", name}, 60s);
  // Not an exception: this runs in destructors. Loud, as a user left
  // behind is.
  if (removed.exitStatus != 0)
    std::fprintf(stderr, "cannot remove the test user %s: %s\n", name.c_str(), removed.err.c_str());
}

}  // namespace

TestUser::TestUser(const std::string& role)
    : name_("mkt-" + role + "-" + std::to_string(::getpid())) {
  if (::geteuid() != 0)
    throw std::runtime_error("making the user " + name_ + " needs root (useradd)");
  // A user of this name is left from a run that was killed: its number may
  // be taken again by now, so it is made anew.
  if (Exists(name_, uid_, gid_)) Delete(name_);
  // A system user with its own group, no home folder and a shell that refuses logins.
  const ClientResult made =
      RunClient({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                 "/nonexistent", "--shell", "/usr/sbin/nologin", name_},
                60s);
  if (made.exitStatus != 0)
    throw std::runtime_error("useradd " + name_ + " failed (" + std::to_string(made.exitStatus) +
                             "): " + made.err);
  if (!Exists(name_, uid_, gid_)) throw std::runtime_error("useradd made no user " + name_);
}

TestUser::~TestUser() { Delete(name_); }

std::string TestUser::Run(const std::function<std::string()>& fn) const {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipeFds[0]);
    // setgroups and setgid must come before setuid, because after setuid the process may no longer
    // change groups. Exit status 3 marks any failure to become the user, and the parent reports it
    // apart.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0) _exit(3);
    if (::getuid() != uid_ || ::geteuid() != uid_) _exit(3);
    std::string answer;
    try {
      // An exception becomes the answer text, so the parent still gets a reply.
      answer = fn();
    } catch (const std::exception& e) {
      answer = std::string("exception: ") + e.what();
    }
    const char* p = answer.data();
    size_t left = answer.size();
    while (left > 0) {
      const ssize_t n = ::write(pipeFds[1], p, left);
      if (n <= 0) _exit(4);
      p += n;
      left -= static_cast<size_t>(n);
    }
    _exit(0);
  }
  ::close(pipeFds[1]);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  bool ended = false;
  // Reads until end of file or sixty seconds; the 200 ms poll lets the deadline be checked even
  // while the child writes nothing.
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // A read that returns 0 is end of file; an error ends the loop the same way.
    if (n <= 0) {
      ended = true;
    } else {
      answer.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(pipeFds[0]);
  // Killed, then reaped with waitpid in every case, so no child is left as a zombie.
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended) throw std::runtime_error("the child running as " + name_ + " did not answer");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the child running as " + name_ +
                             (WIFEXITED(status) && WEXITSTATUS(status) == 3
                                  ? " could not become that user"
                                  : " failed (status " + std::to_string(status) + ")"));
  }
  return answer;
}

std::vector<std::string> TestUser::Command(const std::vector<std::string>& argv) const {
  // --clear-groups drops supplementary groups, as setgroups does in Run.
  std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(uid_),
                                      "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

}  // namespace murokey::test
