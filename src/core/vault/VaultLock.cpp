#include "core/vault/VaultLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/files/AtomicFile.h"
#include "core/files/RegularFile.h"

namespace murokey {

namespace {

VaultLocation Resolved(const std::string& vaultPath) {
  try {
    return VaultLocation::Resolve(vaultPath);
  } catch (const FileError& e) {
    throw VaultLockError("Cannot lock the vault \"" + vaultPath + "\": " + WhyNotResolved(e));
  }
}

// Who holds a lock on the file st describes, as the kernel lists the locks
// of the system: the process, or 0 when it is not to be seen (another pid
// namespace, or let go meanwhile).
pid_t LockHolder(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; "1: -> FLOCK ..."
    // lines are processes waiting, not holding.
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, device;
    long pid = 0;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> advisory >> mode >> pid >> device)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major == major(st.st_dev) && minor == minor(st.st_dev) && inode == st.st_ino && pid > 0)
      return static_cast<pid_t>(pid);
  }
  return 0;
}

// The effective user of a process; false when it has gone.
bool ProcessUser(pid_t pid, uid_t& uid, std::string& name) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream status(dir + "/status");
  std::string line;
  bool found = false;
  while (std::getline(status, line)) {
    unsigned real = 0, effective = 0;
    if (std::sscanf(line.c_str(), "Uid: %u %u", &real, &effective) == 2) {
      uid = effective;
      found = true;
      break;
    }
  }
  std::ifstream comm(dir + "/comm");
  std::getline(comm, name);
  return found;
}

}  // namespace

std::string VaultLock::LockPathFor(const std::string& vaultPath) {
  const VaultLocation vault = Resolved(vaultPath);
  return vault.PathOf("." + vault.Name() + ".lock");
}

VaultLock::VaultLock(const std::string& vaultPath, std::chrono::milliseconds wait)
    : vault_(Resolved(vaultPath)) {
  Take(wait);
}

VaultLock::VaultLock(const VaultLocation& vault, std::chrono::milliseconds wait)
    : vault_(vault.Duplicate()) {
  Take(wait);
}

void VaultLock::OpenLockFile() {
  const std::string& vaultPath = vault_.Path();
  // O_NOFOLLOW: a link planted in the lock's place must not make us create
  // or lock some other file. Read-only is enough for flock, and lets a
  // lock file made by another user of a shared folder be used as well.
  // An existing lock file is opened without O_CREAT: in a sticky shared
  // folder the kernel (fs.protected_regular) refuses O_CREAT on another
  // user's file even where it could be read.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    fd_ = ::openat(vault_.Folder(), lockName_.c_str(), kFlags);
    if (fd_ >= 0) break;
    int error = errno;
    if (error == ENOENT && attempt < 8) {
      fd_ = ::openat(vault_.Folder(), lockName_.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
      if (fd_ >= 0) break;
      error = errno;
      if (error == EEXIST) continue;  // made by another process just now
    }
    struct stat st {};
    if ((error == EACCES || error == EPERM) &&
        ::fstatat(vault_.Folder(), lockName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_uid != ::geteuid()) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      throw VaultLockError("Cannot lock the vault \"" + vaultPath + "\": its lock file \"" +
                           lockPath_ + "\" belongs to another user, " + UserText(st.st_uid) +
                           ", and is closed to you (mode " + mode +
                           "); the vault cannot be saved there until that user or the "
                           "folder's owner removes it");
    }
    throw VaultLockError(
        "Cannot lock the vault \"" + vaultPath + "\": cannot create the lock file \"" + lockPath_ +
        "\": " + (error == ELOOP ? "it is a symbolic link" : std::strerror(error)));
  }
}

void VaultLock::Take(std::chrono::milliseconds wait) {
  const std::string& vaultPath = vault_.Path();
  lockName_ = "." + vault_.Name() + ".lock";
  lockPath_ = vault_.PathOf(lockName_);
  OpenLockFile();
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
  const std::string still = "still held after " + std::string(waited) + " s";
  // Who is in the way: the holding process when the system shows it, else
  // the lock file's owner when that is someone else.
  const pid_t holder = LockHolder(st);
  uid_t holderUid = 0;
  std::string program;
  const bool known = holder > 0 && ProcessUser(holder, holderUid, program);
  const std::string process =
      known ? (program.empty() ? "" : program + ", ") + "process " + std::to_string(holder) : "";
  if (known && holderUid != ::geteuid()) {
    throw VaultLockError("The vault \"" + vaultPath + "\" is locked by another user, " +
                         UserText(holderUid) + ", in their program " +
                         (program.empty() ? "" : program + " ") + "(process " +
                         std::to_string(holder) + "): the lock \"" + lockPath_ + "\" was " + still +
                         "; try again once they have finished");
  }
  if (!known && st.st_uid != ::geteuid()) {
    throw VaultLockError("The vault \"" + vaultPath +
                         "\" is locked by another program: its lock \"" + lockPath_ + "\" was " +
                         still + ", and the lock file belongs to another user, " +
                         UserText(st.st_uid) + "; try again in a moment");
  }
  throw VaultLockError("The vault \"" + vaultPath + "\" is being changed by another program (" +
                       (known ? process + "; " : std::string()) + "lock \"" + lockPath_ + "\" " +
                       still + "); try again in a moment");
}

VaultLock::~VaultLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

VaultLock::VaultLock(VaultLock&& other) noexcept
    : vault_(std::move(other.vault_)),
      lockName_(std::move(other.lockName_)),
      lockPath_(std::move(other.lockPath_)),
      fd_(other.fd_) {
  other.fd_ = -1;
}

VaultLock& VaultLock::operator=(VaultLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    vault_ = std::move(other.vault_);
    lockName_ = std::move(other.lockName_);
    lockPath_ = std::move(other.lockPath_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

}  // namespace murokey
