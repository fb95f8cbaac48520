#include "ui/QtText.h"

#include "core/text/CodePage.h"

namespace murokey {

namespace {
// Asked once: the locale does not change while the program runs, and the
// tree's model converts every visible label on each paint.
bool Utf8CodePage() {
  static const bool utf8 = SystemCodePageIsUtf8();
  return utf8;
}
}  // namespace

QString ToQString(std::string_view local) {
  if (Utf8CodePage()) return QString::fromUtf8(local.data(), static_cast<qsizetype>(local.size()));
  // Wiped: the text may be a password.
  std::string copy(local);
  std::string utf8 = ToUtf8(copy);
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  SecureClear(copy);
  SecureClear(utf8);
  return text;
}

std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::string s(utf8.constData(), static_cast<size_t>(utf8.size()));
  if (Utf8CodePage()) return s;
  return FromUtf8(s);
}

SecretString SecretFromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  SecretString secret;
  if (Utf8CodePage()) {
    secret.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
  } else {
    std::string bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
    std::string local = FromUtf8(bytes);
    secret.assign(local);
    SecureClear(bytes);
    SecureClear(local);
  }
  SecureWipe(utf8.data(), static_cast<size_t>(utf8.size()));
  return secret;
}

}  // namespace murokey
