#include "core/vault/SecureMemory.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string.h>

namespace murokey {

namespace {

// Each allocation is a mapping of its own, so that MADV_DONTDUMP and mlock
// cover exactly the secret and nothing it shares a page with. A small header
// in front of the caller's bytes remembers whether the pages were locked.
struct alignas(16) SecretHeader {
  std::size_t mapped;
  bool locked;
};

std::atomic<std::size_t> lockedBytes{0};

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// Locks the pages when the limit leaves room for them. The kernel counts
// locked pages against RLIMIT_MEMLOCK even for a process allowed to exceed
// it, and a large vault document would use up a small limit at once: past
// the limit the pages simply stay unlocked.
bool TryLock(void* base, std::size_t mapped) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
  std::size_t before = lockedBytes.load();
  do {
    if (limit.rlim_cur != RLIM_INFINITY && before + mapped > limit.rlim_cur) return false;
  } while (!lockedBytes.compare_exchange_weak(before, before + mapped));
  if (::mlock(base, mapped) == 0) return true;
  lockedBytes -= mapped;
  return false;
}

}  // namespace

void SecureWipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n > 0) explicit_bzero(p, n);
}

void SecureClear(std::string& s) noexcept {
  SecureWipe(s.data(), s.capacity());
  s.clear();
  s.shrink_to_fit();
}

void* AllocateSecret(std::size_t n) {
  const std::size_t page = PageSize();
  if (n > SIZE_MAX - sizeof(SecretHeader) - page) throw std::bad_alloc();
  const std::size_t mapped = (n + sizeof(SecretHeader) + page - 1) / page * page;
  void* base =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | (mapped >= (1u << 20) ? MAP_POPULATE : 0), -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  // Best effort both: a kernel without MADV_DONTDUMP still has the process
  // marked not dumpable (ProtectProcessMemory).
  (void)::madvise(base, mapped, MADV_DONTDUMP);
  auto* header = static_cast<SecretHeader*>(base);
  header->mapped = mapped;
  header->locked = TryLock(base, mapped);
  return header + 1;
}

void FreeSecret(void* p, std::size_t n) noexcept {
  if (p == nullptr) return;
  auto* header = static_cast<SecretHeader*>(p) - 1;
  const std::size_t mapped = header->mapped;
  const bool locked = header->locked;
  // Pages never written hold nothing; wiping them would only make the
  // kernel hand them out first (a document buffer reserved generously has
  // megabytes of those). Large mappings are wiped page by page where a page
  // is present.
  const std::size_t page = PageSize();
  const std::size_t pages = mapped / page;
  unsigned char present[256];
  char* const base = reinterpret_cast<char*>(header);
  char* const begin = static_cast<char*>(p);
  char* const end = begin + n;
  if (pages <= 16) {
    SecureWipe(p, n);
  } else {
    for (std::size_t first = 0; first < pages; first += sizeof present) {
      const std::size_t count = std::min(sizeof present, pages - first);
      const bool known = ::mincore(base + first * page, count * page, present) == 0;
      for (std::size_t i = 0; i < count; ++i) {
        if (known && (present[i] & 1) == 0) continue;
        char* from = std::max(base + (first + i) * page, begin);
        char* to = std::min(base + (first + i + 1) * page, end);
        if (from < to) SecureWipe(from, static_cast<std::size_t>(to - from));
      }
    }
  }
  ::munmap(header, mapped);
  if (locked) lockedBytes -= mapped;
}

std::size_t LockedSecretBytes() noexcept { return lockedBytes.load(); }

void SecretString::Wipe() noexcept {
  if (Inline()) SecureWipe(data(), capacity());
  clear();
  shrink_to_fit();
}

bool ProtectProcessMemory() noexcept {
  bool ok = true;
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) ok = false;
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) ok = false;
  return ok;
}

}  // namespace murokey
