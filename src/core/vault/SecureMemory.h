// Clearing secrets before their memory is given back.
#pragma once

#include <cstddef>
#include <string>

namespace murokey {

// Overwrites n bytes with zeros in a way the compiler does not drop.
void SecureWipe(void* p, std::size_t n) noexcept;
// Wipes the string's whole buffer (capacity, not only size) and frees it.
void SecureClear(std::string& s) noexcept;

}  // namespace murokey
