// Text crosses into Qt here. The program holds 8-bit text in the system code
// page (CodePage.h); Qt holds Unicode. QString::fromLocal8Bit is not used
// because Qt 6 takes the local 8-bit encoding to be UTF-8 whatever the locale.
#pragma once

#include <QString>
#include <string>

namespace murokey {

// Code page -> QString.
QString ToQString(const std::string& local);
// QString -> code page (characters the code page cannot hold become '?').
std::string FromQString(const QString& text);

}  // namespace murokey

namespace murokey {

// A text of the program, written in UTF-8 in the source, as code-page text
// (new node names and the like that go into the vault).
std::string LocalText(const char* utf8);

}  // namespace murokey
