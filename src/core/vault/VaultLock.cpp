#include "core/vault/VaultLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/vault/AtomicFile.h"
#include "core/vault/RegularFile.h"

namespace murokey {

std::string VaultLock::LockPathFor(const std::string& vaultPath) {
  std::string target;
  try {
    target = ResolveWriteTarget(vaultPath);
  } catch (const FileError& e) {
    throw VaultLockError("Cannot lock the vault \"" + vaultPath + "\": " + e.reason());
  }
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return (folder == "/" ? "" : folder) + "/." + name + ".lock";
}

VaultLock::VaultLock(const std::string& vaultPath, std::chrono::milliseconds wait)
    : lockPath_(LockPathFor(vaultPath)) {
  // O_NOFOLLOW: a link planted in the lock's place must not make us create
  // or lock some other file. Read-only is enough for flock, and lets a
  // lock file made by another user of a shared folder be used as well.
  fd_ = ::open(lockPath_.c_str(),
               O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd_ < 0) {
    const int error = errno;
    throw VaultLockError(
        "Cannot lock the vault \"" + vaultPath + "\": cannot create the lock file \"" + lockPath_ +
        "\": " + (error == ELOOP ? "it is a symbolic link" : std::strerror(error)));
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw VaultLockError("Cannot lock the vault \"" + vaultPath + "\": the lock file \"" +
                         lockPath_ + "\" is not a regular file");
  }
  // Polled rather than blocking: a blocking flock cannot be given a limit
  // without signals, and the waits are short (a save takes milliseconds).
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      ::close(fd_);
      fd_ = -1;
      throw VaultLockError("Cannot lock the vault \"" + vaultPath + "\": " + std::strerror(error));
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  ::close(fd_);
  fd_ = -1;
  const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(wait).count();
  char waited[32];
  std::snprintf(waited, sizeof waited, "%g", seconds);
  throw VaultLockError("The vault \"" + vaultPath +
                       "\" is being changed by another program (lock \"" + lockPath_ +
                       "\" still held after " + waited + " s); try again in a moment");
}

VaultLock::~VaultLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

VaultLock::VaultLock(VaultLock&& other) noexcept
    : lockPath_(std::move(other.lockPath_)), fd_(other.fd_) {
  other.fd_ = -1;
}

VaultLock& VaultLock::operator=(VaultLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    lockPath_ = std::move(other.lockPath_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

}  // namespace murokey
