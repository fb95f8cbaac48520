// Base64 of RFC 4648 (standard alphabet, "=" padding), for the ciphers'
// EncryptToBase64/DecryptFromBase64.
#pragma once

#include <string>
#include <string_view>

#include "core/crypto/Component.h"

namespace murokey {

class EBase64 : public Exception {
 public:
  using Exception::Exception;
};

std::string Base64EncodeStr(std::string_view data);
// Strict: length a multiple of 4, alphabet characters only, "=" only as the
// last one or two characters. Anything else raises EBase64 "Invalid Base64 text".
std::string Base64DecodeStr(std::string_view text);

}  // namespace murokey
