#include "gui/login/RecordActions.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <string>

#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "ui/QtText.h"

namespace murokey {
namespace {

// The context of this file's texts in the translation.
struct RecordActions {
  Q_DECLARE_TR_FUNCTIONS(murokey::RecordActions)
};

bool Available(int imageIndex) { return imageIndex % 2 == 0; }

// Selects the whole text, copies it and leaves the caret at the start, as the
// field's own copy command would; an empty field leaves the clipboard alone.
// A secret goes with the desktop's mark for passwords, which clipboard
// managers (Klipper, CopyQ, GPaste and others) read as "keep this out of the
// history", so the password is not written to their files on disk.
void CopyField(QLineEdit& edit, bool secret, const ClipboardPut& put) {
  edit.selectAll();
  if (!edit.text().isEmpty()) {
    auto* data = new QMimeData;
    data->setText(edit.text());
    if (secret) {
      data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    }
    if (put)
      put(data);
    else
      QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  }
  edit.deselect();
  edit.setCursorPosition(0);
}

}  // namespace

QString TitleHintText() {
  return RecordActions::tr(
      "使用快速登录功能,记录标题必须包含在网页标题或程序标题.Murokey 能在\n"
      "任何程序或浏览器中查找密码.例如,如果你想为 Gmail 帐号制作新记录,我们\n"
      "将会记录任何像\"Gmail\"的记录标题.它将不会区分大小写.例如 Gmail = gMail.\n"
      "\n"
      "更多信息请点击位于工具栏的 \"快速登录\"按钮.");
}

void ShowTitleHint(int imageIndex, const std::function<void(const QString&)>& showInformation) {
  if (!Available(imageIndex)) return;
  showInformation(TitleHintText());
}

QUrl VisitTarget(const QString& urlText) {
  const QString text = urlText.trimmed();
  if (text.startsWith(QLatin1Char('/')) || text == QLatin1String("~") ||
      text.startsWith(QLatin1String("~/"))) {
    // The file's name as the file system holds it, percent-encoded byte for
    // byte, so a name that is not UTF-8 reaches the opener unchanged.
    const std::string fileName = ExpandHome(ToFileName(FromQString(text)));
    const QByteArray bytes(fileName.data(), static_cast<qsizetype>(fileName.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
  }
  // A scheme is a letter followed by letters, digits, '+', '-' or '.', then
  // a colon. A dotted host or localhost before ":<port>" is no scheme.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  static const QRegularExpression hostAndPort(
      QStringLiteral("^(localhost|[^/:]*\\.[^/:]*):[0-9]+([/?#]|$)"),
      QRegularExpression::CaseInsensitiveOption);
  if (scheme.match(text).hasMatch() && !hostAndPort.match(text).hasMatch()) {
    return QUrl(text, QUrl::TolerantMode);
  }
  return QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
}

void VisitAddress(int imageIndex, const QLineEdit& urlEdit, const UrlOpener& opener) {
  if (!Available(imageIndex)) return;
  const QUrl target = VisitTarget(urlEdit.text());
  if (opener)
    opener(target);
  else
    QDesktopServices::openUrl(target);
}

void CopyUserName(int imageIndex, QLineEdit& nameEdit, const ClipboardPut& put) {
  if (!Available(imageIndex)) return;
  CopyField(nameEdit, false, put);
}

void CopyPassword(int imageIndex, QLineEdit& passwordEdit, const ClipboardPut& put) {
  if (!Available(imageIndex)) return;
  // A masked field refuses to copy; unmask it only for the copy.
  passwordEdit.setEchoMode(QLineEdit::Normal);
  CopyField(passwordEdit, true, put);
  passwordEdit.setEchoMode(QLineEdit::Password);
}

void RevealPassword(int imageIndex, QLineEdit& passwordEdit) {
  if (!Available(imageIndex)) return;
  passwordEdit.setEchoMode(QLineEdit::Normal);
}

void HidePassword(QLineEdit& passwordEdit) { passwordEdit.setEchoMode(QLineEdit::Password); }

}  // namespace murokey
