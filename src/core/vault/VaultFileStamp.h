// What a vault file was when it was read or written, to tell later whether
// another program has replaced or changed it since.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <string>

namespace murokey {

class VaultLocation;

// The file's identity (device, inode), size and times, and the last 32
// bytes of the encrypted file. The cipher chains every block into the
// next, so any change to the document anywhere changes those bytes as
// well: they are a digest of the whole vault for free.
struct VaultFileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  std::array<std::uint8_t, 32> tail{};
  bool operator==(const VaultFileStamp&) const = default;
};

// The stamp of the file at path as it is now (links followed); exists is
// false when there is no file. Throws VaultError when it cannot be read.
VaultFileStamp StampOf(const std::string& path);
// The stamp of the file at a location resolved before; a link found there
// now is refused (VaultError), not followed.
VaultFileStamp StampOf(const VaultLocation& location);

// The stamp of an open file: st from its fstat, the tail read from it.
VaultFileStamp StampOfOpenFile(int fd, const struct stat& st, const std::string& path);

}  // namespace murokey
