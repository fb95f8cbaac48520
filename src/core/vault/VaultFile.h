// The vault file: an XML document (root Vorq, Folder and Record elements),
// encrypted with Rijndael/AES-192 in CBC mode under the SHA-1 digest of the
// master password and a fixed key constant (VaultCipher.h). The file holds
// the encrypted document bytes and nothing else.
//
// The parts: VaultCipher (key and file body), VaultXmlWriter and
// EncryptingWriter (the document as it is saved), VaultXmlReader (the
// program's own documents in one pass), VaultXmlParser (any other document,
// through pugixml), VaultImport (the checks of a document to import),
// VaultFileStamp (what the file was when it was read or written).
//
// Writing goes through a temporary file in the vault's folder that replaces
// the old file only when it is complete, so a failed save never destroys a
// vault. Loading builds a new tree and swaps it in only when complete.
//
// Documents are untrusted input: parsing never recurses on their nesting
// (which is limited), errors name a line and column but never quote the
// text (it may hold passwords), and the decrypted text lives in secret
// memory (SecureMemory.h).
#pragma once

#include <string>
#include <string_view>

#include "core/files/SecureMemory.h"
#include "core/vault/VaultCipher.h"
#include "core/vault/VaultError.h"
#include "core/vault/VaultFileStamp.h"
#include "core/vault/VaultLocation.h"

namespace murokey {

class VaultTree;

// How deep elements may nest in a vault document (the root counts as 1; a
// vault needs 3). Deeper documents are refused before anything walks them.
inline constexpr int kMaxDocumentDepth = 256;

// The vault document of the tree, byte for byte as it is written to the file.
std::string BuildDocument(const VaultTree& tree);

// Encrypts the document into the file, replacing it atomically (mode 0600).
// A symbolic link is followed to the file it points to (created when it does
// not exist yet). A read-only file or folder is refused with the reason, and
// the vault's own stale temporary files are removed. Throws VaultError; on
// failure an existing file is left untouched.
void XMLToFile(std::string_view document, const std::string& path, std::string_view password,
               const VaultKey& key = VaultKey::Default());
// The same into a location resolved before (VaultLocation.h): the folder
// it holds, whatever its path leads to now.
void XMLToFile(std::string_view document, const VaultLocation& location, std::string_view password,
               const VaultKey& key = VaultKey::Default());

// Reads and decrypts the file. Returns true and sets document when the
// decrypted text begins with "<Vorq>"; otherwise (wrong password, foreign
// file) returns false and leaves document alone. The first block is checked
// before the rest is decrypted, so a large foreign file costs little. Throws
// VaultError when the file cannot be read, or is not a regular file (a
// FIFO is refused at once, without waiting for a writer).
bool FileToXML(const std::string& path, std::string_view password, SecretString& document,
               const VaultKey& key = VaultKey::Default());
bool FileToXML(const std::string& path, std::string_view password, std::string& document,
               const VaultKey& key = VaultKey::Default());

// Fills tree from the document: all or nothing. On success tree holds
// exactly the document's folders and records (sorted); on failure (not
// well-formed, nested deeper than kMaxDocumentDepth, an Expand value that is
// not a Boolean) throws VaultError and tree is unchanged. Errors name the
// line and column and what was expected there, never the document's text.
void LoadTree(std::string_view document, VaultTree& tree);
// The same, wiping the document's memory once it has been parsed.
void LoadTree(std::string&& document, VaultTree& tree);

// Fills tree from a vault document written or edited by hand (murokey-cli
// import-xml): what LoadTree does, but nothing of the document may be lost
// or changed on the way. Refused, with the line, column and reason: a root
// other than Vorq, anything directly under it but Folder elements (a Record
// outside a folder), anything in a Folder but Record elements, text,
// unknown or repeated attributes, a document type declaration, invalid
// UTF-8, NUL characters (&#0;) and unknown entity references, line breaks in
// titles and folder names, characters the system code page cannot hold.
// Line breaks and tabs written as they are inside attribute values are kept
// as they are. Throws VaultError; tree is unchanged then.
void ImportTree(std::string_view document, VaultTree& tree);

// BuildDocument + XMLToFile.
void SaveDB(const VaultTree& tree, const std::string& path, std::string_view password,
            const VaultKey& key = VaultKey::Default());
void SaveDB(const VaultTree& tree, const VaultLocation& location, std::string_view password,
            const VaultKey& key = VaultKey::Default());

// FileToXML + LoadTree: false (tree unchanged) for a wrong password.
// Throws VaultError for a file that cannot be read or a document that
// cannot be loaded.
bool OpenVault(const std::string& path, std::string_view password, VaultTree& tree,
               const VaultKey& key = VaultKey::Default());
// The same, also giving the stamp of the very file that was read.
bool OpenVault(const std::string& path, std::string_view password, VaultTree& tree,
               const VaultKey& key, VaultFileStamp& stamp);

// The Boolean rule of the vault and settings files: "True"/"False" in any
// letter case, or a number (non-zero is true). Returns false when the text
// is neither.
bool ParseBoolean(const std::string& text, bool& value);

}  // namespace murokey
