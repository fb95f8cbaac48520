// Replacing a file without ever leaving a half-written one behind: the new
// content goes to a temporary file in the same folder, is synced, and is
// renamed over the old file; the folder is synced after the rename.
#pragma once

#include <cstdint>
#include <string>

#include "core/crypto/Streams.h"

namespace murokey {

// A TStream that writes to a fresh temporary file beside `path`. Commit()
// syncs it and renames it over `path`; destroying it uncommitted removes the
// temporary file. Every failure throws std::runtime_error naming `path` and
// the system's reason.
class AtomicFileWriter final : public TStream {
 public:
  // mode: permission bits of the new file. When `path` exists and
  // keepExistingMode is set, its permission bits are kept instead.
  explicit AtomicFileWriter(const std::string& path, unsigned mode = 0600,
                            bool keepExistingMode = false);
  ~AtomicFileWriter() override;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  uint32_t Read(void* buf, uint32_t count) override;
  uint32_t Write(const void* buf, uint32_t count) override;
  int64_t Position() const override { return written_; }
  void SetPosition(int64_t pos) override;
  int64_t Size() const override { return written_; }

  void Commit();
  const std::string& TempPath() const { return temp_; }

 private:
  [[noreturn]] void Fail(const std::string& what, int err);
  void Discard() noexcept;

  std::string path_;    // as given, for messages
  std::string target_;  // the file really replaced (a symbolic link resolved)
  std::string temp_;
  int fd_ = -1;
  int64_t written_ = 0;
  bool committed_ = false;
};

// Writes bytes to path through an AtomicFileWriter.
void WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode = 0600);

}  // namespace murokey
