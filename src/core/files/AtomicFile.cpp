#include "core/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/files/RegularFile.h"

namespace murokey {

namespace {

// Temporary names keep this much of the file's name, so that they stay
// within NAME_MAX (255) whatever the file is called.
constexpr size_t kNameKept = 200;
constexpr char kTempMark[] = ".murokey-";
constexpr size_t kRandomChars = 6;

// ".<name>.murokey-": every temporary file of the file `name` starts with it.
std::string TempPrefix(const std::string& name) {
  return "." + name.substr(0, kNameKept) + kTempMark;
}

bool IsTempSuffix(const char* s) {
  size_t n = 0;
  for (; s[n] != '\0'; ++n) {
    const char c = s[n];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return n == kRandomChars;
}

std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomChars];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Unpredictable names are not what makes this safe (O_EXCL is); only
    // unlikely to collide.
    const unsigned long seed =
        static_cast<unsigned long>(::time(nullptr)) ^ static_cast<unsigned long>(::getpid());
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

}  // namespace

FileError::FileError(const std::string& step, const std::string& path, int error,
                     const std::string& reason)
    : Error(step + " \"" + path +
            "\": " + (reason.empty() ? std::string(std::strerror(error)) : reason)),
      step_(step),
      path_(path),
      error_(error),
      reason_(reason.empty() ? std::string(std::strerror(error)) : reason) {}

std::string ResolveWriteTarget(const std::string& path) {
  return VaultLocation::Resolve(path).TargetPath();
}

std::string WhyNotResolved(const FileError& error) {
  if (error.step() != kCannotReachFolder) return error.reason();
  const std::string& path = error.path();
  const size_t slash = path.rfind('/');
  return FolderProblem(slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : path.substr(0, slash),
                       error.error());
}

std::string WhyNotWritable(const std::string& path) {
  try {
    return WhyNotWritable(VaultLocation::Resolve(path));
  } catch (const FileError& e) {
    return WhyNotResolved(e);
  }
}

std::string WhyNotWritable(const VaultLocation& location) {
  struct stat st {};
  if (location.Stat(st)) {
    if (!S_ISREG(st.st_mode)) return "the vault cannot be written: " + FileKind(st.st_mode);
    // By the mode bits first: root may write anything, but a file made
    // read-only was made so on purpose.
    if ((st.st_mode & 0222) == 0 ||
        ::faccessat(location.Folder(), location.Name().c_str(), W_OK, AT_EACCESS) != 0) {
      return "the file is read-only";
    }
  }
  if (::faccessat(location.Folder(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    if (errno == ENOENT) return "its folder \"" + location.FolderPath() + "\" does not exist";
    return "its folder \"" + location.FolderPath() + "\" is read-only";
  }
  return {};
}

int RemoveStaleTemporaries(const std::string& target, int minAgeSeconds) {
  try {
    return RemoveStaleTemporaries(VaultLocation::Resolve(target, LinkPolicy::RefuseNonRegular),
                                  minAgeSeconds);
  } catch (const FileError&) {
    return 0;
  }
}

int RemoveStaleTemporaries(const VaultLocation& target, int minAgeSeconds) {
  const std::string prefix = TempPrefix(target.Name());
  const int dirFd = ::openat(target.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return 0;
  }
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    if (!IsTempSuffix(e->d_name + prefix.size())) continue;
    struct stat st {};
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < minAgeSeconds) continue;  // may be a save running right now
    if (::unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, const AtomicWriteOptions& options)
    : path_(path) {
  // A vault reached through a symbolic link is replaced where it really
  // is; renaming over the link would turn it into a plain file.
  where_ = VaultLocation::Resolve(path, options.links);
  Start(options, options.links);
}

AtomicFileWriter::AtomicFileWriter(const VaultLocation& location, const AtomicWriteOptions& options)
    : path_(location.Path()), where_(location.Duplicate()) {
  // Resolved before: whatever is at the name now is not followed again.
  Start(options, LinkPolicy::WriteTarget);
}

void AtomicFileWriter::Start(const AtomicWriteOptions& options, LinkPolicy links) {
  struct stat st {};
  if (where_.Stat(st) && !S_ISREG(st.st_mode)) {
    if (links == LinkPolicy::WriteTarget)
      throw FileError("Cannot replace", path_, EEXIST, FileKind(st.st_mode));
    throw FileError("Cannot create", path_, S_ISLNK(st.st_mode) ? ELOOP : EEXIST,
                    FileKind(st.st_mode) + "; not writing through it");
  }
  if (options.refuseReadOnly) {
    const std::string why = WhyNotWritable(where_);
    if (!why.empty()) throw FileError("Cannot save", path_, EACCES, why);
  }
  if (options.removeStaleTemporaries) RemoveStaleTemporaries(where_);

  const std::string base = TempPrefix(where_.Name());
  const unsigned mode = options.mode & 07777;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string name = base + RandomSuffix();
    fd_ = ::openat(where_.Folder(), name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      temp_ = name;
    } else if (errno != EEXIST || attempt >= 100) {
      Fail("Cannot create a temporary file for", errno);
    }
  }
  // The umask may have taken bits away; the mode asked for is the mode given.
  struct stat created {};
  if (::fstat(fd_, &created) != 0) Fail("Cannot create a temporary file for", errno);
  if ((created.st_mode & 07777) != mode && ::fchmod(fd_, mode) != 0)
    Fail("Cannot set the mode of", errno);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) Discard();
}

void AtomicFileWriter::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlinkat(where_.Folder(), temp_.c_str(), 0);
    temp_.clear();
  }
}

void AtomicFileWriter::Fail(const std::string& step, int err, const std::string& reason) {
  Discard();
  throw FileError(step, path_, err, reason);
}

void AtomicFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) throw FileError("Cannot write to a closed file", path_, EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write", errno);
    }
    if (n == 0) Fail("Cannot write", ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void AtomicFileWriter::Commit() {
  if (fd_ < 0) throw FileError("Cannot write to a closed file", path_, EBADF);
  if (::fsync(fd_) != 0) Fail("Cannot write", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Cannot write", errno);
  // By name in the folder resolved at the start: the rename replaces
  // whatever is there now, a link included, and follows nothing.
  if (::renameat(where_.Folder(), temp_.c_str(), where_.Folder(), where_.Name().c_str()) != 0)
    Fail("Cannot replace", errno);
  temp_.clear();
  committed_ = true;
  // Make the rename itself durable. The new content is in place already, so
  // a failure here is not worth an error.
  const int dir = ::openat(where_.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const AtomicWriteOptions& options) {
  AtomicFileWriter out(path, options);
  out.Write(bytes);
  out.Commit();
}

}  // namespace murokey
