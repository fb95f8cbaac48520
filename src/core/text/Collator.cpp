// ICU collation behind the tree's sort keys.
#include "core/text/Collator.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>
#include <vector>

#include "core/text/CodePage.h"

namespace murokey {

namespace {

// Letters, digits and the space: most titles and folder names are made of
// these alone ("Gmail", "Web Mail Sites").
constexpr char kPlainInOrder[] = " 0123456789abcdefghijklmnopqrstuvwxyz";

constexpr bool IsPlain(unsigned char c) {
  return c == ' ' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Plain text compared by its bytes with letter case set aside: the order of
// the primary collation level where the collator ranks these characters as
// ASCII does (see PlainOrderIsAscii). Nothing when either text holds any
// other character, or when the two differ in letter case alone (a later
// level decides that).
// Each plain character folded to its lower case (the space and the digits
// already are); 0 for every other byte.
constexpr std::array<unsigned char, 256> kPlainFolded = [] {
  std::array<unsigned char, 256> folded{};
  for (int c = 0; c < 256; ++c) {
    if (IsPlain(static_cast<unsigned char>(c)))
      folded[static_cast<size_t>(c)] = static_cast<unsigned char>(c | 0x20);
  }
  return folded;
}();

bool AllPlain(const unsigned char* s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (kPlainFolded[s[i]] == 0) return false;
  return true;
}

std::optional<int> ComparePlain(std::string_view a, std::string_view b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  const size_t common = std::min(a.size(), b.size());
  size_t i = 0;
  // The common beginning, up to the first character that differs other
  // than in case.
  for (; i < common; ++i) {
    const unsigned char fx = kPlainFolded[x[i]];
    const unsigned char fy = kPlainFolded[y[i]];
    if (fx == 0 || fy == 0) return std::nullopt;
    if (fx != fy) {
      if (!AllPlain(x, i + 1, a.size()) || !AllPlain(y, i + 1, b.size())) return std::nullopt;
      return fx < fy ? -1 : 1;
    }
  }
  if (!AllPlain(x, common, a.size()) || !AllPlain(y, common, b.size())) return std::nullopt;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return std::nullopt;
}

// Whether ComparePlain gives this collator's order. It does where the
// collator gives each plain character a primary weight of its own, rising
// in ASCII order (space, digits, letters) with a letter's two cases sharing
// one, and no plain character takes part in a contraction (Danish "aa",
// Czech "ch"), a tailoring or numeric ordering: then the first plain
// character that differs other than in case decides, and a text that is
// the start of another comes first, as byte comparison of the folded texts
// finds. (Contractions that also need another character, such as root's
// "l" with a middle dot, never match plain text.) Asked of the collator
// itself, so any locale whose rules differ falls back to ICU for every
// comparison.
bool PlainOrderIsAscii(const UCollator* collator) {
  UErrorCode status = U_ZERO_ERROR;
  if (ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status))
    return false;
  USet* plain = uset_openEmpty();
  for (const char* c = kPlainInOrder; *c != '\0'; ++c) {
    uset_add(plain, static_cast<UChar32>(*c));
    if (*c >= 'a') uset_add(plain, static_cast<UChar32>(*c - 'a' + 'A'));
  }
  bool ok = true;
  USet* tailored = ucol_getTailoredSet(collator, &status);
  if (U_FAILURE(status) || tailored == nullptr || uset_containsSome(tailored, plain)) ok = false;
  if (tailored != nullptr) uset_close(tailored);
  USet* contractions = uset_openEmpty();
  status = U_ZERO_ERROR;
  ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
  if (U_FAILURE(status)) ok = false;
  for (int32_t i = 0; ok && i < uset_getItemCount(contractions); ++i) {
    UChar32 start = 0, end = 0;
    UChar text[64];
    status = U_ZERO_ERROR;
    const int32_t len = uset_getItem(contractions, i, &start, &end, text, 64, &status);
    if (U_FAILURE(status)) {
      ok = false;
    } else if (len == 0) {
      for (UChar32 c = std::max<UChar32>(start, ' '); c <= std::min<UChar32>(end, 'z'); ++c)
        ok = ok && !IsPlain(static_cast<unsigned char>(c));
    } else {
      // A contraction with any other character never matches in plain text.
      bool allPlain = true;
      for (int32_t k = 0; k < len; ++k)
        allPlain = allPlain && text[k] < 0x80 && IsPlain(static_cast<unsigned char>(text[k]));
      ok = !allPlain;
    }
  }
  uset_close(contractions);
  uset_close(plain);
  if (!ok) return false;

  status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
  UCollator* primary = ucol_clone(collator, &status);
#else
  UCollator* primary = ucol_safeClone(collator, nullptr, nullptr, &status);
#endif
  if (U_FAILURE(status) || primary == nullptr) return false;
  ucol_setStrength(primary, UCOL_PRIMARY);
  auto keyOf = [&](char c) {
    const UChar u = static_cast<unsigned char>(c);
    uint8_t key[64];
    const int32_t n = ucol_getSortKey(primary, &u, 1, key, sizeof key);
    // Without the terminating zero byte; empty for an ignorable character.
    return n > 1 && n <= static_cast<int32_t>(sizeof key)
               ? std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(n - 1))
               : std::string();
  };
  std::vector<std::string> keys;
  for (const char* c = kPlainInOrder; *c != '\0' && ok; ++c) {
    keys.push_back(keyOf(*c));
    if (keys.back().empty()) ok = false;
    if (ok && *c >= 'a' && keyOf(static_cast<char>(*c - 'a' + 'A')) != keys.back()) ok = false;
  }
  for (size_t i = 0; ok && i < keys.size(); ++i) {
    for (size_t j = i + 1; ok && j < keys.size(); ++j) {
      // Rising, and no weight the start of another, so that the weights of
      // longer texts compare as their first differing characters do.
      ok = keys[i] < keys[j] && keys[j].compare(0, keys[i].size(), keys[i]) != 0;
    }
  }
  ucol_close(primary);
  return ok;
}

class IcuCollator final : public Collator {
 public:
  explicit IcuCollator(const std::string& icuLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const char* name = (icuLocale.empty() || icuLocale == "root") ? "" : icuLocale.c_str();
    collator_ = ucol_open(name, &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      collator_ = ucol_open("", &status);
    }
    if (U_FAILURE(status) || collator_ == nullptr) {
      throw std::runtime_error(std::string("cannot open the ICU collator: ") + u_errorName(status));
    }
    plainOrderIsAscii_ = PlainOrderIsAscii(collator_);
  }
  ~IcuCollator() override { ucol_close(collator_); }
  IcuCollator(const IcuCollator&) = delete;
  IcuCollator& operator=(const IcuCollator&) = delete;

  std::string SortKey(const std::string& text) const override {
    // Text that is already valid UTF-8 in a UTF-8 code page needs no copy.
    std::string converted;
    std::string_view utf8 = text;
    if (!SystemCodePageIsUtf8() || !IsValidUtf8(text)) {
      converted = ToUtf8(text);
      utf8 = converted;
    }
    UChar stackText[256];
    std::vector<UChar> heapText;
    UChar* u = stackText;
    int32_t ulen = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Short ASCII text (most titles) widens byte by byte.
    bool ascii = utf8.size() <= 256;
    for (size_t i = 0; ascii && i < utf8.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      if (c >= 0x80) ascii = false;
      stackText[i] = c;
    }
    if (ascii) {
      ulen = static_cast<int32_t>(utf8.size());
    } else {
      u_strFromUTF8WithSub(u, 256, &ulen, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD,
                           nullptr, &status);
    }
    if (status == U_BUFFER_OVERFLOW_ERROR || ulen > 256) {
      heapText.resize(static_cast<size_t>(ulen) + 1);
      u = heapText.data();
      status = U_ZERO_ERROR;
      u_strFromUTF8WithSub(u, ulen + 1, &ulen, utf8.data(), static_cast<int32_t>(utf8.size()),
                           0xFFFD, nullptr, &status);
    }
    if (U_FAILURE(status)) ulen = 0;

    uint8_t stackKey[512];
    int32_t need = ucol_getSortKey(collator_, u, ulen, stackKey, sizeof stackKey);
    // need counts the terminating zero byte, which is left out of the key.
    if (need <= static_cast<int32_t>(sizeof stackKey)) {
      return std::string(reinterpret_cast<const char*>(stackKey),
                         static_cast<size_t>(need > 0 ? need - 1 : 0));
    }
    std::string key(static_cast<size_t>(need), '\0');
    need = ucol_getSortKey(collator_, u, ulen, reinterpret_cast<uint8_t*>(key.data()), need);
    key.resize(static_cast<size_t>(need > 0 ? need - 1 : 0));
    return key;
  }

  int Compare(const std::string& a, const std::string& b) const override {
    // Plain text is ASCII in every code page the program runs under.
    if (plainOrderIsAscii_) {
      if (const std::optional<int> order = ComparePlain(a, b)) return *order;
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r;
    // The same text SortKey collates: valid UTF-8 as it is, else converted.
    if (SystemCodePageIsUtf8() && IsValidUtf8(a) && IsValidUtf8(b)) {
      r = ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                           static_cast<int32_t>(b.size()), &status);
    } else {
      const std::string ua = ToUtf8(a);
      const std::string ub = ToUtf8(b);
      r = ucol_strcollUTF8(collator_, ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                           static_cast<int32_t>(ub.size()), &status);
    }
    if (U_FAILURE(status)) return SortKey(a).compare(SortKey(b));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  }

 private:
  UCollator* collator_ = nullptr;
  bool plainOrderIsAscii_ = false;
};

bool IsPosix(const std::string& name) {
  return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// "zh_CN.GBK@stroke" -> "zh_CN"
std::string IcuName(const std::string& posix) {
  const size_t cut = posix.find_first_of(".@");
  return posix.substr(0, cut);
}

}  // namespace

std::shared_ptr<const Collator> Collator::ForLocale(const std::string& icuLocale) {
  return std::make_shared<IcuCollator>(icuLocale);
}

std::shared_ptr<const Collator> Collator::ForCurrentLocale() {
  std::string name;
  if (const char* current = std::setlocale(LC_COLLATE, nullptr)) name = current;
  if (IsPosix(name)) {
    // The process may still run in the C locale because the user's locale is
    // not installed for the C library; ICU does not need it installed.
    for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"}) {
      const char* value = std::getenv(var);
      if (value != nullptr && *value != '\0') {
        name = value;
        break;
      }
    }
  }
  return ForLocale(IsPosix(name) ? std::string("root") : IcuName(name));
}

}  // namespace murokey
