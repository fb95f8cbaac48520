#include "core/vault/SecureMemory.h"

#include <string.h>

namespace murokey {

void SecureWipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n > 0) explicit_bzero(p, n);
}

void SecureClear(std::string& s) noexcept {
  SecureWipe(s.data(), s.capacity());
  s.clear();
  s.shrink_to_fit();
}

}  // namespace murokey
