/*
 * Encrypts each part of a save in place and writes it, refusing to go past 4 GiB.
 */
#include "core/vault/EncryptingWriter.h"

#include <cstdint>
#include <string_view>

#include "core/crypto/Rijndael.h"
#include "core/files/AtomicFile.h"
#include "core/vault/VaultCipher.h"

namespace murokey {

std::size_t EncryptingWriter::Take(char* text, std::size_t n, bool last) {
  // With 40 bytes that are not last, 32 are taken and the 8 left wait.
  if (!last) n = n / kBlock * kBlock;
  written_ += n;
  CheckVaultLength(written_, path_);
  const auto bytes = TextBytes(text, n);
  cipher_.Encrypt(bytes, bytes);
  out_.Write(std::string_view(text, n));
  return n;
}

}  // namespace murokey
