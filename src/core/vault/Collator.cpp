// ICU collation behind the tree's sort keys.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <vector>

#include "core/vault/CodePage.h"
#include "core/vault/VaultTree.h"

namespace murokey {

namespace {

// The ICU-backed Collator. The constructor opens the collator and falls back to root when the
// named locale fails. SortKey and Compare both turn code-page text into UTF-8 first, so they
// collate the same text.
class IcuCollator final : public Collator {
 public:
  explicit IcuCollator(const std::string& icuLocale) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU names the root collation with the empty string, so both "" and "root" map to it.
    const char* name = (icuLocale.empty() || icuLocale == "root") ? "" : icuLocale.c_str();
    collator_ = ucol_open(name, &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      collator_ = ucol_open("", &status);
    }
    if (U_FAILURE(status) || collator_ == nullptr) {
      throw std::runtime_error(std::string("cannot open the ICU collator: ") + u_errorName(status));
    }
  }
  ~IcuCollator() override { ucol_close(collator_); }
  IcuCollator(const IcuCollator&) = delete;
  IcuCollator& operator=(const IcuCollator&) = delete;

  std::string SortKey(const std::string& text) const override {
    // Text that is already valid UTF-8 in a UTF-8 code page needs no copy.
    std::string converted;
    std::string_view utf8 = text;
    // Without a UTF-8 code page, or when the text is not valid UTF-8, ToUtf8 converts it and utf8
    // then views the local copy, which lives until the method returns.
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
    // When the text needs more than 256 UTF-16 units, the first conversion reports the full length
    // in ulen. The second conversion then fills a heap buffer of that length plus one.
    if (status == U_BUFFER_OVERFLOW_ERROR || ulen > 256) {
      heapText.resize(static_cast<size_t>(ulen) + 1);
      u = heapText.data();
      status = U_ZERO_ERROR;
      u_strFromUTF8WithSub(u, ulen + 1, &ulen, utf8.data(), static_cast<int32_t>(utf8.size()),
                           0xFFFD, nullptr, &status);
    }
    // A failed conversion collates as empty text.
    if (U_FAILURE(status)) ulen = 0;

    uint8_t stackKey[512];
    int32_t need = ucol_getSortKey(collator_, u, ulen, stackKey, sizeof stackKey);
    // need counts the terminating zero byte, which is left out of the key.
    if (need <= static_cast<int32_t>(sizeof stackKey)) {
      return std::string(reinterpret_cast<const char*>(stackKey),
                         static_cast<size_t>(need > 0 ? need - 1 : 0));
    }
    // The key did not fit on the stack, so it is fetched again into a string of the reported size.
    std::string key(static_cast<size_t>(need), '\0');
    need = ucol_getSortKey(collator_, u, ulen, reinterpret_cast<uint8_t*>(key.data()), need);
    key.resize(static_cast<size_t>(need > 0 ? need - 1 : 0));
    return key;
  }

  int Compare(const std::string& a, const std::string& b) const override {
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
    // If ICU reports an error, the result falls back to comparing the two sort keys, as the base
    // class does.
    if (U_FAILURE(status)) return SortKey(a).compare(SortKey(b));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  }

 private:
  UCollator* collator_ = nullptr;
};

bool IsPosix(const std::string& name) {
  // An empty name counts as POSIX too, since setlocale may return nothing.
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
  // setlocale with nullptr only queries the current setting and does not change it.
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
  // An environment value of "C.UTF-8" still gives root, while "de_DE.UTF-8" becomes "de_DE".
  return ForLocale(IsPosix(name) ? std::string("root") : IcuName(name));
}

}  // namespace murokey
