#include "core/vault/VaultFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <strings.h>

#include "core/crypto/Rijndael.h"
#include "core/files/AtomicFile.h"
#include "core/files/SecureMemory.h"
#include "core/vault/DocumentFault.h"
#include "core/vault/EncryptingWriter.h"
#include "core/vault/VaultImport.h"
#include "core/vault/VaultTree.h"
#include "core/vault/VaultXmlParser.h"
#include "core/vault/VaultXmlReader.h"
#include "core/vault/VaultXmlWriter.h"

namespace murokey {

bool ParseBoolean(const std::string& text, bool& value) {
  if (strcasecmp(text.c_str(), "true") == 0 && text.size() == 4) {
    value = true;
    return true;
  }
  if (strcasecmp(text.c_str(), "false") == 0 && text.size() == 5) {
    value = false;
    return true;
  }
  // A number: optional blanks and sign, digits with an optional fraction and
  // exponent.
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  const size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  const size_t end = i;
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  value = std::strtod(text.substr(start, end - start).c_str(), nullptr) != 0.0;
  return true;
}

std::string BuildDocument(const VaultTree& tree) {
  struct Collect final : DocumentSink {
    std::string document;
    size_t Take(char* text, size_t n, bool) override {
      document.append(text, n);
      return n;
    }
  } collect;
  VaultXmlWriter(collect).Write(tree);
  return std::move(collect.document);
}

namespace {

// Opens the vault's temporary file (in the folder resolved before) and a
// cipher for the password, lets write encrypt the document into them, and
// puts the file in place.
template <typename Write>
void WriteVaultFile(const VaultLocation& location, std::string_view password, const VaultKey& key,
                    Write write) {
  try {
    AtomicWriteOptions options;
    options.mode = 0600;
    options.refuseReadOnly = true;
    options.removeStaleTemporaries = true;
    AtomicFileWriter out(location, options);
    Rijndael cipher;
    InitVaultCipher(cipher, password, key);
    write(cipher, out);
    out.Commit();
  } catch (const VaultError&) {
    throw;
  } catch (const std::exception& e) {
    throw VaultError(e.what());
  }
}

// A path is resolved once, before anything is written.
VaultLocation SaveLocation(const std::string& path) {
  try {
    return VaultLocation::Resolve(path);
  } catch (const std::exception& e) {
    throw VaultError(e.what());
  }
}

}  // namespace

void XMLToFile(std::string_view document, const std::string& path, std::string_view password,
               const VaultKey& key) {
  XMLToFile(document, SaveLocation(path), password, key);
}

void XMLToFile(std::string_view document, const VaultLocation& location, std::string_view password,
               const VaultKey& key) {
  CheckVaultLength(document.size(), location.Path());
  WriteVaultFile(location, password, key, [&](Rijndael& cipher, AtomicFileWriter& out) {
    // Encrypted in a copy in secret memory, a part at a time.
    EncryptingWriter writer(cipher, out, location.Path());
    SecretString part;
    part.resize(std::min(document.size(), VaultXmlWriter::kBuffer));
    for (size_t at = 0; at < document.size(); at += part.size()) {
      const size_t n = std::min(document.size() - at, part.size());
      std::memcpy(part.data(), document.data() + at, n);
      writer.Take(part.data(), n, at + n == document.size());
    }
    if (document.empty()) writer.Take(part.data(), 0, true);
  });
}

bool FileToXML(const std::string& path, std::string_view password, SecretString& document,
               const VaultKey& key) {
  SecretString plain;
  if (!DecryptVaultFile(path, password, plain, key)) return false;
  document = std::move(plain);
  return true;
}

bool FileToXML(const std::string& path, std::string_view password, std::string& document,
               const VaultKey& key) {
  SecretString plain;
  if (!DecryptVaultFile(path, password, plain, key)) return false;
  SecureClear(document);
  document.assign(plain.data(), plain.size());
  return true;
}

namespace {

// The program's own documents, in one pass (VaultXmlReader.h): false leaves
// text as it was and tree unchanged.
bool ReadDirectly(SecretString& text, VaultTree& tree) {
  VaultTree fresh(tree.SharedCollator());
  if (!VaultXmlReader(text, fresh).Read()) return false;
  fresh.FinishBulk();
  tree.TakeFrom(fresh);
  return true;
}

}  // namespace

void LoadTree(std::string_view document, VaultTree& tree) {
  // Parsed in a copy of its own, in place, so that no copy of the text
  // outside secret memory is made by the parser.
  SecretString text(document);
  if (ReadDirectly(text, tree)) return;
  pugi::xml_document doc;
  try {
    ParseInPlace(doc, text.data(), text.size(), kVaultParse, false);
    BuildTree(doc, text, tree);
  } catch (const DocumentFault& fault) {
    throw VaultError(FaultMessage(fault, document));
  }
}

void LoadTree(std::string&& document, VaultTree& tree) {
  std::string consumed = std::move(document);
  try {
    LoadTree(std::string_view(consumed), tree);
  } catch (...) {
    SecureClear(consumed);
    throw;
  }
  SecureClear(consumed);
}

void ImportTree(std::string_view document, VaultTree& tree) {
  SecretString text(document);
  pugi::xml_document doc;
  try {
    PrescanImport(document);
    ParseInPlace(doc, text.data(), text.size(), kImportParse, true);
    ValidateImport(doc, text.data(), text.size());
    BuildTree(doc, text, tree);
  } catch (const DocumentFault& fault) {
    DocumentFault f = fault;
    if (f.headline == kCannotLoad) f.headline = kCannotImport;
    throw VaultError(FaultMessage(f, document));
  }
}

void SaveDB(const VaultTree& tree, const std::string& path, std::string_view password,
            const VaultKey& key) {
  SaveDB(tree, SaveLocation(path), password, key);
}

void SaveDB(const VaultTree& tree, const VaultLocation& location, std::string_view password,
            const VaultKey& key) {
  WriteVaultFile(location, password, key, [&](Rijndael& cipher, AtomicFileWriter& out) {
    EncryptingWriter writer(cipher, out, location.Path());
    VaultXmlWriter(writer).Write(tree);
  });
}

bool OpenVault(const std::string& path, std::string_view password, VaultTree& tree,
               const VaultKey& key) {
  VaultFileStamp ignored;
  return OpenVault(path, password, tree, key, ignored);
}

bool OpenVault(const std::string& path, std::string_view password, VaultTree& tree,
               const VaultKey& key, VaultFileStamp& stamp) {
  SecretString document;
  if (!DecryptVaultFile(path, password, document, key, &stamp)) return false;
  if (ReadDirectly(document, tree)) return true;
  // Parsed in place: the decrypted text is not copied once more, and the
  // tree keeps it for the records' fields.
  pugi::xml_document doc;
  try {
    ParseInPlace(doc, document.data(), document.size(), kVaultParse, false);
    BuildTree(doc, document, tree);
  } catch (const DocumentFault& fault) {
    doc.reset();
    document.Wipe();
    // The parser has changed the text in place; lines and columns are
    // counted in a fresh decryption of the file.
    SecretString original;
    std::string message = fault.headline + ": " + fault.detail;
    try {
      if (DecryptVaultFile(path, password, original, key))
        message = FaultMessage(fault, original.view());
    } catch (const VaultError&) {
      // The file went away meanwhile: the message without its place.
    }
    throw VaultError(message);
  }
  return true;
}

}  // namespace murokey
