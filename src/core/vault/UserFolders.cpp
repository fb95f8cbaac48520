/*
 * Finds folders for the current user: a runtime folder only this user can reach, and the home
 * folder. WhyNotPrivateFolder returns an empty string for a real folder owned by the effective
 * user with no group or other bits, and otherwise a reason. UserRuntimeFolder tries
 * XDG_RUNTIME_DIR first, then a per-user folder under TMPDIR or /tmp.
 */
#include "core/vault/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace murokey {

std::string WhyNotPrivateFolder(const std::string& path) {
  struct stat st {};
  // lstat looks at the path itself, so a link to a private folder is still refused below.
  if (::lstat(path.c_str(), &st) != 0) return "\"" + path + "\": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "\"" + path + "\" is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "\"" + path + "\" is not a folder";
  if (st.st_uid != ::geteuid()) return "\"" + path + "\" belongs to another user";
  // 077 covers every group and other bit, so even mode 0710 is refused.
  if ((st.st_mode & 077) != 0) return "\"" + path + "\" is open to other users";
  return {};
}

std::string UserRuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  std::string xdgProblem;
  // A relative or empty value is ignored and leaves no problem to report.
  if (xdg != nullptr && xdg[0] == '/') {
    std::string folder = xdg;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    xdgProblem = WhyNotPrivateFolder(folder);
    if (xdgProblem.empty()) return folder;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // For euid 1000 with no TMPDIR this gives "/tmp/murokey-1000".
  const std::string folder = base + "/murokey-" + std::to_string(::geteuid());
  // mkdir never follows a link and fails on anything already there; what is
  // there is then checked as it is, never fixed up (a chmod could follow a
  // link planted in its place).
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("Cannot create the private folder \"" + folder + "\": " + std::strerror(errno));
  }
  const std::string problem = WhyNotPrivateFolder(folder);
  if (!problem.empty()) {
    // The XDG reason is added only when XDG_RUNTIME_DIR was set to an absolute path and refused.
    throw std::runtime_error("No private folder for runtime files: " + problem +
                             (xdgProblem.empty() ? "" : "; XDG_RUNTIME_DIR " + xdgProblem));
  }
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // sysconf returns -1 when there is no fixed size; 16384 bytes are used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry {};
  passwd* found = nullptr;
  // getpwuid_r can return 0 with found null when the user has no entry, so both are checked.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  throw std::runtime_error("Cannot find the home folder: HOME is not set and the user has no entry");
}

}  // namespace murokey
