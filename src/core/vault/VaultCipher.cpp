/*
 * Derives the vault cipher from a password and decrypts vault files into secret memory.
 * DecryptVaultFile opens the file, checks its length and decrypts only the first part with a fresh
 * cipher. It reads the rest only when the root element shows, so a wrong password costs at most 8
 * KiB of reading. Any failure wipes the output string.
 */
#include "core/vault/VaultCipher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/crypto/Rijndael.h"
#include "core/crypto/Sha1.h"
#include "core/files/RegularFile.h"
#include "core/files/SecureMemory.h"
#include "core/vault/VaultConstants.h"
#include "core/vault/VaultError.h"
#include "core/vault/VaultFileStamp.h"

namespace murokey {

namespace {

struct ClosingFd {
  int fd;
  // Closes the descriptor when the scope ends, whether by return or by throw.
  ~ClosingFd() { ::close(fd); }
};

// Decrypted and checked before the rest: a whole number of blocks, so the
// chain runs on into the rest unchanged.
constexpr size_t kFirstPart = 8192;

}  // namespace

VaultKey VaultKey::Default() { return VaultKey{kDefaultVaultKeyConstant, kDefaultVaultIV}; }

std::array<uint8_t, 20> VaultKeyDigest(std::string_view password, const VaultKey& key) {
  std::array<uint8_t, 20> digest{};
  Sha1 hash;
  hash.Init();
  hash.Update(password);
  hash.Update(key.constant);
  hash.Final(digest);
  return digest;
}

void CheckVaultLength(size_t size, const std::string& path) {
  // 4294967295 bytes is the most a uint32_t holds; a 4294967296-byte file is refused.
  if (size > std::numeric_limits<uint32_t>::max()) {
    throw VaultError("The vault \"" + path + "\" is too large (4 GiB at most)");
  }
}

void InitVaultCipher(Rijndael& cipher, std::string_view password, const VaultKey& key) {
  std::array<uint8_t, 20> digest = VaultKeyDigest(password, key);
  cipher.Init(digest, 160, key.iv);
  // The digest is needed only to set the key and is wiped as soon as Init has it.
  SecureWipe(digest.data(), digest.size());
}

bool DecryptVaultFile(const std::string& path, std::string_view password, SecretString& plain,
                      const VaultKey& key, VaultFileStamp* stamp) {
  // Emptied first, so nothing from before survives a false or thrown return.
  plain.Wipe();
  try {
    struct stat st {};
    const ClosingFd file{OpenRegularFile(path, st)};
    const size_t size = static_cast<size_t>(st.st_size);
    CheckVaultLength(size, path);
    if (stamp != nullptr) *stamp = StampOfOpenFile(file.fd, st, path);
    Rijndael cipher;
    InitVaultCipher(cipher, password, key);
    // The whole buffer is made only for a file that passed the test.
    const size_t first = std::min(size, kFirstPart);
    plain.resize(first);
    ReadExactly(file.fd, plain.data(), first, path);
    cipher.Decrypt(TextBytes(plain.data(), first), TextBytes(plain.data(), first));
    // substr keeps the test within the bytes read, so a file shorter than the root tag fails.
    if (std::string_view(plain.data(), first).substr(0, kVaultRootStart.size()) !=
        kVaultRootStart) {
      plain.Wipe();
      return false;
    }
    plain.resize(size);
    ReadExactly(file.fd, plain.data() + first, size - first, path);
    const auto rest = TextBytes(plain.data() + first, size - first);
    cipher.Decrypt(rest, rest);
    return true;
  } catch (const VaultError&) {
    plain.Wipe();
    throw;
  } catch (const std::exception& e) {
    plain.Wipe();
    throw VaultError(e.what());
  }
}

}  // namespace murokey
