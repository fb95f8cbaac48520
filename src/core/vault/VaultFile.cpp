#include "core/vault/VaultFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <malloc.h>
#include <pugixml.hpp>
#include <span>
#include <string.h>
#include <vector>

#include "core/crypto/Rijndael.h"
#include "core/crypto/Sha1.h"
#include "core/vault/AtomicFile.h"
#include "core/vault/CodePage.h"
#include "core/vault/RegularFile.h"
#include "core/vault/SecureMemory.h"
#include "core/vault/Utf8.h"
#include "core/vault/VaultConstants.h"
#include "core/vault/VaultTree.h"
#include "core/vault/VaultXmlReader.h"
#include "core/vault/VaultXmlWriter.h"

namespace murokey {

namespace {

constexpr char kRootStart[] = "<Vorq>";
constexpr size_t kRootStartLength = 6;

void CheckLength(size_t size, const std::string& path) {
  if (size > std::numeric_limits<uint32_t>::max()) {
    throw VaultError("The vault \"" + path + "\" is too large (4 GiB at most)");
  }
}

// Initialises the vault cipher for this password; the digest is wiped at once.
void InitCipher(Rijndael& cipher, std::string_view password, const VaultKey& key) {
  std::array<uint8_t, 20> digest = VaultKeyDigest(password, key);
  cipher.Init(digest.data(), 160, key.iv.data());
  SecureWipe(digest.data(), digest.size());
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
  PugiWipeOnFree() noexcept { pugi::set_memory_management_functions(PugiAllocate, PugiDeallocate); }
} const pugiWipeOnFree;

// An attribute value in the code page.
std::string FromDocument(const char* value, bool utf8CodePage) {
  const std::string_view v(value);
  if (utf8CodePage && IsValidUtf8(v)) return std::string(v);
  // The value may be a password: the UTF-8 copy is wiped.
  std::string utf8(v);
  std::string local = FromUtf8(utf8);
  SecureClear(utf8);
  return local;
}

// A fault at a place in the document. Thrown inside this file only; the
// public functions turn it into a VaultError, counting the line and column
// in the document as it was before parsing, since in-place parsing rewrites
// the text it reads.
struct DocumentFault {
  size_t offset;
  std::string headline;  // "The vault document is not valid XML"
  std::string detail;    // what is wrong there and what was expected
};

constexpr char kNotXml[] = "The vault document is not valid XML";
constexpr char kCannotLoad[] = "The vault document cannot be loaded";
constexpr char kCannotImport[] = "The document cannot be imported";

// "line 4, column 12": lines end at LF, CR LF or a lone CR; columns count
// characters, not bytes.
std::string LineAndColumn(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  size_t column = 1;
  for (size_t i = lineStart; i < offset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string FaultMessage(const DocumentFault& fault, std::string_view original) {
  return fault.headline + ": " + LineAndColumn(original, fault.offset) + ": " + fault.detail;
}

// Where a pointer into the parsed buffer lies. In-place parsing leaves every
// name and value inside the buffer, starting where it started in the text.
size_t OffsetOf(const char* p, const char* base, size_t size) {
  if (p < base || p > base + size) return 0;
  return static_cast<size_t>(p - base);
}

// pugixml's reason, and what the document should have had there. Nothing of
// the document itself: the text around a fault may be a password.
std::string ParseProblem(const pugi::xml_parse_result& result) {
  const char* expected = nullptr;
  switch (result.status) {
    case pugi::status_unrecognized_tag: expected = "an element name after '<'"; break;
    case pugi::status_bad_pi: expected = "'?>' at the end of a processing instruction"; break;
    case pugi::status_bad_comment: expected = "'-->' at the end of a comment"; break;
    case pugi::status_bad_cdata: expected = "']]>' at the end of a CDATA section"; break;
    case pugi::status_bad_doctype: expected = "a complete document type declaration"; break;
    case pugi::status_bad_pcdata: expected = "text or an element"; break;
    case pugi::status_bad_start_element:
      expected = "an attribute, '>' or '/>' in a start tag";
      break;
    case pugi::status_bad_attribute:
      expected = "'=' and a value in quotes after an attribute name";
      break;
    case pugi::status_bad_end_element: expected = "'>' at the end of an end tag"; break;
    case pugi::status_end_element_mismatch:
      expected = "the end tag of the element that is open";
      break;
    case pugi::status_no_document_element: expected = "a root element"; break;
    default: break;
  }
  std::string problem = result.description();
  if (expected != nullptr) problem += std::string(" (expected ") + expected + ")";
  return problem;
}

// Throws DocumentFault when an element below `top` (itself at depth
// `depth`, the root element being 1) lies deeper than kMaxDocumentDepth.
// Walks without recursion.
void CheckDepthBelow(const pugi::xml_node& top, int depth, const char* base, size_t size) {
  pugi::xml_node n = top.first_child();
  if (!n) return;
  ++depth;
  while (n) {
    if (depth > kMaxDocumentDepth && n.type() == pugi::node_element) {
      // The element's '<' stands just before its name.
      const size_t at = OffsetOf(n.name(), base, size);
      throw DocumentFault{at > 0 ? at - 1 : 0, "The vault document is nested too deeply",
                          "an element more than " + std::to_string(kMaxDocumentDepth) +
                              " levels deep (a vault needs 3)"};
    }
    if (pugi::xml_node child = n.first_child()) {
      n = child;
      ++depth;
      continue;
    }
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
      if (n == top) n = pugi::xml_node();
    }
    if (n) n = n.next_sibling();
  }
}

// Parses text in place (the text is changed). Throws DocumentFault for text
// that is not well-formed. The parser itself never recurses, and neither
// does freeing the whole document; taking a subtree out of it does, so the
// depth of what is taken out is checked first (BuildTree for a vault,
// here for everything when checkDepth is set).
void ParseInPlace(pugi::xml_document& doc, char* text, size_t size, unsigned options,
                  bool checkDepth) {
  const pugi::xml_parse_result result =
      doc.load_buffer_inplace(text, size, options, pugi::encoding_utf8);
  if (!result) {
    throw DocumentFault{static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), kNotXml,
                        ParseProblem(result)};
  }
  if (checkDepth) CheckDepthBelow(doc, 0, text, size);
}

// Builds a complete new tree from the parsed document, then swaps it in.
// Each element is taken out of the document once it is in the new tree, so
// the parser's memory is handed over to the tree as it grows instead of
// both being held in full at the same time. (Taking an element out frees
// its subtree recursively; ParseInPlace has bounded the depth.)
//
// text is the buffer the document was parsed in; the new tree keeps it
// (text is left empty). Where its values are already text of the code page
// (a UTF-8 code page and valid UTF-8), the records' fields are views of
// them there instead of copies: one block of secret memory for every field
// of the vault.
void BuildTree(pugi::xml_document& doc, SecretString& text, VaultTree& tree) {
  const bool utf8 = SystemCodePageIsUtf8();
  char* const base = text.data();
  const size_t size = text.size();
  // One check of the whole parsed buffer for all values: each lies in it
  // between ASCII delimiters (a quote, the NUL the parser put in place of
  // the closing one), so none can start or end inside a character. A
  // character reference to a surrogate fails the check, and the values are
  // then checked one by one.
  const bool asIs = utf8 && IsValidUtf8(text.view());
  auto inText = [&](const char* p) { return p >= base && p < base + size; };
  VaultTree fresh(tree.SharedCollator());
  fresh.KeepText(std::move(text));
  pugi::xml_node root = doc.document_element();
  // The depth is checked on the way, one subtree at a time, before that
  // subtree is taken out: a vault's records have no children, so this costs
  // a look per record instead of a second walk over the document.
  for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
    if (top != root && top.first_child()) CheckDepthBelow(top, 1, base, size);
  }
  // Attributes in the order this program writes them.
  static const char* const kRecordAttributes[] = {"Title", "URL", "Name", "Password", "Note"};
  for (pugi::xml_node f = root.first_child(); f;) {
    pugi::xml_node nextFolder = f.next_sibling();
    if (f.type() != pugi::node_element || std::strcmp(f.name(), "Folder") != 0) {
      if (f.first_child()) CheckDepthBelow(f, 2, base, size);
      f = nextFolder;
      continue;
    }
    const char* folderName = f.attribute("Name").value();
    Node* folder =
        asIs ? fresh.AppendUnsorted(nullptr, folderName, kFolderImage)
             : fresh.AppendUnsorted(nullptr, FromDocument(folderName, utf8), kFolderImage);
    for (pugi::xml_node r = f.first_child(); r;) {
      pugi::xml_node nextRecord = r.next_sibling();
      if (r.first_child()) CheckDepthBelow(r, 3, base, size);
      if (r.type() == pugi::node_element && std::strcmp(r.name(), "Record") == 0) {
        const char* values[5] = {"", "", "", "", ""};
        int matched = 0;
        pugi::xml_attribute a = r.first_attribute();
        for (; matched < 5 && a && std::strcmp(a.name(), kRecordAttributes[matched]) == 0;
             ++matched, a = a.next_attribute()) {
          values[matched] = a.value();
        }
        if (matched < 5 || a) {
          // Another order, or attributes missing or added: by name, the
          // first of a name counting, as a lookup by name would find it.
          bool seen[5] = {};
          std::fill(std::begin(values), std::end(values), "");
          for (a = r.first_attribute(); a; a = a.next_attribute()) {
            for (int k = 0; k < 5; ++k) {
              if (std::strcmp(a.name(), kRecordAttributes[k]) == 0) {
                if (!seen[k]) values[k] = a.value();
                seen[k] = true;
                break;
              }
            }
          }
        }
        bool viewable = asIs;
        std::span<char> fields[4];
        for (int k = 0; k < 4 && viewable; ++k) {
          char* value = const_cast<char*>(values[k + 1]);
          const size_t length = std::strlen(value);
          viewable = length == 0 || inText(value);
          fields[k] = std::span<char>(value, length);
        }
        if (viewable) {
          fresh.AppendRecordViewing(folder, values[0], fields);
        } else {
          auto item = std::make_unique<TItem>();
          SecretString TItem::*const members[] = {&TItem::URL, &TItem::Name, &TItem::Password,
                                                  &TItem::Note};
          for (int k = 0; k < 4; ++k) {
            std::string local = FromDocument(values[k + 1], utf8);
            (*item).*members[k] = local;
            SecureClear(local);
          }
          fresh.AppendUnsorted(folder, FromDocument(values[0], utf8), kRecordImage,
                               std::move(item));
        }
      }
      f.remove_child(r);
      r = nextRecord;
    }
    if (const pugi::xml_attribute expand = f.attribute("Expand")) {
      bool value = false;
      if (!ParseBoolean(expand.value(), value)) {
        throw DocumentFault{OffsetOf(expand.value(), base, size), kCannotLoad,
                            "the Expand value of a folder is not a Boolean "
                            "(expected True, False or a number)"};
      }
      if (value) fresh.SetExpanded(folder, true);
    }
    root.remove_child(f);
    f = nextFolder;
  }
  fresh.FinishBulk();
  tree.TakeFrom(fresh);
}

// ---------------------------------------------------------------- import

constexpr unsigned kVaultParse = pugi::parse_default;
// Attribute values exactly as written: a line break typed into a note stays
// a line break instead of becoming a space. Document type declarations are
// kept as nodes so that they can be refused.
constexpr unsigned kImportParse =
    (pugi::parse_default | pugi::parse_doctype) & ~(pugi::parse_wconv_attribute | pugi::parse_eol);

[[noreturn]] void ImportFault(size_t offset, const std::string& detail) {
  throw DocumentFault{offset, kCannotImport, detail};
}

// The checks on the raw bytes: UTF-8, NUL characters and references that a
// parser would pass on unchanged or cut a value short at.
void PrescanImport(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const char* skipUntil = nullptr;  // end of a comment, CDATA section or PI
  auto startsWith = [&](size_t i, std::string_view what) {
    return text.compare(i, what.size(), what) == 0;
  };
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c == 0) ImportFault(i, "a NUL character (a value would be cut short there)");
    if (c >= 0x80) {
      const size_t len = Utf8SequenceLength(s, i, n);
      if (len == 0) ImportFault(i, "bytes that are not UTF-8 (expected a UTF-8 document)");
      i += len;
      continue;
    }
    if (skipUntil != nullptr) {
      if (startsWith(i, skipUntil)) {
        i += std::strlen(skipUntil);
        skipUntil = nullptr;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '<') {
      if (startsWith(i, "<!--"))
        skipUntil = "-->";
      else if (startsWith(i, "<![CDATA["))
        skipUntil = "]]>";
      else if (startsWith(i, "<?"))
        skipUntil = "?>";
    } else if (c == '&') {
      size_t j = i + 1;
      bool known = false;
      for (std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
        if (startsWith(j, name)) known = true;
      }
      if (!known && j < n && text[j] == '#') {
        ++j;
        const bool hex = j < n && text[j] == 'x';
        if (hex) ++j;
        unsigned long value = 0;
        size_t digits = 0;
        for (; j < n && digits <= 8; ++j, ++digits) {
          const char d = text[j];
          int v;
          if (d >= '0' && d <= '9')
            v = d - '0';
          else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
          else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
          else
            break;
          value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        }
        if (digits > 0 && digits <= 8 && j < n && text[j] == ';') {
          if (value == 0)
            ImportFault(i, "a NUL character (&#0;): a value would be cut short there");
          if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            ImportFault(i, "a character reference to no character");
          }
          known = true;
        }
      }
      if (!known) {
        ImportFault(i,
                    "an '&' that starts no known reference (expected &amp; &lt; &gt; &quot; "
                    "&apos; or a character reference)");
      }
    }
    ++i;
  }
}

bool HasLineBreak(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

// Would the value come back unchanged from the system code page?
bool Representable(const char* utf8, bool utf8CodePage) {
  if (utf8CodePage) return true;
  const std::string original(utf8);
  return ToUtf8(FromUtf8(original)) == original;
}

// Everything LoadTree would drop or change without a word is refused here.
void ValidateImport(const pugi::xml_document& doc, const char* base, size_t size) {
  const bool utf8 = SystemCodePageIsUtf8();
  auto at = [&](const char* p) { return OffsetOf(p, base, size); };
  auto elementAt = [&](const pugi::xml_node& e) {
    const size_t o = at(e.name());
    return o > 0 ? o - 1 : 0;
  };
  auto isText = [](const pugi::xml_node& x) {
    return x.type() == pugi::node_pcdata || x.type() == pugi::node_cdata;
  };
  // The attributes of an element: each allowed name once, values in the code page.
  auto checkAttributes = [&](const pugi::xml_node& e, std::initializer_list<const char*> allowed,
                             const char* what, const char* noLineBreaks,
                             const char* lineBreakWhat) {
    std::vector<std::string> seen;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
      bool ok = false;
      for (const char* name : allowed) ok = ok || std::strcmp(a.name(), name) == 0;
      if (!ok) {
        std::string list;
        for (const char* name : allowed) list += (list.empty() ? "" : ", ") + std::string(name);
        ImportFault(at(a.name()), std::string("an unknown attribute on a ") + what + " (expected " +
                                      (list.empty() ? std::string("none") : list) + ")");
      }
      if (std::find(seen.begin(), seen.end(), a.name()) != seen.end()) {
        ImportFault(at(a.name()), std::string("an attribute given twice on a ") + what);
      }
      seen.emplace_back(a.name());
      if (noLineBreaks != nullptr && std::strcmp(a.name(), noLineBreaks) == 0 &&
          HasLineBreak(a.value())) {
        ImportFault(at(a.value()), std::string("a line break in ") + lineBreakWhat);
      }
      if (!Representable(a.value(), utf8)) {
        ImportFault(at(a.value()),
                    "a character that the system code page (" + SystemCodeSet() + ") cannot hold");
      }
    }
  };

  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      ImportFault(at(n.value()),
                  "a document type declaration (<!DOCTYPE>), which is not supported");
    }
    if (isText(n)) ImportFault(at(n.value()), "text outside the root element");
    if (n.type() != pugi::node_element) continue;
    if (root) ImportFault(elementAt(n), "a second root element (expected one Vorq element)");
    root = n;
  }
  if (!root) ImportFault(0, "no root element (expected a Vorq element)");
  if (std::strcmp(root.name(), "Vorq") != 0) {
    ImportFault(elementAt(root), "the root element is not Vorq (expected a vault document)");
  }
  checkAttributes(root, {}, "Vorq", nullptr, nullptr);
  for (pugi::xml_node f = root.first_child(); f; f = f.next_sibling()) {
    if (isText(f))
      ImportFault(at(f.value()), "text between the folders (expected Folder elements)");
    if (f.type() != pugi::node_element) continue;
    if (std::strcmp(f.name(), "Record") == 0) {
      ImportFault(elementAt(f), "a Record outside a Folder (expected Folder elements in Vorq)");
    }
    if (std::strcmp(f.name(), "Folder") != 0) {
      ImportFault(elementAt(f), "an element other than Folder in Vorq");
    }
    checkAttributes(f, {"Name", "Expand"}, "Folder", "Name", "a folder name");
    if (const pugi::xml_attribute expand = f.attribute("Expand")) {
      bool value = false;
      if (!ParseBoolean(expand.value(), value)) {
        ImportFault(at(expand.value()),
                    "the Expand value of a folder is not a Boolean "
                    "(expected True, False or a number)");
      }
    }
    for (pugi::xml_node r = f.first_child(); r; r = r.next_sibling()) {
      if (isText(r)) ImportFault(at(r.value()), "text in a Folder (expected Record elements)");
      if (r.type() != pugi::node_element) continue;
      if (std::strcmp(r.name(), "Record") != 0) {
        ImportFault(elementAt(r), "an element other than Record in a Folder");
      }
      checkAttributes(r, {"Title", "URL", "Name", "Password", "Note"}, "Record", "Title",
                      "a record title");
      for (pugi::xml_node x = r.first_child(); x; x = x.next_sibling()) {
        if (x.type() == pugi::node_element) ImportFault(elementAt(x), "an element inside a Record");
        if (isText(x)) ImportFault(at(x.value()), "text inside a Record");
      }
    }
  }
}

// ---------------------------------------------------------------- reading

// Decrypted and checked before the rest: a whole number of blocks, so the
// chain runs on into the rest unchanged.
constexpr size_t kFirstPart = 8192;

struct ClosingFd {
  int fd;
  ~ClosingFd() { ::close(fd); }
};

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// The stamp of an open file: st from its fstat, the tail read from it.
VaultFileStamp StampOfOpenFile(int fd, const struct stat& st, const std::string& path) {
  VaultFileStamp stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtimeNs = Nanoseconds(st.st_mtim);
  stamp.ctimeNs = Nanoseconds(st.st_ctim);
  const size_t n = std::min<size_t>(static_cast<size_t>(st.st_size), stamp.tail.size());
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, stamp.tail.data() + done, n - done,
                                static_cast<off_t>(static_cast<size_t>(st.st_size) - n + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      throw VaultError("Cannot read \"" + path + "\": " + std::strerror(got < 0 ? errno : EIO));
    done += static_cast<size_t>(got);
  }
  return stamp;
}

// Reads and decrypts the file into plain; false (plain empty) when the
// decrypted text does not begin with "<Vorq>". stamp, when given, receives
// the stamp of the file read.
bool DecryptFile(const std::string& path, std::string_view password, SecretString& plain,
                 const VaultKey& key, VaultFileStamp* stamp = nullptr) {
  plain.Wipe();
  try {
    struct stat st {};
    const ClosingFd file{OpenRegularFile(path, st)};
    const size_t size = static_cast<size_t>(st.st_size);
    CheckLength(size, path);
    if (stamp != nullptr) *stamp = StampOfOpenFile(file.fd, st, path);
    Rijndael cipher;
    InitCipher(cipher, password, key);
    // The whole buffer is made only for a file that passed the test.
    const size_t first = std::min(size, kFirstPart);
    plain.resize(first);
    ReadExactly(file.fd, plain.data(), first, path);
    cipher.Decrypt(plain.data(), plain.data(), static_cast<uint32_t>(first));
    if (first < kRootStartLength || std::memcmp(plain.data(), kRootStart, kRootStartLength) != 0) {
      plain.Wipe();
      return false;
    }
    plain.resize(size);
    ReadExactly(file.fd, plain.data() + first, size - first, path);
    cipher.Decrypt(plain.data() + first, plain.data() + first, static_cast<uint32_t>(size - first));
    return true;
  } catch (const VaultError&) {
    plain.Wipe();
    throw;
  } catch (const std::exception& e) {
    plain.Wipe();
    throw VaultError(e.what());
  }
}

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
    InitCipher(cipher, password, key);
    write(cipher, out);
    out.Commit();
  } catch (const VaultError&) {
    throw;
  } catch (const std::exception& e) {
    throw VaultError(e.what());
  }
}

// The sink of a save: each part of the document is encrypted where it lies
// and written out. The cipher chain runs on from one part to the next (whole
// blocks go out; the rest waits for the next part), and only the last part
// can end in a partial block: the file is the same as encrypting the whole
// document at once.
class EncryptingWriter final : public DocumentSink {
 public:
  static constexpr size_t kBlock = 16;

  EncryptingWriter(Rijndael& cipher, AtomicFileWriter& out, const std::string& path)
      : cipher_(cipher), out_(out), path_(path) {}

  size_t Take(char* text, size_t n, bool last) override {
    if (!last) n = n / kBlock * kBlock;
    written_ += n;
    CheckLength(written_, path_);
    cipher_.Encrypt(text, text, static_cast<uint32_t>(n));
    out_.Write(std::string_view(text, n));
    return n;
  }

 private:
  Rijndael& cipher_;
  AtomicFileWriter& out_;
  const std::string& path_;
  size_t written_ = 0;
};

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
  CheckLength(document.size(), location.Path());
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
  if (!DecryptFile(path, password, plain, key)) return false;
  document = std::move(plain);
  return true;
}

bool FileToXML(const std::string& path, std::string_view password, std::string& document,
               const VaultKey& key) {
  SecretString plain;
  if (!DecryptFile(path, password, plain, key)) return false;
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

namespace {

// The stamp of the vault at where (a path, or a location resolved before);
// none when there is no file.
template <typename Where>
VaultFileStamp StampAt(const Where& where, const std::string& path) {
  int fd = -1;
  struct stat st {};
  try {
    fd = OpenRegularFile(where, st);
  } catch (const FileError& e) {
    if (e.error() == ENOENT) return {};
    throw VaultError(e.what());
  }
  const ClosingFd file{fd};
  return StampOfOpenFile(file.fd, st, path);
}

}  // namespace

VaultFileStamp StampOf(const std::string& path) { return StampAt(path, path); }

VaultFileStamp StampOf(const VaultLocation& location) { return StampAt(location, location.Path()); }

bool OpenVault(const std::string& path, std::string_view password, VaultTree& tree,
               const VaultKey& key) {
  VaultFileStamp ignored;
  return OpenVault(path, password, tree, key, ignored);
}

bool OpenVault(const std::string& path, std::string_view password, VaultTree& tree,
               const VaultKey& key, VaultFileStamp& stamp) {
  SecretString document;
  if (!DecryptFile(path, password, document, key, &stamp)) return false;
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
      if (DecryptFile(path, password, original, key))
        message = FaultMessage(fault, original.view());
    } catch (const VaultError&) {
      // The file went away meanwhile: the message without its place.
    }
    throw VaultError(message);
  }
  return true;
}

}  // namespace murokey
