// The cipher of the vault file: Rijndael/AES-192 in CBC mode under the SHA-1
// digest of the master password and a fixed key constant. The file holds the
// encrypted document bytes and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace murokey {

class Rijndael;
class SecretString;
struct VaultFileStamp;

// The fixed 4-byte key constant and 16-byte initialisation vector of a build.
struct VaultKey {
  std::array<std::uint8_t, 4> constant;
  std::array<std::uint8_t, 16> iv;
  // The build's values (CMake: MUROKEY_VAULT_KEY_CONSTANT, MUROKEY_VAULT_IV).
  static VaultKey Default();
};

// The 20-byte key digest: SHA-1 over the password's bytes (system code page)
// followed by the key constant.
std::array<std::uint8_t, 20> VaultKeyDigest(std::string_view password, const VaultKey& key);

// What every vault document begins with; the first decrypted block shows it.
inline constexpr std::string_view kVaultRootStart = "<Vorq>";

// Refuses (VaultError) a vault of more than 4 GiB.
void CheckVaultLength(std::size_t size, const std::string& path);

// Initialises the vault cipher for this password; the digest is wiped at once.
void InitVaultCipher(Rijndael& cipher, std::string_view password, const VaultKey& key);

// Reads and decrypts the file into plain; false (plain empty) when the
// decrypted text does not begin with "<Vorq>". stamp, when given, receives
// the stamp of the file read. Throws VaultError.
bool DecryptVaultFile(const std::string& path, std::string_view password, SecretString& plain,
                      const VaultKey& key, VaultFileStamp* stamp = nullptr);

}  // namespace murokey
