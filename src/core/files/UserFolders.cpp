#include "core/files/UserFolders.h"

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
  if (::lstat(path.c_str(), &st) != 0) return "\"" + path + "\": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "\"" + path + "\" is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "\"" + path + "\" is not a folder";
  if (st.st_uid != ::geteuid()) return "\"" + path + "\" belongs to another user";
  if ((st.st_mode & 077) != 0) return "\"" + path + "\" is open to other users";
  return {};
}

namespace {

// Makes folder with mode 0700 unless something is there already, then checks
// what is there as it is, never fixing it up (a chmod could follow a link
// planted in its place). Empty when it is private, else the reason.
std::string MakePrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create \"" + folder + "\": " + std::strerror(errno);
  }
  return WhyNotPrivateFolder(folder);
}

std::string Trimmed(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string UserRuntimeFolder() {
  std::vector<std::string> problems;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    std::string folder = Trimmed(xdg);
    const std::string problem = WhyNotPrivateFolder(folder);
    if (problem.empty()) return folder;
    problems.push_back("XDG_RUNTIME_DIR " + problem);
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string shared = Trimmed(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
  std::string inTemp = shared + "/murokey-" + std::to_string(::geteuid());
  std::string problem = MakePrivateFolder(inTemp);
  if (problem.empty()) return inTemp;
  problems.push_back(problem);
  // Someone else took that name in the shared folder; the home folder is
  // the user's own.
  try {
    const std::string cache = Trimmed(HomeFolder()) + "/.cache";
    ::mkdir(cache.c_str(), 0700);
    std::string inHome = cache + "/murokey-run";
    problem = MakePrivateFolder(inHome);
    if (problem.empty()) return inHome;
    problems.push_back(problem);
  } catch (const std::runtime_error& e) {
    problems.push_back(e.what());
  }
  std::string message = "No private folder for runtime files";
  for (const std::string& p : problems) message += "; " + p;
  throw std::runtime_error(message);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  throw std::runtime_error(
      "Cannot find the home folder: HOME is not set and the user has no entry");
}

}  // namespace murokey
