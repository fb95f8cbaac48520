// The interface's language: the English translation (murokey_en.qm, built
// into the program) or the texts as written. Chosen once at start-up, before
// any window is made, since the windows take their texts as they are built.
//
//   QApplication app(argc, argv);
//   murokey::UseUiLanguage(murokey::SystemUiLanguage());
#pragma once

#include <QStringList>

class QWidget;

#include "core/text/Language.h"

namespace murokey {

// The user's language as Qt reads it (QLocale::system().uiLanguages(), which
// follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG), decided by
// ChooseUiLanguage.
UiLanguage SystemUiLanguage();

// Installs the English translation into the application, or takes it out
// again for the texts as written. Needs the application object. False when
// the translation cannot be loaded (the texts stay as written).
bool UseUiLanguage(UiLanguage language);

// The language in use: English while the translation is installed.
UiLanguage CurrentUiLanguage();

// The windows have fixed layouts, drawn for the texts as written; English
// texts run longer. In English this makes widget as wide as its text needs
// (never narrower), growing to the right, or to the left when keepRight is
// set. With the texts as written it does nothing, so that layout never moves.
void WidenForEnglish(QWidget& widget, bool keepRight = false);

}  // namespace murokey
