// Template part of RegularFile.h.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "core/files/AtomicFile.h"

namespace murokey {

template <typename String>
void ReadRegularFile(const std::string& path, String& out, std::size_t maxBytes) {
  struct stat st {};
  const int fd = OpenRegularFile(path, st);
  try {
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size > maxBytes) {
      throw FileError("Cannot read", path, EFBIG,
                      "the file is too large (" + std::to_string(maxBytes) + " bytes at most)");
    }
    out.resize(size);
    ReadExactly(fd, out.data(), size, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

}  // namespace murokey
