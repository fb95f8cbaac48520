// Small rules shared by the window, the command-line tool and the tests.
#pragma once

#include <cstddef>
#include <string>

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

}  // namespace murokey
