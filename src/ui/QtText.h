// Text crosses into Qt here. The program holds 8-bit text in the system code
// page (CodePage.h); Qt holds Unicode. QString::fromLocal8Bit is not used
// because Qt 6 takes the local 8-bit encoding to be UTF-8 whatever the locale.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/files/SecureMemory.h"

namespace murokey {

// Code page -> QString.
QString ToQString(std::string_view local);
// QString -> code page (characters the code page cannot hold become '?').
std::string FromQString(const QString& text);
// The same for a secret (a record's password): the result lives in secret
// memory and the conversion's own buffers are wiped. Qt's UTF-16 copy in
// the QString is the caller's to keep short-lived.
SecretString SecretFromQString(const QString& text);

}  // namespace murokey
