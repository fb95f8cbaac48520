// Keeping secrets (master passwords, decrypted vault documents) out of places
// they could leak to: core files, swap, memory handed back unwiped.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace murokey {

// Overwrites n bytes with zeros in a way the compiler does not drop.
void SecureWipe(void* p, std::size_t n) noexcept;
// Wipes the string's whole buffer (capacity, not only size) and frees it.
void SecureClear(std::string& s) noexcept;

// Memory for secrets: pages of its own, left out of core dumps
// (MADV_DONTDUMP), locked in RAM (kept out of swap) while the process's
// RLIMIT_MEMLOCK leaves room, and wiped before it goes back to the system.
// AllocateSecret throws std::bad_alloc.
void* AllocateSecret(std::size_t n);
void FreeSecret(void* p, std::size_t n) noexcept;
// Bytes of secret memory locked in RAM at the moment (for tests).
std::size_t LockedSecretBytes() noexcept;

template <typename T>
struct SecretAllocator {
  using value_type = T;
  SecretAllocator() noexcept = default;
  template <typename U>
  SecretAllocator(const SecretAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateSecret(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeSecret(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const SecretAllocator<U>&) const noexcept {
    return true;
  }
};

using SecretBytes = std::basic_string<char, std::char_traits<char>, SecretAllocator<char>>;

// A string for secrets. Its heap buffers come from AllocateSecret and are
// wiped whenever it lets go of one (growing, shrinking, destruction); the
// short-string buffer inside the object itself is wiped on destruction.
class SecretString : public SecretBytes {
 public:
  using SecretBytes::SecretBytes;
  SecretString() = default;
  SecretString(const SecretString&) = default;
  SecretString(SecretString&&) noexcept = default;
  SecretString& operator=(const SecretString&) = default;
  SecretString& operator=(SecretString&&) noexcept = default;
  explicit SecretString(std::string_view text) : SecretBytes(text.data(), text.size()) {}
  ~SecretString() {
    if (Inline()) SecureWipe(data(), capacity());
  }

  std::string_view view() const { return std::string_view(data(), size()); }
  // Wipes and frees the buffer; the string is empty afterwards.
  void Wipe() noexcept;

 private:
  // Short strings live inside the object; heap buffers are wiped by the
  // allocator when they are freed.
  bool Inline() const noexcept {
    const char* self = reinterpret_cast<const char*>(this);
    return data() >= self && data() < self + sizeof(*this);
  }
};

// Keeps the process's memory to itself: no core file is written
// (RLIMIT_CORE 0) and the process is not dumpable, which also keeps other
// processes of the same user from attaching a debugger or reading its
// memory through /proc. Each program calls it first thing in main().
// Returns false when either could not be set (the program runs on).
bool ProtectProcessMemory() noexcept;

}  // namespace murokey
