#include "core/vault/VaultFile.h"

#include <malloc.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

#include "core/vault/VaultConstants.h"
#include "core/crypto/DCPrijndael.h"
#include "core/crypto/DCPsha1.h"
#include "core/crypto/Streams.h"
#include "core/vault/AtomicFile.h"
#include "core/vault/CodePage.h"
#include "core/vault/SecureMemory.h"
#include "core/vault/Utf8.h"
#include "core/vault/VaultTree.h"

namespace murokey {

namespace {

constexpr char kRootStart[] = "<Vorq>";
constexpr size_t kRootStartLength = 6;

// A TStream over a caller's buffer, for the cipher's stream functions:
// reading and writing the same buffer through two of them decrypts in place.
class BufferStream final : public TStream {
 public:
  BufferStream(char* data, size_t size) : data_(data), size_(size) {}
  uint32_t Read(void* buf, uint32_t count) override {
    const size_t n = std::min<size_t>(count, size_ - pos_);
    std::memcpy(buf, data_ + pos_, n);
    pos_ += n;
    return static_cast<uint32_t>(n);
  }
  uint32_t Write(const void* buf, uint32_t count) override {
    if (count > size_ - pos_) throw VaultError("internal error: buffer overrun while decrypting");
    std::memmove(data_ + pos_, buf, count);
    pos_ += count;
    return count;
  }
  int64_t Position() const override { return static_cast<int64_t>(pos_); }
  void SetPosition(int64_t pos) override {
    pos_ = std::min<size_t>(static_cast<size_t>(std::max<int64_t>(pos, 0)), size_);
  }
  int64_t Size() const override { return static_cast<int64_t>(size_); }

 private:
  char* data_;
  size_t size_;
  size_t pos_ = 0;
};

void CheckLength(size_t size, const std::string& path) {
  if (size > std::numeric_limits<uint32_t>::max()) {
    throw VaultError("The vault \"" + path + "\" is too large (4 GiB at most)");
  }
}

// Initialises the vault cipher for this password; the digest is wiped at once.
void InitCipher(TDCP_rijndael& cipher, const std::string& password, const VaultKey& key) {
  std::array<uint8_t, 20> digest = VaultKeyDigest(password, key);
  cipher.Init(digest.data(), 160, key.iv.data());
  SecureWipe(digest.data(), digest.size());
}

// The escapes of an attribute value. Line breaks and tabs are written as
// character references so that attribute normalisation on reading does not
// turn them into spaces; other control characters likewise, so the value
// comes back as it was.
//
// Returns false, having appended nothing, when checkUtf8 is set and the
// text is not valid UTF-8.
bool AppendEscapedUtf8(std::string& out, std::string_view text, bool checkUtf8) {
  const size_t mark = out.size();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t start = 0;
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c >= 0x80) {
      if (checkUtf8) {
        const size_t len = Utf8SequenceLength(s, i, n);
        if (len == 0) {
          out.resize(mark);
          return false;
        }
        i += len;
      } else {
        ++i;
      }
      continue;
    }
    if (c >= 0x20 && c != '&' && c != '<' && c != '"') {
      ++i;
      continue;
    }
    out.append(text.data() + start, i - start);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: {
        char numeric[8];
        const int len = std::snprintf(numeric, sizeof numeric, "&#%u;", static_cast<unsigned>(c));
        out.append(numeric, static_cast<size_t>(len));
      }
    }
    start = ++i;
  }
  out.append(text.data() + start, n - start);
  return true;
}

// Text of the code page, converted to UTF-8 on the way.
void AppendEscaped(std::string& out, const std::string& local, bool utf8CodePage) {
  if (utf8CodePage && AppendEscapedUtf8(out, local, true)) return;
  AppendEscapedUtf8(out, ToUtf8(local), false);
}

void AppendAttribute(std::string& out, const char* name, const std::string& value, bool utf8CodePage) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value, utf8CodePage);
  out += '"';
}

// pugixml keeps the whole parsed document, passwords included; wipe its
// blocks before they go back to the allocator.
void* PugiAllocate(size_t size) { return std::malloc(size); }
void PugiDeallocate(void* p) {
  if (p == nullptr) return;
  SecureWipe(p, malloc_usable_size(p));
  std::free(p);
}
struct PugiWipeOnFree {
  PugiWipeOnFree() { pugi::set_memory_management_functions(PugiAllocate, PugiDeallocate); }
} const pugiWipeOnFree;

// An attribute value in the code page.
std::string FromDocument(const char* value, bool utf8CodePage) {
  const std::string_view v(value);
  if (utf8CodePage && IsValidUtf8(v)) return std::string(v);
  return FromUtf8(std::string(v));
}

std::string ParseErrorMessage(const pugi::xml_parse_result& result, const char* text, size_t size) {
  const size_t offset = std::min(static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), size);
  const size_t line = 1 + static_cast<size_t>(std::count(text, text + offset, '\n'));
  // Show the offending tag from its '<' when it starts shortly before on the same line.
  size_t start = offset;
  for (size_t back = offset; back > 0 && offset - back < 64;) {
    const char c = text[--back];
    if (c == '\n' || c == '\r' || c == '>') break;
    if (c == '<') {
      start = back;
      break;
    }
  }
  size_t end = offset;
  while (end < size && end - start < 40 && text[end] != '\n' && text[end] != '\r') ++end;
  std::string excerpt(text + start, end - start);
  // Cut no UTF-8 character in half.
  while (!excerpt.empty() && (static_cast<unsigned char>(excerpt.back()) & 0xC0) == 0x80) excerpt.pop_back();
  if (!excerpt.empty() && static_cast<unsigned char>(excerpt.back()) >= 0xC0) excerpt.pop_back();
  std::string message = "The vault document is not valid XML: ";
  message += result.description();
  message += " (line " + std::to_string(line) + "): ";
  message += excerpt.empty() ? std::string("<end of document>") : "\"" + FromUtf8(excerpt) + "\"";
  return message;
}

void ParseDocument(pugi::xml_document& doc, const char* text, size_t size) {
  const pugi::xml_parse_result result =
      doc.load_buffer(text, size, pugi::parse_default, pugi::encoding_utf8);
  if (!result) throw VaultError(ParseErrorMessage(result, text, size));
}

// Builds a complete new tree from the parsed document, then swaps it in.
// Each element is taken out of the document once it is in the new tree, so
// the parser's memory is handed over to the tree as it grows instead of
// both being held in full at the same time.
void BuildTree(pugi::xml_document& doc, VaultTree& tree) {
  const bool utf8 = SystemCodePageIsUtf8();
  VaultTree fresh(tree.SharedCollator());
  pugi::xml_node root = doc.document_element();
  for (pugi::xml_node f = root.first_child(); f;) {
    pugi::xml_node nextFolder = f.next_sibling();
    if (f.type() != pugi::node_element || std::strcmp(f.name(), "Folder") != 0) {
      f = nextFolder;
      continue;
    }
    Node* folder = fresh.AppendUnsorted(nullptr, FromDocument(f.attribute("Name").value(), utf8), kFolderImage);
    for (pugi::xml_node r = f.first_child(); r;) {
      pugi::xml_node nextRecord = r.next_sibling();
      if (r.type() == pugi::node_element && std::strcmp(r.name(), "Record") == 0) {
        auto item = std::make_unique<TItem>();
        const char* title = "";
        // One pass over the attributes; the first of a name counts, as a
        // lookup by name would find it.
        std::string* const fields[] = {&item->URL, &item->Name, &item->Password, &item->Note};
        static const char* const kFieldNames[] = {"URL", "Name", "Password", "Note"};
        bool seen[5] = {};
        for (pugi::xml_attribute a = r.first_attribute(); a; a = a.next_attribute()) {
          const char* name = a.name();
          if (std::strcmp(name, "Title") == 0) {
            if (!seen[4]) title = a.value();
            seen[4] = true;
            continue;
          }
          for (int k = 0; k < 4; ++k) {
            if (std::strcmp(name, kFieldNames[k]) == 0) {
              if (!seen[k]) *fields[k] = FromDocument(a.value(), utf8);
              seen[k] = true;
              break;
            }
          }
        }
        fresh.AppendUnsorted(folder, FromDocument(title, utf8), kRecordImage,
                             std::move(item));
      }
      f.remove_child(r);
      r = nextRecord;
    }
    if (const pugi::xml_attribute expand = f.attribute("Expand")) {
      bool value = false;
      if (!ParseBoolean(expand.value(), value)) {
        throw VaultError("'" + FromUtf8(expand.value()) + "' is not a valid Boolean value (Expand of folder \"" +
                         folder->Text() + "\")");
      }
      if (value) fresh.SetExpanded(folder, true);
    }
    root.remove_child(f);
    f = nextFolder;
  }
  fresh.FinishBulk();
  tree.TakeFrom(fresh);
}

}  // namespace

VaultKey VaultKey::Default() { return VaultKey{kDefaultVaultKeyConstant, kDefaultVaultIV}; }

std::array<uint8_t, 20> VaultKeyDigest(const std::string& password, const VaultKey& key) {
  std::array<uint8_t, 20> digest{};
  TDCP_sha1 hash(nullptr);
  hash.Init();
  hash.UpdateString(password);
  hash.Update(key.constant.data(), static_cast<uint32_t>(key.constant.size()));
  hash.Final(digest.data());
  hash.Wipe();
  return digest;
}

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
  const bool utf8 = SystemCodePageIsUtf8();
  std::string out;
  // A generous guess at the size: pages reserved but never written cost
  // nothing, and a second walk over the tree would.
  out.reserve(64 + static_cast<size_t>(tree.Count()) * 256);
  out += kRootStart;
  bool first = true;
  for (const Node* n = tree.AbsoluteNode(0); n != nullptr; n = tree.Next(n)) {
    if (n->ImageIndex() != kFolderImage) continue;
    if (first) {
      out += "\r\n";
      first = false;
    }
    out += "  <Folder";
    AppendAttribute(out, "Name", n->Text(), utf8);
    out += " Expand=\"";
    out += n->Expanded() ? "True" : "False";
    out += '"';
    bool hasRecords = false;
    for (int i = 0; i < n->ChildCount(); ++i) {
      const Node* r = n->Child(i);
      if (r->ImageIndex() != kRecordImage) continue;
      if (!hasRecords) {
        out += '>';
        hasRecords = true;
      }
      static const TItem kEmpty;
      const TItem& item = r->Data() != nullptr ? *r->Data() : kEmpty;
      out += "<Record";
      AppendAttribute(out, "Title", r->Text(), utf8);
      AppendAttribute(out, "URL", item.URL, utf8);
      AppendAttribute(out, "Name", item.Name, utf8);
      AppendAttribute(out, "Password", item.Password, utf8);
      AppendAttribute(out, "Note", item.Note, utf8);
      out += "/>";
    }
    out += hasRecords ? "</Folder>\r\n" : "/>\r\n";
  }
  out += "</Vorq>";
  return out;
}

void XMLToFile(const std::string& document, const std::string& path, const std::string& password,
               const VaultKey& key) {
  CheckLength(document.size(), path);
  try {
    AtomicFileWriter out(path, 0600);
    TDCP_rijndael cipher(nullptr);
    InitCipher(cipher, password, key);
    BufferStream in(const_cast<char*>(document.data()), document.size());
    try {
      cipher.EncryptStream(in, out, static_cast<uint32_t>(document.size()));
    } catch (...) {
      cipher.Wipe();
      throw;
    }
    cipher.Wipe();
    out.Commit();
  } catch (const VaultError&) {
    throw;
  } catch (const std::exception& e) {
    throw VaultError(e.what());
  }
}

bool FileToXML(const std::string& path, const std::string& password, std::string& document,
               const VaultKey& key) {
  std::string plain;
  try {
    TFileStream file(path, fmOpenRead);
    const int64_t size = file.Size();
    CheckLength(static_cast<size_t>(size), path);
    plain.resize(static_cast<size_t>(size));
    TDCP_rijndael cipher(nullptr);
    InitCipher(cipher, password, key);
    BufferStream out(plain.data(), plain.size());
    uint32_t done = 0;
    try {
      done = cipher.DecryptStream(file, out, static_cast<uint32_t>(size));
    } catch (...) {
      cipher.Wipe();
      throw;
    }
    cipher.Wipe();
    if (done != static_cast<uint32_t>(size)) throw VaultError("Cannot read the whole vault \"" + path + "\"");
  } catch (const VaultError&) {
    SecureClear(plain);
    throw;
  } catch (const std::exception& e) {
    SecureClear(plain);
    throw VaultError(e.what());
  }
  if (plain.size() < kRootStartLength || plain.compare(0, kRootStartLength, kRootStart) != 0) {
    SecureClear(plain);
    return false;
  }
  SecureClear(document);
  document = std::move(plain);
  return true;
}

void LoadTree(const std::string& document, VaultTree& tree) {
  pugi::xml_document doc;
  ParseDocument(doc, document.data(), document.size());
  BuildTree(doc, tree);
}

void LoadTree(std::string&& document, VaultTree& tree) {
  std::string consumed = std::move(document);
  pugi::xml_document doc;
  try {
    ParseDocument(doc, consumed.data(), consumed.size());
  } catch (...) {
    SecureClear(consumed);
    throw;
  }
  SecureClear(consumed);
  BuildTree(doc, tree);
}

void SaveDB(const VaultTree& tree, const std::string& path, const std::string& password,
            const VaultKey& key) {
  std::string document = BuildDocument(tree);
  try {
    XMLToFile(document, path, password, key);
  } catch (...) {
    SecureClear(document);
    throw;
  }
  SecureClear(document);
}

bool OpenVault(const std::string& path, const std::string& password, VaultTree& tree,
               const VaultKey& key) {
  std::string document;
  if (!FileToXML(path, password, document, key)) return false;
  // Parsed in place: the decrypted text is not copied once more. The parser
  // leaves the text changed, so a parse error is described from a fresh
  // decryption of the file.
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer_inplace(
      document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    SecureClear(document);
    std::string original;
    std::string message = "The vault document is not valid XML";
    if (FileToXML(path, password, original, key)) message = ParseErrorMessage(result, original.data(), original.size());
    SecureClear(original);
    throw VaultError(message);
  }
  try {
    BuildTree(doc, tree);
  } catch (...) {
    doc.reset();
    SecureClear(document);
    throw;
  }
  doc.reset();
  SecureClear(document);
  return true;
}

}  // namespace murokey
