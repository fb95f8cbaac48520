#include "gui/login/RecordActions.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QUrl>

namespace murokey {
namespace {

// The context of this file's texts in the translation.
struct RecordActions {
  Q_DECLARE_TR_FUNCTIONS(murokey::RecordActions)
};

bool Available(int imageIndex) { return imageIndex % 2 == 0; }

// Selects the whole text, copies it and leaves the caret at the start, as the
// field's own copy command would; an empty field leaves the clipboard alone.
void CopyField(QLineEdit& edit) {
  edit.selectAll();
  if (!edit.text().isEmpty())
    QGuiApplication::clipboard()->setText(edit.text(), QClipboard::Clipboard);
  edit.deselect();
  edit.setCursorPosition(0);
}

}  // namespace

QString TitleInfoText() {
  return RecordActions::tr(
      "使用快速登录功能,记录标题必须包含在网页标题或程序标题.Murokey 能在\n"
      "任何程序或浏览器中查找密码.例如,如果你想为 Gmail 帐号制作新记录,我们\n"
      "将会记录任何像\"Gmail\"的记录标题.它将不会区分大小写.例如 Gmail = gMail.\n"
      "\n"
      "更多信息请点击位于工具栏的 \"快速登录\"按钮.");
}

void TitleInfoClick(int imageIndex, const std::function<void(const QString&)>& showInformation) {
  if (!Available(imageIndex)) return;
  showInformation(TitleInfoText());
}

QString VisitTarget(const QString& urlText) {
  return urlText.contains(QLatin1Char(':')) ? urlText : QStringLiteral("http://") + urlText;
}

void VisitURLClick(int imageIndex, const QLineEdit& urlEdit, const UrlOpener& opener) {
  if (!Available(imageIndex)) return;
  const QUrl target(VisitTarget(urlEdit.text()), QUrl::TolerantMode);
  if (opener)
    opener(target);
  else
    QDesktopServices::openUrl(target);
}

void CopyNameClick(int imageIndex, QLineEdit& nameEdit) {
  if (!Available(imageIndex)) return;
  CopyField(nameEdit);
}

void CopyPasswordClick(int imageIndex, QLineEdit& passwordEdit) {
  if (!Available(imageIndex)) return;
  // A masked field refuses to copy; unmask it only for the copy.
  passwordEdit.setEchoMode(QLineEdit::Normal);
  CopyField(passwordEdit);
  passwordEdit.setEchoMode(QLineEdit::Password);
}

void RevealMouseDown(int imageIndex, QLineEdit& passwordEdit) {
  if (!Available(imageIndex)) return;
  passwordEdit.setEchoMode(QLineEdit::Normal);
}

void RevealMouseUp(QLineEdit& passwordEdit) { passwordEdit.setEchoMode(QLineEdit::Password); }

}  // namespace murokey
