// The vault file: an XML document (root Vorq, Folder and Record elements),
// encrypted with Rijndael/AES-192 in CBC mode under the SHA-1 digest of the
// master password and a fixed key constant. The file holds the encrypted
// document bytes and nothing else.
//
// Writing goes through a temporary file in the vault's folder that replaces
// the old file only when it is complete, so a failed save never destroys a
// vault. Loading builds a new tree and swaps it in only when complete.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace murokey {

class VaultTree;

// The fixed 4-byte key constant and 16-byte initialisation vector of a build.
struct VaultKey {
  std::array<std::uint8_t, 4> constant;
  std::array<std::uint8_t, 16> iv;
  // The build's values (CMake: MUROKEY_VAULT_KEY_CONSTANT, MUROKEY_VAULT_IV).
  static VaultKey Default();
};

// Raised for files that cannot be read or written and for documents that
// cannot be loaded. The message is meant for the user.
class VaultError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 20-byte key digest: SHA-1 over the password's bytes (system code page)
// followed by the key constant.
std::array<std::uint8_t, 20> VaultKeyDigest(const std::string& password, const VaultKey& key);

// The vault document of the tree, byte for byte as it is written to the file.
std::string BuildDocument(const VaultTree& tree);

// Encrypts the document into the file, replacing it atomically (mode 0600).
// Throws VaultError; on failure an existing file is left untouched.
void XMLToFile(const std::string& document, const std::string& path,
               const std::string& password, const VaultKey& key = VaultKey::Default());

// Reads and decrypts the file. Returns true and sets document when the
// decrypted text begins with "<Vorq>"; otherwise (wrong password, foreign
// file) returns false and leaves document alone. Throws VaultError when the
// file cannot be read.
bool FileToXML(const std::string& path, const std::string& password, std::string& document,
               const VaultKey& key = VaultKey::Default());

// Fills tree from the document: all or nothing. On success tree holds
// exactly the document's folders and records (sorted); on failure (not
// well-formed, an Expand value that is not a Boolean) throws VaultError and
// tree is unchanged. Parse errors name the reason, the line and the start of
// the offending text.
void LoadTree(const std::string& document, VaultTree& tree);
// The same, consuming the document: its memory is wiped and released as soon
// as it has been parsed, which keeps the peak memory of a large vault low.
void LoadTree(std::string&& document, VaultTree& tree);

// BuildDocument + XMLToFile.
void SaveDB(const VaultTree& tree, const std::string& path, const std::string& password,
            const VaultKey& key = VaultKey::Default());

// FileToXML + LoadTree: false (tree unchanged) for a wrong password.
bool OpenVault(const std::string& path, const std::string& password, VaultTree& tree,
               const VaultKey& key = VaultKey::Default());

// The Boolean rule of the vault and settings files: "True"/"False" in any
// letter case, or a number (non-zero is true). Returns false when the text
// is neither.
bool ParseBoolean(const std::string& text, bool& value);

}  // namespace murokey
