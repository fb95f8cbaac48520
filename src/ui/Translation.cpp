#include "ui/Translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace murokey {

namespace {

// Built into the program with the other resources, so an installed program
// finds it wherever it is installed.
constexpr char kEnglish[] = ":/murokey/i18n/murokey_en.qm";

QTranslator*& Installed() {
  static QTranslator* translator = nullptr;
  return translator;
}

std::vector<std::string> ToStrings(const QStringList& list) {
  std::vector<std::string> result;
  for (const QString& item : list) result.push_back(item.toStdString());
  return result;
}

}  // namespace

UiLanguage SystemUiLanguage() {
  return ChooseUiLanguage(ToStrings(QLocale::system().uiLanguages()), MessagesLocale());
}

bool UseUiLanguage(UiLanguage language) {
  QTranslator*& installed = Installed();
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (language == UiLanguage::Source) return true;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QString::fromLatin1(kEnglish)) ||
      !QCoreApplication::installTranslator(translator.get())) {
    return false;
  }
  installed = translator.release();
  return true;
}

UiLanguage CurrentUiLanguage() { return Installed() ? UiLanguage::English : UiLanguage::Source; }

void WidenForEnglish(QWidget& widget, bool keepRight) {
  if (CurrentUiLanguage() != UiLanguage::English) return;
  const int need = widget.sizeHint().width();
  if (need <= widget.width()) return;
  QRect place = widget.geometry();
  if (keepRight)
    place.setLeft(place.right() + 1 - need);
  else
    place.setWidth(need);
  widget.setGeometry(place);
}

}  // namespace murokey
