#include "core/vault/VaultXmlWriter.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/text/CodePage.h"
#include "core/text/Utf8.h"
#include "core/vault/VaultTree.h"
#include "core/vault/XmlText.h"

namespace murokey {

namespace {

// The longest escape of one byte ("&quot;").
constexpr std::size_t kMaxEscape = 6;
// Values longer than this (in output, escaped at worst) are written in
// pieces; shorter ones in one go, so that one found not to be UTF-8 can be
// taken back.
constexpr std::size_t kOneGo = VaultXmlWriter::kBuffer / 2;
// Escaping may store up to this many bytes past the end of what it writes.
constexpr std::size_t kSlack = 16;

// For each byte: kStopSpecial where IsXmlValueSpecial stops at it anyway,
// kStopNonAscii where it stops only when asked to.
constexpr unsigned char kStopSpecial = 1;
constexpr unsigned char kStopNonAscii = 2;
constexpr unsigned char kStopAny = kStopSpecial | kStopNonAscii;
constexpr std::array<unsigned char, 256> kXmlClass = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsXmlValueSpecial(byte, false))
      classes[c] = kStopSpecial;
    else if (IsXmlValueSpecial(byte, true))
      classes[c] = kStopNonAscii;
  }
  return classes;
}();

}  // namespace

VaultXmlWriter::VaultXmlWriter(DocumentSink& sink)
    : sink_(sink), utf8CodePage_(SystemCodePageIsUtf8()) {
  buffer_.resize(kBuffer);
  begin_ = buffer_.data();
  at_ = begin_;
  end_ = begin_ + kBuffer;
}

void VaultXmlWriter::Spill() {
  const std::size_t n = static_cast<std::size_t>(at_ - begin_);
  const std::size_t taken = sink_.Take(begin_, n, false);
  const std::size_t rest = n - taken;
  std::memmove(begin_, begin_ + taken, rest);
  at_ = begin_ + rest;
}

void VaultXmlWriter::PutLong(std::string_view text) {
  while (!text.empty()) {
    Room(std::min(text.size(), kOneGo));
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(end_ - at_));
    std::memcpy(at_, text.data(), n);
    at_ += n;
    text.remove_prefix(n);
  }
}

bool VaultXmlWriter::EscapeInPlace(std::string_view text, bool checkUtf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const char* p = text.data();
  const char* const end = p + text.size();
  char* out = at_;
  const unsigned char stop = checkUtf8 ? kStopAny : kStopSpecial;
  // Where the text has been copied as it is up to p: out[-(p - plain), 0)
  // holds the same bytes as [plain, p).
  const char* plain = p;
  for (;;) {
    // Plain text is copied as it is found: sixteen bytes are stored at a
    // time, whatever follows the plain part of them (kSlack).
#if defined(__SSE2__)
    unsigned mask = 0;
    while (end - p >= 16) {
      __m128i x;
      std::memcpy(&x, p, sizeof x);
      std::memcpy(out, &x, sizeof x);
      mask = XmlValueSpecialMask(x, checkUtf8);
      if (mask != 0) break;
      p += 16;
      out += 16;
    }
    if (mask == 0 && p < end && end - plain >= 16) {
      // The last bytes, as the sixteen that end the text: the ones before p
      // among them are out's last bytes already and are stored again.
      const auto rest = static_cast<unsigned>(end - p);
      __m128i x;
      std::memcpy(&x, end - 16, sizeof x);
      std::memcpy(out - (16 - rest), &x, sizeof x);
      mask = XmlValueSpecialMask(x, checkUtf8) >> (16 - rest);
      if (mask == 0) {
        out += rest;
        p = end;
      }
    }
    if (mask != 0) {
      const int count = __builtin_ctz(mask);
      p += count;
      out += count;
    } else {
      while (p < end && (kXmlClass[static_cast<unsigned char>(*p)] & stop) == 0) *out++ = *p++;
    }
#else
    while (p < end && (kXmlClass[static_cast<unsigned char>(*p)] & stop) == 0) *out++ = *p++;
#endif
    if (p == end) break;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      const std::size_t i = static_cast<std::size_t>(p - text.data());
      const std::size_t len = Utf8SequenceLength(s, i, text.size());
      if (len == 0) return false;
      std::memcpy(out, p, len);
      out += len;
      p += len;
      plain = p;
      continue;
    }
    switch (c) {
      case '&': out = std::copy_n("&amp;", 5, out); break;
      case '<': out = std::copy_n("&lt;", 4, out); break;
      case '"': out = std::copy_n("&quot;", 6, out); break;
      default:
        // A control character, as a character reference: attribute
        // normalisation on reading would turn a line break or tab written
        // as it is into a space.
        *out++ = '&';
        *out++ = '#';
        if (c >= 10) *out++ = static_cast<char>('0' + c / 10);
        *out++ = static_cast<char>('0' + c % 10);
        *out++ = ';';
    }
    ++p;
    plain = p;
  }
  at_ = out;
  return true;
}

void VaultXmlWriter::EscapeLong(std::string_view text) {
  // Pieces may split a UTF-8 sequence: the text is checked, and escaping
  // goes byte by byte.
  constexpr std::size_t kPiece = (kOneGo - kSlack) / kMaxEscape;
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, kPiece);
    Room(piece.size() * kMaxEscape + kSlack);
    EscapeInPlace(piece, false);
    text.remove_prefix(piece.size());
  }
}

void VaultXmlWriter::PutEscaped(std::string_view value) {
  if (utf8CodePage_) {
    if (value.size() <= kOneGo / kMaxEscape) {
      Room(value.size() * kMaxEscape + kSlack);
      if (EscapeInPlace(value, true)) return;
    } else if (IsValidUtf8(value)) {
      EscapeLong(value);
      return;
    }
  }
  // Text of another code page, or bytes that are not UTF-8 in a UTF-8 code
  // page: converted first. The value may be a password: the copy is wiped.
  std::string local(value);
  std::string utf8 = ToUtf8(local);
  SecureClear(local);
  EscapeLong(utf8);
  SecureClear(utf8);
}

void VaultXmlWriter::WriteRecord(const Node* record) {
  static const RecordData kEmpty;
  const RecordData& item = record->Data() != nullptr ? *record->Data() : kEmpty;
  Put("<Record Title=\"");
  PutEscaped(record->Text());
  Put("\" URL=\"");
  PutEscaped(item.URL);
  Put("\" Name=\"");
  PutEscaped(item.Name);
  Put("\" Password=\"");
  PutEscaped(item.Password);
  Put("\" Note=\"");
  PutEscaped(item.Note);
  Put("\"/>");
}

void VaultXmlWriter::WriteFolder(const Node* folder, bool& descend) {
  Put("  <Folder Name=\"");
  PutEscaped(folder->Text());
  Put(folder->Expanded() ? "\" Expand=\"True\"" : "\" Expand=\"False\"");
  bool hasRecords = false;
  descend = false;
  for (int i = 0; i < folder->ChildCount(); ++i) {
    const Node* r = folder->Child(i);
    // A folder below this one is written after it, as its own folder.
    if (r->Kind() == NodeKind::kFolder || r->ChildCount() > 0) descend = true;
    if (r->Kind() != NodeKind::kRecord) continue;
    if (!hasRecords) {
      Put(">");
      hasRecords = true;
    }
    WriteRecord(r);
  }
  Put(hasRecords ? "</Folder>\r\n" : "/>\r\n");
}

void VaultXmlWriter::Write(const VaultTree& tree) {
  Put("<Vorq>");
  bool first = true;
  // Every folder in the tree's absolute order (a node, then its children),
  // each with the records directly in it. Only nodes that hold a folder
  // somewhere below them are walked into, and without recursion.
  auto visit = [&](const Node* n) {
    if (n->Kind() != NodeKind::kFolder) return n->ChildCount() > 0;
    if (first) {
      Put("\r\n");
      first = false;
    }
    bool descend = false;
    WriteFolder(n, descend);
    return descend;
  };
  struct Level {
    const Node* parent;
    int next;
  };
  std::vector<Level> stack;
  for (int i = 0; i < tree.TopLevelCount(); ++i) {
    const Node* top = tree.TopLevel(i);
    if (!visit(top)) continue;
    stack.push_back({top, 0});
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next == level.parent->ChildCount()) {
        stack.pop_back();
        continue;
      }
      const Node* child = level.parent->Child(level.next++);
      if (visit(child)) stack.push_back({child, 0});
    }
  }
  Put("</Vorq>");
  const std::size_t n = static_cast<std::size_t>(at_ - begin_);
  sink_.Take(begin_, n, true);
  at_ = begin_;
}

}  // namespace murokey
