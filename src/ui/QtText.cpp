#include "ui/QtText.h"

#include "core/vault/CodePage.h"

namespace murokey {

namespace {
// Asked once: the locale does not change while the program runs, and the
// tree's model converts every visible label on each paint.
bool Utf8CodePage() {
  static const bool utf8 = SystemCodePageIsUtf8();
  return utf8;
}
}  // namespace

QString ToQString(const std::string& local) {
  if (Utf8CodePage()) return QString::fromUtf8(local.data(), static_cast<qsizetype>(local.size()));
  const std::string utf8 = ToUtf8(local);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::string s(utf8.constData(), static_cast<size_t>(utf8.size()));
  if (Utf8CodePage()) return s;
  return FromUtf8(s);
}

}  // namespace murokey
