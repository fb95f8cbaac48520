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
