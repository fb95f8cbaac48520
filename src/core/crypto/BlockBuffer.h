// The block buffering both SHA digests share: bytes gather in the digest's
// block until it is full, then the block is compressed and starts again.
#pragma once

#include <cstdint>
#include <cstring>

namespace murokey {

// Appends count bytes to block (fill bytes of it in use), calling compress()
// each time the block is full; compress must set fill back to 0.
template <std::uint32_t N, class Compress>
inline void BufferBlocks(std::uint8_t (&block)[N], std::uint32_t& fill, const void* buf,
                         std::uint32_t count, Compress compress) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(buf);
  while (count > 0) {
    const std::uint32_t room = N - fill;
    if (room <= count) {
      std::memcpy(block + fill, p, room);
      p += room;
      count -= room;
      compress();
    } else {
      std::memcpy(block + fill, p, count);
      fill += count;
      count = 0;
    }
  }
}

}  // namespace murokey
