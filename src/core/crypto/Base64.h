// Base64 of RFC 4648 (standard alphabet, "=" padding), for the ciphers'
// EncryptToBase64/DecryptFromBase64.
#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

namespace murokey {

class Base64Error : public Error {
 public:
  using Error::Error;
};

std::string Base64Encode(std::string_view data);
// Strict: length a multiple of 4, alphabet characters only, "=" only as the
// last one or two characters. Anything else raises Base64Error
// "Invalid Base64 text".
std::string Base64Decode(std::string_view text);

}  // namespace murokey
