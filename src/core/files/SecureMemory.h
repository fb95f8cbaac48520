// Keeping secrets (master passwords, decrypted vault documents, record
// fields) out of places they could leak to: core files, swap, memory handed
// back unwiped.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace murokey {

// Overwrites n bytes with zeros in a way the compiler does not drop.
void SecureWipe(void* p, std::size_t n) noexcept;
// Wipes the string's whole buffer (capacity, not only size) and frees it.
void SecureClear(std::string& s) noexcept;

// Memory for secrets: pages left out of core dumps (MADV_DONTDUMP), locked
// in RAM (kept out of swap) while the process's RLIMIT_MEMLOCK leaves room,
// and wiped before they are reused or go back to the system. Small blocks
// share pages of a pool kept for secrets alone; large ones are mappings of
// their own. AllocateSecret throws std::bad_alloc; FreeSecret takes the
// size that was asked for.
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

class VaultTree;

// A string for secrets. Unlike std::string it has no buffer inside the
// object: every byte of its text lives in secret memory, however short the
// text, and the buffer is wiped whenever the string lets go of it (growing,
// shrinking, assignment, destruction). The text is always followed by a NUL.
//
// A record field of a loaded vault may instead be a view of the tree's
// loaded text (itself secret memory, kept by the tree): it is wiped where it
// lies when the field goes or changes, and any change first gives it a
// buffer of its own. Only VaultTree makes such views; copying or moving one
// out of the tree gives a string with its own buffer.
class SecretString {
 public:
  SecretString() noexcept = default;
  SecretString(std::string_view text) { assign(text); }
  SecretString(const char* text) : SecretString(std::string_view(text)) {}
  SecretString(const std::string& text) : SecretString(std::string_view(text)) {}
  SecretString(const char* text, std::size_t n) : SecretString(std::string_view(text, n)) {}
  SecretString(const SecretString& other) : SecretString(other.view()) {}
  // Takes the other's buffer; a view is copied instead (and wiped where it
  // lay). That copy takes secret memory and can fail, so a move may throw.
  SecretString(SecretString&& other);  // NOLINT(performance-noexcept-move-constructor)
  ~SecretString() { Wipe(); }

  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other);  // NOLINT(performance-noexcept-move-constructor)
  SecretString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  SecretString& operator=(const char* text) {
    assign(std::string_view(text));
    return *this;
  }
  SecretString& operator=(const std::string& text) {
    assign(std::string_view(text));
    return *this;
  }

  const char* data() const noexcept { return data_ != nullptr ? data_ : kEmpty; }
  char* data();
  const char* c_str() const noexcept { return data(); }
  std::size_t size() const noexcept { return size_; }
  std::size_t length() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::size_t capacity() const noexcept { return capacity_; }
  std::string_view view() const noexcept { return std::string_view(data(), size_); }
  operator std::string_view() const noexcept { return view(); }
  char operator[](std::size_t i) const noexcept { return data()[i]; }

  SecretString& assign(std::string_view text);
  SecretString& assign(const char* text, std::size_t n) {
    return assign(std::string_view(text, n));
  }
  SecretString& append(std::string_view text);
  SecretString& append(const char* text, std::size_t n) {
    return append(std::string_view(text, n));
  }
  SecretString& append(std::size_t n, char c);
  SecretString& operator+=(std::string_view text) { return append(text); }
  SecretString& operator+=(const char* text) { return append(std::string_view(text)); }
  SecretString& operator+=(char c) { return append(1, c); }
  void push_back(char c) { append(1, c); }
  void reserve(std::size_t n);
  void resize(std::size_t n, char c = '\0');
  // Empties the text (wiped); the buffer stays for reuse.
  void clear() noexcept;
  // Wipes and frees the buffer; the string is empty afterwards.
  void Wipe() noexcept;

  friend bool operator==(const SecretString& a, const SecretString& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const SecretString& a, std::string_view b) noexcept {
    return a.view() == b;
  }
  friend bool operator==(const SecretString& a, const char* b) noexcept { return a.view() == b; }
  friend bool operator==(const SecretString& a, const std::string& b) noexcept {
    return a.view() == b;
  }

 private:
  friend class VaultTree;
  // Becomes a view of text that the tree keeps in secret memory (see above).
  void SetView(char* text, std::size_t n) noexcept {
    Wipe();
    data_ = n > 0 ? text : nullptr;
    size_ = n;
  }
  // Lets go of a view without wiping the text it viewed.
  void Unview() noexcept {
    if (Borrowed()) {
      data_ = nullptr;
      size_ = 0;
    }
  }
  bool Borrowed() const noexcept { return data_ != nullptr && capacity_ == 0; }
  // A buffer of its own for at least n bytes (and the NUL), keeping the text.
  void Grow(std::size_t n);

  static constexpr char kEmpty[1] = {'\0'};
  char* data_ = nullptr;  // null: empty, no buffer
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes of text the buffer holds; 0: none or borrowed
};

// Keeps the process's memory to itself: no core file is written
// (RLIMIT_CORE 0) and the process is not dumpable, which also keeps other
// processes of the same user from attaching a debugger or reading its
// memory through /proc. Each program calls it first thing in main().
// Returns false when either could not be set (the program runs on).
bool ProtectProcessMemory() noexcept;

}  // namespace murokey
