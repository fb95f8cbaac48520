/*
 * Implements AtomicFileWriter as a write-only, append-only TStream over a temporary file created
 * beside the real target. The constructor resolves a symbolic link, picks the mode and creates the
 * temporary file. Write appends to it, and Commit syncs, closes and renames it over the target,
 * then syncs the folder. Until the rename succeeds, every failure and the destructor go through
 * Discard, which closes the descriptor and removes the temporary file.
 */
#include "core/vault/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace murokey {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A bare name gives "." and "/vault" gives "/", so the folder sync after the rename has a
  // non-empty path to open.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, unsigned mode, bool keepExistingMode)
    : path_(path) {
  if (path.empty()) throw std::runtime_error("Cannot write a file without a name");
  // A vault reached through a symbolic link is replaced where it really is;
  // renaming over the link would turn it into a plain file.
  target_ = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target_ = resolved;
  }
  // stat follows links, so the mode comes from the resolved file. A missing or non-regular target
  // keeps the mode argument.
  if (keepExistingMode && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  }
  std::string pattern = target_ + ".XXXXXX";
  std::string buf = pattern;
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot create a temporary file for", errno);
  temp_ = buf;
  // mkostemp creates 0600; widen only when an existing file asked for it.
  if ((mode & 07777) != 0600 && ::fchmod(fd_, mode & 07777) != 0) Fail("Cannot set the mode of", errno);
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
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void AtomicFileWriter::Fail(const std::string& what, int err) {
  const std::string message = what + " \"" + path_ + "\": " + std::strerror(err);
  Discard();
  throw std::runtime_error(message);
}

uint32_t AtomicFileWriter::Read(void*, uint32_t) {
  throw std::runtime_error("Cannot read from the file being written: \"" + path_ + "\"");
}

void AtomicFileWriter::SetPosition(int64_t pos) {
  // Setting the position to the current end is accepted and does nothing, so callers that
  // reposition to where they already are keep working.
  if (pos != written_) throw std::runtime_error("Cannot seek in the file being written: \"" + path_ + "\"");
}

uint32_t AtomicFileWriter::Write(const void* buf, uint32_t count) {
  if (fd_ < 0) throw std::runtime_error("Cannot write to a closed file: \"" + path_ + "\"");
  const char* p = static_cast<const char*>(buf);
  uint32_t left = count;
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write", errno);
    }
    // A write that returns zero would loop forever, so it is reported as a full disk.
    if (n == 0) Fail("Cannot write", ENOSPC);
    p += n;
    left -= static_cast<uint32_t>(n);
    written_ += n;
  }
  return count;
}

void AtomicFileWriter::Commit() {
  if (fd_ < 0) throw std::runtime_error("Cannot write to a closed file: \"" + path_ + "\"");
  if (::fsync(fd_) != 0) Fail("Cannot write", errno);
  const int fd = fd_;
  // fd_ is cleared before close so that Discard, called from Fail, does not close the same
  // descriptor a second time.
  fd_ = -1;
  if (::close(fd) != 0) Fail("Cannot write", errno);
  // If the rename fails, temp_ is still set, so Fail removes the temporary file and the old file
  // stays as it was.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail("Cannot replace", errno);
  temp_.clear();
  committed_ = true;
  // Make the rename itself durable. The new content is in place already, so
  // a failure here is not worth an error.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode) {
  AtomicFileWriter out(path, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    // Chunks of at most 1 MiB keep each count within uint32_t; a 3 MiB string goes out as three
    // writes.
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
    out.Write(bytes.data() + done, chunk);
    done += chunk;
  }
  out.Commit();
}

}  // namespace murokey
