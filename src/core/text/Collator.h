// Collation keys that order texts as the user's locale does.
#pragma once

#include <memory>
#include <string>

namespace murokey {

// Builds collation keys: ICU collation for the user's locale, the root
// collation under the C/POSIX locale. Byte comparison of two keys orders
// texts as the locale does.
class Collator {
 public:
  virtual ~Collator() = default;
  // text is in the system code page.
  virtual std::string SortKey(const std::string& text) const = 0;
  // <0, 0, >0 as SortKey(a) compares to SortKey(b); often cheaper than two keys.
  virtual int Compare(const std::string& a, const std::string& b) const {
    return SortKey(a).compare(SortKey(b));
  }

  static std::shared_ptr<const Collator> ForCurrentLocale();
  // A collator for a named ICU locale ("" or "root" for the root collation).
  static std::shared_ptr<const Collator> ForLocale(const std::string& icuLocale);
};

}  // namespace murokey
