/*
 * Supplies the behaviour shared by all ciphers: key-size checking in Init, Base64 round trips,
 * chunked stream processing, and the block ciphers' dispatch from CipherMode to the mode methods.
 * Encrypt and Decrypt work in place on caller buffers, and the stream and Base64 helpers rely on
 * that.
 */
#include "core/crypto/DCPcrypt2.h"

#include "core/crypto/Base64.h"
#include "core/crypto/SecureWipe.h"

namespace murokey {

// ---------------------------------------------------------------- cipher

void TDCP_cipher::Init(const void*, uint32_t keyBits, const void*) {
  // Wipe before validating, so a rejected key never leaves the old one usable.
  if (fInitialized) Wipe();
  // For example, with MaxKeySize 256 the value 160 passes, while 0, 162 and 260 are rejected.
  if (keyBits == 0 || keyBits % 4 != 0 || keyBits > static_cast<uint32_t>(MaxKeySize()))
    throw EDCP_cipher("Invalid key size");
  // This is set only after the check, so a rejected key leaves the object wiped and closed.
  fInitialized = true;
}

void TDCP_cipher::Wipe() { fInitialized = false; }

std::string TDCP_cipher::EncryptToBase64(const std::string& plain) {
  // The copy lets Encrypt work in place; the copy is cleared once the encoded text exists.
  std::string data = plain;
  Encrypt(data.data(), data.data(), static_cast<uint32_t>(data.size()));
  std::string out = Base64Encode(data);
  SecureZero(data.data(), data.size());
  return out;
}

std::string TDCP_cipher::DecryptFromBase64(const std::string& base64) {
  // The decoded buffer becomes the plaintext returned to the caller, so it is not cleared.
  std::string data = Base64Decode(base64);
  Decrypt(data.data(), data.data(), static_cast<uint32_t>(data.size()));
  return data;
}

namespace {

constexpr uint32_t kStreamChunk = 8192;

template <typename Op>
uint32_t ProcessStream(TStream& in, TStream& out, uint32_t count, Op op) {
  uint8_t buf[kStreamChunk];
  uint32_t total = 0;
  auto chunk = [&](uint32_t want) {
    // A short read processes and writes just the bytes delivered, so the cipher's chain stays in
    // step with the output.
    uint32_t got = in.Read(buf, want);
    total += got;
    op(buf, got);
    out.Write(buf, got);
  };
  // For example count 20000 gives two chunks of 8192 bytes and one of 3616.
  for (uint32_t i = count / kStreamChunk; i > 0; --i) chunk(kStreamChunk);
  if (count % kStreamChunk != 0) chunk(count % kStreamChunk);
  SecureZero(buf, sizeof buf);
  return total;
}

}  // namespace

uint32_t TDCP_cipher::EncryptStream(TStream& in, TStream& out, uint32_t count) {
  return ProcessStream(in, out, count, [this](uint8_t* b, uint32_t n) { Encrypt(b, b, n); });
}

uint32_t TDCP_cipher::DecryptStream(TStream& in, TStream& out, uint32_t count) {
  return ProcessStream(in, out, count, [this](uint8_t* b, uint32_t n) { Decrypt(b, b, n); });
}

// ---------------------------------------------------------------- block cipher

void TDCP_blockcipher::NotInitialized() { throw EDCP_blockcipher("Cipher not initialized"); }

void TDCP_blockcipher::Encrypt(const void* in, void* out, uint32_t count) {
  // The switch covers all five enumerators of TDCP_ciphermode.
  switch (fCipherMode) {
    case cmCBC: EncryptCBC(in, out, count); break;
    case cmCFB8bit: EncryptCFB8bit(in, out, count); break;
    case cmCFBblock: EncryptCFBblock(in, out, count); break;
    case cmOFB: EncryptOFB(in, out, count); break;
    case cmCTR: EncryptCTR(in, out, count); break;
  }
}

void TDCP_blockcipher::Decrypt(const void* in, void* out, uint32_t count) {
  switch (fCipherMode) {
    case cmCBC: DecryptCBC(in, out, count); break;
    case cmCFB8bit: DecryptCFB8bit(in, out, count); break;
    case cmCFBblock: DecryptCFBblock(in, out, count); break;
    case cmOFB: DecryptOFB(in, out, count); break;
    case cmCTR: DecryptCTR(in, out, count); break;
  }
}

std::string TDCP_blockcipher::EncryptToBase64(const std::string& plain) {
  std::string data = plain;
  // CFB-8 runs from the current ChainValue, so it continues whatever chain earlier calls left.
  EncryptCFB8bit(data.data(), data.data(), static_cast<uint32_t>(data.size()));
  std::string out = Base64Encode(data);
  SecureZero(data.data(), data.size());
  return out;
}

std::string TDCP_blockcipher::DecryptFromBase64(const std::string& base64) {
  std::string data = Base64Decode(base64);
  DecryptCFB8bit(data.data(), data.data(), static_cast<uint32_t>(data.size()));
  return data;
}

}  // namespace murokey
