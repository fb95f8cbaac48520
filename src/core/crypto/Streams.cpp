#include "core/crypto/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "core/crypto/SecureWipe.h"

namespace murokey {

void TStream::ReadBuffer(void* buf, uint32_t count) {
  if (count != 0 && Read(buf, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buf, uint32_t count) {
  if (count != 0 && Write(buf, count) != count) throw EWriteError("Stream write error");
}

// ---------------------------------------------------------------- memory

TMemoryStream::TMemoryStream(const void* data, size_t size) {
  Reserve(size);
  if (size) std::memcpy(data_, data, size);
  size_ = size;
}

TMemoryStream::TMemoryStream(std::string_view bytes) : TMemoryStream(bytes.data(), bytes.size()) {}

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  if (data_) {
    SecureZero(data_, capacity_);
    std::free(data_);
  }
  data_ = nullptr;
  size_ = capacity_ = pos_ = 0;
}

// Grows by copying into a new block and wiping the old one, so no copy of
// the contents is left behind in freed memory (realloc could do that).
void TMemoryStream::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  size_t grown = capacity_ + capacity_ / 2;
  if (grown < capacity) grown = capacity;
  if (grown < 256) grown = 256;
  auto* fresh = static_cast<uint8_t*>(std::calloc(grown, 1));
  if (!fresh) throw std::bad_alloc();
  if (data_) {
    std::memcpy(fresh, data_, size_);
    SecureZero(data_, capacity_);
    std::free(data_);
  }
  data_ = fresh;
  capacity_ = grown;
}

uint32_t TMemoryStream::Read(void* buf, uint32_t count) {
  if (pos_ >= size_ || count == 0) return 0;
  size_t n = size_ - pos_;
  if (n > count) n = count;
  std::memcpy(buf, data_ + pos_, n);
  pos_ += n;
  return static_cast<uint32_t>(n);
}

uint32_t TMemoryStream::Write(const void* buf, uint32_t count) {
  if (count == 0) return 0;
  size_t end = pos_ + count;
  Reserve(end);
  // Bytes between the old end and a position set past it are already zero:
  // Reserve hands out zeroed memory and SetSize wipes what it cuts off.
  std::memcpy(data_ + pos_, buf, count);
  pos_ = end;
  if (end > size_) size_ = end;
  return count;
}

void TMemoryStream::SetPosition(int64_t pos) {
  if (pos < 0) throw EStreamError("Invalid stream position");
  pos_ = static_cast<size_t>(pos);
}

void TMemoryStream::SetSize(size_t size) {
  if (size > size_) {
    Reserve(size);
  } else if (size < size_) {
    SecureZero(data_ + size, size_ - size);
  }
  size_ = size;
  if (pos_ > size_) pos_ = size_;
}

// ---------------------------------------------------------------- file

namespace {

std::string Describe(const char* what, const std::string& path, int err) {
  return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode, unsigned perm) : path_(path) {
  if (mode == fmCreate) {
    do {
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(perm));
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw EFCreateError(Describe("Cannot create file", path, errno));
  } else {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw EFOpenError(Describe("Cannot open file", path, errno));
    // A directory opens fine but fails on the first read; say so at once.
    struct stat st;
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      throw EFOpenError(Describe("Cannot open file", path, EISDIR));
    }
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int TFileStream::CheckedFd() const {
  if (fd_ < 0) throw EStreamError("File \"" + path_ + "\" is closed");
  return fd_;
}

uint32_t TFileStream::Read(void* buf, uint32_t count) {
  int fd = CheckedFd();
  auto* p = static_cast<uint8_t*>(buf);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError(Describe("Cannot read file", path_, errno));
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t TFileStream::Write(const void* buf, uint32_t count) {
  int fd = CheckedFd();
  auto* p = static_cast<const uint8_t*>(buf);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(Describe("Cannot write file", path_, errno));
    }
    // write(2) returning 0 for a non-zero count means no progress is possible.
    if (n == 0) throw EWriteError(Describe("Cannot write file", path_, ENOSPC));
    done += static_cast<uint32_t>(n);
  }
  return done;
}

int64_t TFileStream::Position() const {
  off_t pos = ::lseek(CheckedFd(), 0, SEEK_CUR);
  if (pos < 0) throw EReadError(Describe("Cannot seek file", path_, errno));
  return pos;
}

void TFileStream::SetPosition(int64_t pos) {
  if (::lseek(CheckedFd(), static_cast<off_t>(pos), SEEK_SET) < 0)
    throw EReadError(Describe("Cannot seek file", path_, errno));
}

int64_t TFileStream::Size() const {
  struct stat st;
  if (::fstat(CheckedFd(), &st) != 0) throw EReadError(Describe("Cannot read file", path_, errno));
  return st.st_size;
}

void TFileStream::Sync() {
  if (::fsync(CheckedFd()) != 0) throw EWriteError(Describe("Cannot sync file", path_, errno));
}

void TFileStream::Close() {
  int fd = CheckedFd();
  fd_ = -1;
  // After close(2) fails the descriptor is gone all the same (Linux); EINTR
  // must not be retried, the number may already belong to someone else.
  if (::close(fd) != 0 && errno != EINTR)
    throw EWriteError(Describe("Cannot close file", path_, errno));
}

}  // namespace murokey
