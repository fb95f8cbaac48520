#include "core/text/CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/text/Utf8.h"

namespace murokey {

namespace {

bool IsUtf8Name(const std::string& name) {
  std::string n;
  for (char c : name) {
    if (c != '-' && c != '_') n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return n == "UTF8";
}

// Length of the valid UTF-8 prefix.
size_t ValidUtf8Prefix(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Plain ASCII eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    const size_t len = Utf8SequenceLength(s, i, n);
    if (len == 0) break;
    i += len;
  }
  return i;
}

// Valid UTF-8 passes through; each invalid byte becomes `bad`.
std::string CleanUtf8(const std::string& text, const char* bad) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = ValidUtf8Prefix(text);
  if (i == n) return text;  // the common case: nothing to mend
  std::string out(text, 0, i);
  while (i < n) {
    const size_t len = Utf8SequenceLength(s, i, n);
    if (len == 0) {
      out += bad;
      ++i;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  return out;
}

// One open conversion, reused while the code set stays the same.
class Converter {
 public:
  Converter(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // replacement: what an unconvertible or invalid input character becomes
  // (encoded in the target); skip: the input bytes skipped for an invalid
  // sequence of the source.
  std::string Convert(const std::string& text, const std::string& replacement, size_t invalidSkip) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      cd_ = iconv_open(to_.c_str(), from_.c_str());
      if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("cannot convert text from " + from_ + " to " + to_ + ": " +
                                 std::strerror(errno));
      }
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(text.size() * 2 + 8);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[4096];
    while (inLeft > 0) {
      char* o = buf;
      size_t oLeft = sizeof buf;
      const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
      out.append(buf, static_cast<size_t>(o - buf));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ: no equivalent or invalid; EINVAL: cut short at the end.
      out += replacement;
      const size_t skip =
          (errno == EINVAL) ? inLeft : std::min(inLeft, SkipLength(in, inLeft, invalidSkip));
      in += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd_, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<size_t>(o - buf));
    return out;
  }

  const std::string& from() const { return from_; }
  const std::string& to() const { return to_; }

 private:
  // From UTF-8 a whole character is skipped (an unconvertible one is valid
  // UTF-8); from other code sets one byte.
  size_t SkipLength(const char* in, size_t left, size_t fallback) const {
    if (IsUtf8Name(from_)) {
      const size_t len = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(in), 0, left);
      return len == 0 ? 1 : len;
    }
    return fallback;
  }

  std::string from_;
  std::string to_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

Converter& CachedConverter(std::unique_ptr<Converter>& slot, const std::string& from,
                           const std::string& to) {
  if (!slot || slot->from() != from || slot->to() != to)
    slot = std::make_unique<Converter>(from, to);
  return *slot;
}

}  // namespace

std::string SystemCodeSet() {
  const char* cs = nl_langinfo(CODESET);
  // The C/POSIX locale reports plain ASCII. Reading it as UTF-8 (a superset)
  // keeps non-ASCII text intact instead of turning every such byte into a
  // replacement character.
  if (cs == nullptr || *cs == '\0' || std::strcmp(cs, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(cs, "ASCII") == 0) {
    return "UTF-8";
  }
  return cs;
}

bool SystemCodePageIsUtf8() {
  // Called for every string of a vault: skip building the name when it is plain.
  const char* cs = nl_langinfo(CODESET);
  if (cs != nullptr && std::strcmp(cs, "UTF-8") == 0) return true;
  return IsUtf8Name(SystemCodeSet());
}

bool IsValidUtf8(std::string_view text) { return ValidUtf8Prefix(text) == text.size(); }

std::string ToUtf8(const std::string& local, const std::string& codeSet) {
  if (IsUtf8Name(codeSet)) return CleanUtf8(local, "\xEF\xBF\xBD");
  bool ascii = true;
  for (unsigned char c : local) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return local;
  thread_local std::unique_ptr<Converter> slot;
  return CachedConverter(slot, codeSet, "UTF-8").Convert(local, "\xEF\xBF\xBD", 1);
}

std::string FromUtf8(const std::string& utf8, const std::string& codeSet) {
  if (IsUtf8Name(codeSet)) return CleanUtf8(utf8, "?");
  bool ascii = true;
  for (unsigned char c : utf8) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return utf8;
  thread_local std::unique_ptr<Converter> slot;
  return CachedConverter(slot, "UTF-8", codeSet).Convert(utf8, "?", 1);
}

std::string FileNameCodeSet() {
  const char* named = std::getenv("G_FILENAME_ENCODING");
  if (named != nullptr && *named != '\0') {
    std::string first(named, std::strcspn(named, ","));
    if (first == "@locale") return SystemCodeSet();
    if (!first.empty()) return first;
  }
  if (std::getenv("G_BROKEN_FILENAMES") != nullptr) return SystemCodeSet();
  return "UTF-8";
}

namespace {

bool SameCodeSet(const std::string& a, const std::string& b) {
  return a == b || (IsUtf8Name(a) && IsUtf8Name(b));
}

}  // namespace

std::string ToFileName(const std::string& local) {
  const std::string names = FileNameCodeSet();
  const std::string system = SystemCodeSet();
  if (SameCodeSet(names, system)) return local;
  const std::string utf8 = ToUtf8(local, system);
  return IsUtf8Name(names) ? utf8 : FromUtf8(utf8, names);
}

std::string FromFileName(const std::string& fileName) {
  const std::string names = FileNameCodeSet();
  const std::string system = SystemCodeSet();
  if (SameCodeSet(names, system)) return fileName;
  return FromUtf8(ToUtf8(fileName, names), system);
}

std::string ToUtf8(const std::string& local) { return ToUtf8(local, SystemCodeSet()); }
std::string FromUtf8(const std::string& utf8) { return FromUtf8(utf8, SystemCodeSet()); }

}  // namespace murokey
