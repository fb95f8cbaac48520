// Conversion between the system code page and UTF-8.
//
// Every string of the program is 8-bit text in the system code page: the
// character set of the user's locale (nl_langinfo(CODESET) after
// setlocale(LC_ALL, "")), UTF-8 on today's desktops, GBK under a zh_CN.GBK
// locale. The XML files and Qt speak Unicode, so text crosses this boundary
// here and only here.
#pragma once

#include <string>
#include <string_view>

namespace murokey {

// The code set name of the current locale, e.g. "UTF-8", "GBK", "ANSI_X3.4-1968".
std::string SystemCodeSet();
// True when the system code page is UTF-8.
bool SystemCodePageIsUtf8();

// True when text is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Code page -> UTF-8. Bytes that are not valid in the code page become U+FFFD.
std::string ToUtf8(const std::string& local);
// UTF-8 -> code page. Characters the code page cannot hold (and invalid
// UTF-8) become '?'.
std::string FromUtf8(const std::string& utf8);

// File names are bytes, and the desktop's programs (Qt, GLib and with them
// the file managers and file dialogs) take those bytes to be UTF-8 whatever
// the locale, so a folder named in the file manager under a GB18030 locale
// has a UTF-8 name. The code set of file names is therefore UTF-8, unless
// G_FILENAME_ENCODING names another (its first entry; "@locale" is the
// locale's code set) or G_BROKEN_FILENAMES asks for the locale's, as GLib
// reads them.
std::string FileNameCodeSet();
// A path in the code page (as typed, as kept in the settings) -> the bytes of
// that file name. Characters that the file names' code set cannot hold
// become '?'.
std::string ToFileName(const std::string& local);
// File-name bytes -> the code page, to show a path or keep it as text.
std::string FromFileName(const std::string& fileName);

// The same conversions for a named code set (iconv name), for tests and tools.
std::string ToUtf8(const std::string& local, const std::string& codeSet);
std::string FromUtf8(const std::string& utf8, const std::string& codeSet);

}  // namespace murokey
