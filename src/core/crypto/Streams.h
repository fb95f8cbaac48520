// Byte streams in the manner the cipher's stream operations expect: Read
// reports how many bytes it delivered, Write how many it took.
//
// TMemoryStream wipes its bytes whenever it lets go of memory, because the
// vault's plain XML passes through one. TFileStream reports every failure of
// the file system as an exception naming the file and the system's reason;
// it never returns short from Write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/crypto/Component.h"

namespace murokey {

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
// A file that cannot be opened for reading.
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// A file that cannot be created (or truncated) for writing.
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// Reading, seeking or measuring a file failed.
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// Writing, syncing or closing a file failed; the data may not be on disk.
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Copies up to count bytes from the current position into buf and advances;
  // returns the number delivered (less than count only at the end).
  virtual uint32_t Read(void* buf, uint32_t count) = 0;
  // Writes count bytes at the current position and advances; returns count.
  virtual uint32_t Write(const void* buf, uint32_t count) = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t pos) = 0;
  virtual int64_t Size() const = 0;

  // Read/Write that insist on the whole count; EReadError/EWriteError otherwise.
  void ReadBuffer(void* buf, uint32_t count);
  void WriteBuffer(const void* buf, uint32_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  TMemoryStream(const void* data, size_t size);
  explicit TMemoryStream(std::string_view bytes);
  ~TMemoryStream() override;

  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  uint32_t Read(void* buf, uint32_t count) override;
  uint32_t Write(const void* buf, uint32_t count) override;
  int64_t Position() const override { return static_cast<int64_t>(pos_); }
  // Positions past the end are allowed; a later Write fills the gap with zeros.
  void SetPosition(int64_t pos) override;
  int64_t Size() const override { return static_cast<int64_t>(size_); }

  // Grows with zeros or shrinks (wiping what is cut off); the position is
  // clamped to the new size.
  void SetSize(size_t size);
  // Drops and wipes everything; size and position become 0.
  void Clear();

  const uint8_t* Memory() const { return data_; }
  uint8_t* Memory() { return data_; }
  std::string_view View() const { return {reinterpret_cast<const char*>(data_), size_}; }
  std::string DataString() const { return std::string(View()); }

 private:
  void Reserve(size_t capacity);

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t pos_ = 0;
};

enum TFileMode {
  fmOpenRead,  // existing file, read only
  fmCreate,    // create or truncate, read and write
};

class TFileStream : public TStream {
 public:
  // fmOpenRead: EFOpenError  `Cannot open file "<path>": <reason>`.
  // fmCreate:   EFCreateError `Cannot create file "<path>": <reason>`; a new
  //             file gets permission bits `perm` (less the umask).
  TFileStream(const std::string& path, TFileMode mode, unsigned perm = 0600);
  // Closes quietly; call Close() first to hear about errors.
  ~TFileStream() override;

  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  uint32_t Read(void* buf, uint32_t count) override;
  uint32_t Write(const void* buf, uint32_t count) override;
  int64_t Position() const override;
  void SetPosition(int64_t pos) override;
  int64_t Size() const override;

  // Forces the written bytes to the device (fsync); EWriteError on failure.
  void Sync();
  // Closes the descriptor; EWriteError when the system reports a failure
  // (a delayed write error). Further use of the stream raises EStreamError.
  void Close();

  const std::string& FileName() const { return path_; }

 private:
  int CheckedFd() const;

  std::string path_;
  int fd_ = -1;
};

}  // namespace murokey
