#include "core/files/RegularFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/files/AtomicFile.h"
#include "core/vault/VaultLocation.h"

namespace murokey {

std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO (named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  if (S_ISLNK(mode)) return "it is a symbolic link";
  return "it is not a regular file";
}

std::string UserText(uid_t uid) {
  std::string number = "uid " + std::to_string(uid);
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(4096);
  // A user database entry larger than the buffer is asked for again.
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr) return number;
  return "\"" + std::string(found->pw_name) + "\" (" + number + ")";
}

namespace {

// Checks what fd (opened from path) is: a regular file, or it is closed and
// refused.
int CheckedRegularFile(int fd, const std::string& path, struct stat& st) {
  // The descriptor is checked, not the name: what was opened is what is read.
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError("Cannot open", path, error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError("Cannot open", path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                    FileKind(st.st_mode));
  }
  // Regular files never block; clearing the flag keeps later reads ordinary.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int OpenRegularFile(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw FileError("Cannot open", path, errno);
  return CheckedRegularFile(fd, path, st);
}

int OpenRegularFile(const VaultLocation& location, struct stat& st) {
  const int fd = ::openat(location.Folder(), location.Name().c_str(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) throw FileError("Cannot open", location.Path(), error, FileKind(S_IFLNK));
    throw FileError("Cannot open", location.Path(), error);
  }
  return CheckedRegularFile(fd, location.Path(), st);
}

void ReadExactly(int fd, char* p, std::size_t n, const std::string& path) {
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileError("Cannot read", path, errno);
    }
    if (got == 0)
      throw FileError("Cannot read", path, EIO,
                      "the file ended early (it changed while being read)");
    p += got;
    n -= static_cast<std::size_t>(got);
  }
}

}  // namespace murokey
