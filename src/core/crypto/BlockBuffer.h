// The block buffering both SHA digests share: bytes gather in the digest's
// block until it is full, then the block is compressed and starts again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace murokey {

// Appends count bytes to block (fill bytes of it in use), calling compress()
// each time the block is full; compress must set fill back to 0.
template <std::uint32_t N, class Compress>
inline void BufferBlocks(std::uint8_t (&block)[N], std::uint32_t& fill, const std::uint8_t* p,
                         std::size_t count, Compress compress) {
  while (count > 0) {
    const std::size_t room = N - fill;
    if (room <= count) {
      std::memcpy(block + fill, p, room);
      p += room;
      count -= room;
      compress();
    } else {
      std::memcpy(block + fill, p, count);
      fill += static_cast<std::uint32_t>(count);
      count = 0;
    }
  }
}

}  // namespace murokey
