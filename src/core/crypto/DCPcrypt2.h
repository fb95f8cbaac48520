// The cipher framework: the calling protocol, the key-size rule,
// the modes of operation and the errors shared by every cipher.
//
// Ciphers: Init with a key and an IV, then Encrypt/Decrypt any number of
// times (the chain carries over between calls), then Wipe.
//
// The "published properties" of the algorithms are read through virtual
// accessors backed by static class-level queries; their writers accept a
// value and ignore it, so stored settings can never change an algorithm.
//
// C++ runs a base constructor or destructor with the base's own virtual
// functions, so each concrete class wipes itself in its own destructor and
// starts out in the wiped state through its member initialisers.
#pragma once

#include <cstdint>
#include <string>

#include "core/crypto/Component.h"
#include "core/crypto/Streams.h"

namespace murokey {

class EDCP_cipher : public Exception {
 public:
  using Exception::Exception;
};

class TDCP_cipher : public TComponent {
 public:
  explicit TDCP_cipher(TComponent* owner) : TComponent(owner) {}

  virtual int Id() const = 0;
  virtual std::string Algorithm() const = 0;
  virtual int MaxKeySize() const = 0;  // bits
  virtual bool SelfTest() const = 0;   // the concrete class's KnownAnswerTest()
  void SetId(int) {}
  void SetAlgorithm(const std::string&) {}
  void SetMaxKeySize(int) {}

  // Wipes a keyed object, checks the key size (bits: > 0, a multiple of 4,
  // <= MaxKeySize(); "Invalid key size" otherwise) and marks it keyed. The
  // block ciphers extend this with the key schedule and the IV; a null IV
  // means "the encryption of the zero block".
  virtual void Init(const void* key, uint32_t keyBits, const void* iv);
  // Clears all secret state; never raises.
  virtual void Wipe();
  virtual void Reset() = 0;
  virtual void Encrypt(const void* in, void* out, uint32_t count) = 0;
  virtual void Decrypt(const void* in, void* out, uint32_t count) = 0;
  virtual std::string EncryptToBase64(const std::string& plain);
  virtual std::string DecryptFromBase64(const std::string& base64);

  // Process count bytes from in's position to out's position in 8192-byte
  // chunks, in place in one stack buffer. Returns the number of bytes read;
  // short reads are processed as delivered.
  uint32_t EncryptStream(TStream& in, TStream& out, uint32_t count);
  uint32_t DecryptStream(TStream& in, TStream& out, uint32_t count);

  bool Initialized() const { return fInitialized; }

 protected:
  bool fInitialized = false;
};

enum TDCP_ciphermode : uint8_t { cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR };

class EDCP_blockcipher : public EDCP_cipher {
 public:
  using EDCP_cipher::EDCP_cipher;
};

class TDCP_blockcipher : public TDCP_cipher {
 public:
  explicit TDCP_blockcipher(TComponent* owner) : TDCP_cipher(owner) {}

  TDCP_ciphermode CipherMode() const { return fCipherMode; }
  void SetCipherMode(TDCP_ciphermode mode) { fCipherMode = mode; }
  virtual int BlockSize() const = 0;  // bits
  void SetBlockSize(int) {}

  // Dispatch on CipherMode().
  void Encrypt(const void* in, void* out, uint32_t count) override;
  void Decrypt(const void* in, void* out, uint32_t count) override;
  // Always CFB-8, whatever CipherMode() is.
  std::string EncryptToBase64(const std::string& plain) override;
  std::string DecryptFromBase64(const std::string& base64) override;

  virtual void SetIV(const void* iv) = 0;
  virtual void GetChainValue(void* out) = 0;
  virtual void EncryptBlock(const void* in, void* out) = 0;
  virtual void DecryptBlock(const void* in, void* out) = 0;
  virtual void EncryptCBC(const void* in, void* out, uint32_t count) = 0;
  virtual void DecryptCBC(const void* in, void* out, uint32_t count) = 0;
  virtual void EncryptCFB8bit(const void* in, void* out, uint32_t count) = 0;
  virtual void DecryptCFB8bit(const void* in, void* out, uint32_t count) = 0;
  virtual void EncryptCFBblock(const void* in, void* out, uint32_t count) = 0;
  virtual void DecryptCFBblock(const void* in, void* out, uint32_t count) = 0;
  virtual void EncryptOFB(const void* in, void* out, uint32_t count) = 0;
  virtual void DecryptOFB(const void* in, void* out, uint32_t count) = 0;
  virtual void EncryptCTR(const void* in, void* out, uint32_t count) = 0;
  virtual void DecryptCTR(const void* in, void* out, uint32_t count) = 0;

 protected:
  // The algorithm's key schedule; keyBits has passed the size check.
  virtual void ExpandKey(const void* key, uint32_t keyBits) = 0;
  [[noreturn]] static void NotInitialized();

 private:
  TDCP_ciphermode fCipherMode = cmCBC;
};

}  // namespace murokey
