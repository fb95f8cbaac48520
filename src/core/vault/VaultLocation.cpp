#include "core/vault/VaultLocation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "core/files/AtomicFile.h"
#include "core/files/RegularFile.h"

namespace murokey {

namespace {

// Links followed before a chain counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

struct ClosingFd {
  int fd = -1;
  ~ClosingFd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens folder (relative to base) for the *at() calls; the kernel follows
// whatever links lead there, as for any program. The path's own folder is
// reported as the system says; one a link leads into is named.
int OpenFolder(int base, const std::string& folder, const std::string& folderText,
               const std::string& path, bool linked) {
  const int fd = ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int error = errno;
  if (!linked) throw FileError(kCannotReachFolder, path, error);
  throw FileError("Cannot follow the link", path, error, FolderProblem(folderText, error));
}

// The rule the kernel applies with fs.protected_symlinks: a link in a
// sticky folder that everyone may write to is followed only by its owner,
// or when it belongs to the folder's owner. Empty when it may be followed.
std::string WhyNotFollowed(int folder, const struct stat& link, const std::string& linkText) {
  if (link.st_uid == ::geteuid()) return {};
  struct stat dir {};
  if (::fstat(folder, &dir) != 0) return std::strerror(errno);
  if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return {};
  if (link.st_uid == dir.st_uid) return {};
  return "\"" + linkText + "\" is a symbolic link made by another user, " + UserText(link.st_uid) +
         ", in the shared folder \"" + FolderOf(linkText) +
         "\" (sticky, writable by everyone); links there are followed only when they are yours "
         "or the folder owner's";
}

}  // namespace

std::string FolderProblem(const std::string& folder, int error) {
  if (error == ENOENT) return "its folder \"" + folder + "\" does not exist";
  if (error == ENOTDIR) return "\"" + folder + "\" is not a folder";
  return "its folder \"" + folder + "\" cannot be reached: " + std::strerror(error);
}

VaultLocation VaultLocation::Resolve(const std::string& path, LinkPolicy links) {
  if (path.empty()) throw FileError("Cannot write", path, ENOENT, "the file has no name");
  VaultLocation where;
  where.path_ = path;
  std::string target = path;
  where.folder_ = OpenFolder(AT_FDCWD, FolderOf(path), FolderOf(path), path, false);
  for (int hops = 0;; ++hops) {
    where.name_ = NameOf(target);
    where.target_ = target;
    if (where.name_.empty() || where.name_ == "." || where.name_ == "..") {
      throw FileError("Cannot write", path, EISDIR, "it is a folder");
    }
    if (links != LinkPolicy::WriteTarget) return where;
    // The link itself is opened, so that the owner checked and the text
    // read are those of one and the same link.
    ClosingFd link{::openat(where.folder_, where.name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    // Nothing there is a new file; anything else that cannot be looked at
    // is told by the step that needs it.
    if (link.fd < 0) return where;
    struct stat st {};
    if (::fstat(link.fd, &st) != 0 || !S_ISLNK(st.st_mode)) return where;
    const std::string why = WhyNotFollowed(where.folder_, st, target);
    if (!why.empty()) throw FileError("Cannot follow the link", path, EACCES, why);
    if (hops >= kMaxLinks) {
      throw FileError("Cannot follow the link", path, ELOOP,
                      "the symbolic links form a loop (or a chain of more than 40)");
    }
    std::string text(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlinkat(link.fd, "", text.data(), text.size());
    if (n < 0) throw FileError("Cannot follow the link", path, errno);
    text.resize(static_cast<size_t>(n));
    if (text.empty()) throw FileError("Cannot follow the link", path, ENOENT);
    target = text[0] == '/' ? text : InFolder(FolderOf(target), text);
    // A relative link goes on from the folder it was found in, not from
    // that folder's path looked up again.
    const int next = OpenFolder(where.folder_, FolderOf(text), FolderOf(target), path, true);
    ::close(where.folder_);
    where.folder_ = next;
  }
}

VaultLocation::~VaultLocation() {
  if (folder_ >= 0) ::close(folder_);
}

VaultLocation::VaultLocation(VaultLocation&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      target_(std::move(other.target_)) {}

VaultLocation& VaultLocation::operator=(VaultLocation&& other) noexcept {
  if (this != &other) {
    if (folder_ >= 0) ::close(folder_);
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::move(other.name_);
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
  }
  return *this;
}

VaultLocation VaultLocation::Duplicate() const {
  VaultLocation copy;
  if (folder_ >= 0) {
    copy.folder_ = ::fcntl(folder_, F_DUPFD_CLOEXEC, 0);
    if (copy.folder_ < 0) throw FileError("Cannot write", path_, errno);
  }
  copy.name_ = name_;
  copy.path_ = path_;
  copy.target_ = target_;
  return copy;
}

std::string VaultLocation::FolderPath() const { return FolderOf(target_); }

std::string VaultLocation::PathOf(const std::string& name) const {
  return InFolder(FolderPath(), name);
}

bool VaultLocation::Stat(struct stat& st) const {
  return ::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool VaultLocation::SameAs(const VaultLocation& other) const {
  struct stat a {
  }, b{};
  if (!Valid() || !other.Valid() || name_ != other.name_) return false;
  if (::fstat(folder_, &a) != 0 || ::fstat(other.folder_, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace murokey
