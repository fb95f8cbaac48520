#include "core/vault/RecordRules.h"

namespace murokey {

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string NewRecordUrl(const std::string& folderText) {
  const std::string upper = AsciiUpper(folderText);
  if (upper.find("FTP") != std::string::npos) return "ftp://";
  if (upper == "LOCAL APPLICATIONS") return "n/a";
  return "http://";
}

PasswordCheck CheckNewVaultPassword(const std::string& password, const std::string& confirm) {
  if (password != confirm) return PasswordCheck::Mismatch;
  if (password.size() < kMinPasswordLength) return PasswordCheck::TooShort;
  return PasswordCheck::Ok;
}

PasswordCheck CheckPasswordChange(const std::string& typedOld, const std::string& master,
                                  const std::string& newPassword, const std::string& confirm) {
  if (typedOld != master) return PasswordCheck::WrongOld;
  return CheckNewVaultPassword(newPassword, confirm);
}

}  // namespace murokey
