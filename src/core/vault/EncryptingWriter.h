// The sink of a save: each part of the document is encrypted where it lies
// and written out. The cipher chain runs on from one part to the next (whole
// blocks go out; the rest waits for the next part), and only the last part
// can end in a partial block: the file is the same as encrypting the whole
// document at once.
#pragma once

#include <cstddef>
#include <string>

#include "core/vault/VaultXmlWriter.h"

namespace murokey {

class AtomicFileWriter;
class Rijndael;

class EncryptingWriter final : public DocumentSink {
 public:
  static constexpr std::size_t kBlock = 16;

  // path: the vault's, for messages.
  EncryptingWriter(Rijndael& cipher, AtomicFileWriter& out, const std::string& path)
      : cipher_(cipher), out_(out), path_(path) {}

  // Encrypts and writes whole blocks, or everything when last. Throws
  // VaultError past 4 GiB, and what the file throws.
  std::size_t Take(char* text, std::size_t n, bool last) override;

 private:
  Rijndael& cipher_;
  AtomicFileWriter& out_;
  const std::string& path_;
  std::size_t written_ = 0;
};

}  // namespace murokey
