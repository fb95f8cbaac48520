// Small rules shared by the window, the command-line tool and the tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace murokey {

// Upper-cases the ASCII letters only; other bytes stay as they are.
std::string AsciiUpper(std::string text);

// The URL a new record starts with, from its folder's text: "ftp://" when the
// upper-cased text contains "FTP", "n/a" when it equals "LOCAL APPLICATIONS",
// else "http://".
std::string NewRecordUrl(const std::string& folderText);

enum class PasswordCheck { Ok, WrongOld, Mismatch, TooShort };

// Minimum length of a master password, in bytes of the system code page.
inline constexpr std::size_t kMinPasswordLength = 4;

// A new vault's password: Mismatch before TooShort.
PasswordCheck CheckNewVaultPassword(const std::string& password, const std::string& confirm);
// A master password change: WrongOld, Mismatch, TooShort, in that order.
PasswordCheck CheckPasswordChange(const std::string& typedOld, const std::string& master,
                                  const std::string& newPassword, const std::string& confirm);

// A note as edited in a text field that separates lines by "\n" alone:
// `edited`, with the line ends `before` had. Lines the edit left alone keep
// their own ends (CR LF, LF or CR), so an edit changes nothing elsewhere in
// the note; new lines get the note's most common end (the first one seen
// on a tie; LF in a note without any).
std::string KeepLineEnds(std::string_view before, std::string_view edited);

}  // namespace murokey
