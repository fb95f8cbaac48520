#include "core/vault/VaultFileStamp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Error.h"
#include "core/files/RegularFile.h"
#include "core/vault/VaultError.h"
#include "core/vault/VaultLocation.h"

namespace murokey {

namespace {

struct ClosingFd {
  int fd;
  ~ClosingFd() { ::close(fd); }
};

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// The stamp of the vault at where (a path, or a location resolved before);
// none when there is no file.
template <typename Where>
VaultFileStamp StampAt(const Where& where, const std::string& path) {
  int fd = -1;
  struct stat st {};
  try {
    fd = OpenRegularFile(where, st);
  } catch (const FileError& e) {
    if (e.error() == ENOENT) return {};
    throw VaultError(e.what());
  }
  const ClosingFd file{fd};
  return StampOfOpenFile(file.fd, st, path);
}

}  // namespace

// The stamp of an open file: st from its fstat, the tail read from it.
VaultFileStamp StampOfOpenFile(int fd, const struct stat& st, const std::string& path) {
  VaultFileStamp stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtimeNs = Nanoseconds(st.st_mtim);
  stamp.ctimeNs = Nanoseconds(st.st_ctim);
  const size_t n = std::min<size_t>(static_cast<size_t>(st.st_size), stamp.tail.size());
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, stamp.tail.data() + done, n - done,
                                static_cast<off_t>(static_cast<size_t>(st.st_size) - n + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      throw VaultError("Cannot read \"" + path + "\": " + std::strerror(got < 0 ? errno : EIO));
    done += static_cast<size_t>(got);
  }
  return stamp;
}

VaultFileStamp StampOf(const std::string& path) { return StampAt(path, path); }

VaultFileStamp StampOf(const VaultLocation& location) { return StampAt(location, location.Path()); }

}  // namespace murokey
