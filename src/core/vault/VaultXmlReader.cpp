#include "core/vault/VaultXmlReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/files/SecureMemory.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"
#include "core/vault/XmlText.h"

namespace murokey {

namespace {

// Decoded values are collected in blocks of secret memory of this size.
constexpr std::size_t kArenaBlock = 64 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of the reference at s (s[0] is '&') and the character it
// stands for, or 0 for one this reader leaves to the parser: the five
// named entities and decimal references to ASCII characters other than
// NUL (the writer's escapes of control characters).
std::size_t Reference(const char* s, const char* end, char& c) {
  const auto left = static_cast<std::size_t>(end - s);
  if (left >= 4 && s[3] == ';' && s[2] == 't' && (s[1] == 'l' || s[1] == 'g')) {
    c = s[1] == 'l' ? '<' : '>';
    return 4;
  }
  if (left >= 5 && std::memcmp(s, "&amp;", 5) == 0) {
    c = '&';
    return 5;
  }
  if (left >= 6 && std::memcmp(s, "&quot;", 6) == 0) {
    c = '"';
    return 6;
  }
  if (left >= 6 && std::memcmp(s, "&apos;", 6) == 0) {
    c = '\'';
    return 6;
  }
  if (left < 4 || s[1] != '#') return 0;
  unsigned value = 0;
  std::size_t i = 2;
  for (; i < left && i < 6 && s[i] >= '0' && s[i] <= '9'; ++i)
    value = value * 10 + static_cast<unsigned>(s[i] - '0');
  if (i == 2 || i >= left || s[i] != ';' || value == 0 || value >= 0x80) return 0;
  c = static_cast<char>(value);
  return i + 1;
}

}  // namespace

VaultXmlReader::VaultXmlReader(SecretString& text, VaultTree& fresh)
    : text_(text),
      fresh_(fresh),
      p_(text.data()),
      end_(text.data() + text.size()),
      quotesEnd_(text.data()) {}

bool VaultXmlReader::Read() {
  // Values are taken as they are: they must be text of the code page.
  if (!SystemCodePageIsUtf8() || !IsValidUtf8(text_.view())) return false;
  if (!ReadFolders()) return GiveUp();
  fresh_.KeepText(std::move(text_));
  return true;
}

bool VaultXmlReader::GiveUp() {
  fresh_.AbandonBulk();
  // Every NUL before quotesEnd_ was put there by Value: a NUL of the text
  // itself would have stopped the reader where it stood.
  for (char* q = text_.data(); q < quotesEnd_; ++q) {
    if (*q == '\0') *q = '"';
  }
  return false;
}

template <std::size_t N>
bool VaultXmlReader::Literal(const char (&literal)[N]) {
  constexpr std::size_t n = N - 1;
  if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, literal, n) != 0) return false;
  p_ += n;
  return true;
}

template <std::size_t N>
bool VaultXmlReader::Attribute(const char (&nameIs)[N], std::span<char>& value) {
  if (p_ == end_ || !IsSpace(*p_)) return false;
  SkipSpace();
  return Literal(nameIs) && Value(value);
}

void VaultXmlReader::SkipSpace() {
  while (p_ < end_ && IsSpace(*p_)) ++p_;
}

bool VaultXmlReader::ReadFolders() {
  if (!Literal("<Vorq>")) return false;
  for (;;) {
    SkipSpace();
    if (Literal("</Vorq>")) break;
    if (!Literal("<Folder")) return false;
    std::span<char> folderValues[2];
    if (!Attribute("Name=\"", folderValues[0]) || !Attribute("Expand=\"", folderValues[1])) {
      return false;
    }
    SkipSpace();
    bool expanded = false;
    if (!ParseBoolean(std::string(folderValues[1].data(), folderValues[1].size()), expanded)) {
      return false;
    }
    Node* folder = fresh_.AppendUnsorted(
        nullptr, std::string_view(folderValues[0].data(), folderValues[0].size()),
        NodeKind::kFolder);
    if (expanded) fresh_.SetExpanded(folder, true);
    if (Literal("/>")) continue;
    if (!Literal(">")) return false;
    for (;;) {
      SkipSpace();
      if (Literal("</Folder>")) break;
      if (!Literal("<Record")) return false;
      std::span<char> values[5];
      if (!Attribute("Title=\"", values[0]) || !Attribute("URL=\"", values[1]) ||
          !Attribute("Name=\"", values[2]) || !Attribute("Password=\"", values[3]) ||
          !Attribute("Note=\"", values[4])) {
        return false;
      }
      SkipSpace();
      if (!Literal("/>")) return false;
      const std::span<char> fields[4] = {values[1], values[2], values[3], values[4]};
      fresh_.AppendRecordViewing(folder, std::string_view(values[0].data(), values[0].size()),
                                 fields);
    }
  }
  SkipSpace();
  return p_ == end_;
}

bool VaultXmlReader::Value(std::span<char>& value) {
  char* const stop = SkipPlainXmlText(p_, end_, false);
  if (stop == end_) return false;
  if (*stop != '"') return DecodedValue(stop, value);
  // The NUL after the text, as every SecretString has, where the quote was.
  *stop = '\0';
  value = std::span<char>(p_, stop);
  p_ = stop + 1;
  quotesEnd_ = p_;
  return true;
}

bool VaultXmlReader::DecodedValue(const char* stop, std::span<char>& value) {
  // Decoded at arena_, which moves to a new block (with what is decoded so
  // far) when the value outgrows it.
  std::size_t length = 0;
  const char* s = p_;
  for (;;) {
    const auto plain = static_cast<std::size_t>(stop - s);
    // The plain text, one decoded character and the NUL.
    if (length + plain + 2 > arenaLeft_) NewArenaBlock(length, length + plain + 2);
    std::memcpy(arena_ + length, s, plain);
    length += plain;
    s = stop;
    if (*s == '"') break;
    if (*s != '&') return false;
    const std::size_t n = Reference(s, end_, arena_[length]);
    if (n == 0) return false;
    ++length;
    s += n;
    stop = SkipPlainXmlText(s, end_, false);
    if (stop == end_) return false;
  }
  arena_[length] = '\0';
  value = std::span<char>(arena_, length);
  arena_ += length + 1;
  arenaLeft_ -= length + 1;
  p_ = const_cast<char*>(s) + 1;
  return true;
}

void VaultXmlReader::NewArenaBlock(std::size_t keep, std::size_t need) {
  SecretString block;
  // Twice what is needed: a long value with many references moves a few
  // times, not once for each reference.
  block.resize(std::max(kArenaBlock, 2 * need));
  if (keep > 0) std::memcpy(block.data(), arena_, keep);
  arena_ = block.data();
  arenaLeft_ = block.size();
  // The tree keeps the block; its buffer stays where it is.
  fresh_.KeepText(std::move(block));
}

}  // namespace murokey
