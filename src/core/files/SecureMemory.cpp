#include "core/files/SecureMemory.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string.h>

namespace murokey {

namespace {

// A large allocation is a mapping of its own, so that MADV_DONTDUMP and
// mlock cover exactly the secret and nothing it shares a page with. A small
// header in front of the caller's bytes remembers whether the pages were
// locked.
struct alignas(16) SecretHeader {
  std::size_t mapped;
  bool locked;
};

std::atomic<std::size_t> lockedBytes{0};

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// Large mappings leave this much of the lock limit to the pool, so that a
// vault document locked in RAM never leaves a master password unlocked.
constexpr std::size_t kLargeMapping = 1u << 20;
constexpr std::size_t kPoolReserve = 1u << 20;

// Locks the pages when the limit leaves room for them. The kernel counts
// locked pages against RLIMIT_MEMLOCK even for a process allowed to exceed
// it, and a large vault document would use up a small limit at once: past
// the limit the pages simply stay unlocked.
bool TryLock(void* base, std::size_t mapped, std::size_t reserve) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_MEMLOCK, &limit) != 0) return false;
  if (limit.rlim_cur != RLIM_INFINITY) reserve = std::min<std::size_t>(reserve, limit.rlim_cur / 4);
  std::size_t before = lockedBytes.load();
  do {
    if (limit.rlim_cur != RLIM_INFINITY && before + mapped + reserve > limit.rlim_cur) return false;
  } while (!lockedBytes.compare_exchange_weak(before, before + mapped));
  if (::mlock(base, mapped) == 0) return true;
  lockedBytes -= mapped;
  return false;
}

// Pages of their own for n bytes after the header; the caller's bytes.
void* MapSecret(std::size_t n, std::size_t lockReserve) {
  const std::size_t page = PageSize();
  if (n > SIZE_MAX - sizeof(SecretHeader) - page) throw std::bad_alloc();
  const std::size_t mapped = (n + sizeof(SecretHeader) + page - 1) / page * page;
  void* base =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | (mapped >= kLargeMapping ? MAP_POPULATE : 0), -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  // Best effort both: a kernel without MADV_DONTDUMP still has the process
  // marked not dumpable (ProtectProcessMemory).
  (void)::madvise(base, mapped, MADV_DONTDUMP);
  auto* header = static_cast<SecretHeader*>(base);
  header->mapped = mapped;
  header->locked = TryLock(base, mapped, mapped >= kLargeMapping ? lockReserve : 0);
  return header + 1;
}

void UnmapSecret(void* p, std::size_t n) noexcept {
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

// Small secrets (passwords, record fields) share pages: a mapping each would
// cost a page and a system call per field, and a vault has hundreds of
// thousands of fields. Blocks come in powers of two from 32 to 2048 bytes;
// a freed block is wiped and kept for the next secret of its class. The
// pool's pages stay mapped for the life of the process and hold only
// blocks in use or wiped ones.
class SecretPool {
 public:
  static constexpr std::size_t kSmallest = 32;
  static constexpr std::size_t kLargest = 2048;
  static constexpr std::size_t kChunk = 64 * 1024;

  static SecretPool& Instance() {
    // Never destroyed: secrets of static objects may be freed late.
    static SecretPool* pool = new SecretPool;
    return *pool;
  }

  static std::size_t ClassOf(std::size_t n) {
    std::size_t c = 0;
    for (std::size_t size = kSmallest; size < n; size <<= 1) ++c;
    return c;
  }

  void* Allocate(std::size_t n) {
    const std::size_t c = ClassOf(n);
    const std::size_t size = kSmallest << c;
    std::lock_guard<std::mutex> hold(mutex_);
    if (FreeBlock* block = free_[c]) {
      free_[c] = block->next;
      block->next = nullptr;
      return block;
    }
    if (static_cast<std::size_t>(end_ - next_) < size) {
      // The rest of the chunk goes to the free lists rather than to waste.
      while (static_cast<std::size_t>(end_ - next_) >= kSmallest) {
        std::size_t k = ClassOf(static_cast<std::size_t>(end_ - next_));
        if ((kSmallest << k) > static_cast<std::size_t>(end_ - next_)) --k;
        auto* rest = reinterpret_cast<FreeBlock*>(next_);
        rest->next = free_[k];
        free_[k] = rest;
        next_ += kSmallest << k;
      }
      next_ = static_cast<char*>(MapSecret(kChunk - sizeof(SecretHeader), 0));
      end_ = next_ + (kChunk - sizeof(SecretHeader));
    }
    void* p = next_;
    next_ += size;
    return p;
  }

  void Free(void* p, std::size_t n) noexcept {
    const std::size_t c = ClassOf(n);
    SecureWipe(p, kSmallest << c);
    auto* block = static_cast<FreeBlock*>(p);
    std::lock_guard<std::mutex> hold(mutex_);
    block->next = free_[c];
    free_[c] = block;
  }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  std::mutex mutex_;
  FreeBlock* free_[7] = {};
  char* next_ = nullptr;
  char* end_ = nullptr;
};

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
  if (n <= SecretPool::kLargest) return SecretPool::Instance().Allocate(n == 0 ? 1 : n);
  return MapSecret(n, kPoolReserve);
}

void FreeSecret(void* p, std::size_t n) noexcept {
  if (p == nullptr) return;
  if (n <= SecretPool::kLargest) {
    SecretPool::Instance().Free(p, n == 0 ? 1 : n);
  } else {
    UnmapSecret(p, n);
  }
}

std::size_t LockedSecretBytes() noexcept { return lockedBytes.load(); }

// ---------------------------------------------------------------- SecretString

SecretString::SecretString(SecretString&& other) {  // NOLINT(performance-noexcept-move-constructor)
  if (other.Borrowed()) {
    assign(other.view());
    other.Wipe();
    return;
  }
  data_ = other.data_;
  size_ = other.size_;
  capacity_ = other.capacity_;
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

SecretString& SecretString::operator=(const SecretString& other) {
  if (this != &other) assign(other.view());
  return *this;
}

SecretString& SecretString::operator=(  // NOLINT(performance-noexcept-move-constructor)
    SecretString&& other) {
  if (this == &other) return *this;
  if (other.Borrowed()) {
    assign(other.view());
    other.Wipe();
    return *this;
  }
  Wipe();
  data_ = other.data_;
  size_ = other.size_;
  capacity_ = other.capacity_;
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
  return *this;
}

char* SecretString::data() {
  if (data_ == nullptr) Grow(0);
  return data_;
}

void SecretString::Grow(std::size_t n) {
  if (!Borrowed() && data_ != nullptr && n <= capacity_) return;
  std::size_t capacity = std::max(n, Borrowed() ? size_ : capacity_ + capacity_ / 2);
  capacity = std::max<std::size_t>(capacity, SecretPool::kSmallest - 1);
  if (capacity >= SIZE_MAX - 1) throw std::bad_alloc();
  auto* fresh = static_cast<char*>(AllocateSecret(capacity + 1));
  if (size_ > 0) std::memcpy(fresh, data_, size_);
  fresh[size_] = '\0';
  const std::size_t size = size_;
  Wipe();
  data_ = fresh;
  size_ = size;
  capacity_ = capacity;
}

SecretString& SecretString::assign(std::string_view text) {
  if (text.empty()) {
    clear();
    return *this;
  }
  // The text may lie inside this string's own buffer.
  if (!Borrowed() && data_ != nullptr && text.data() >= data_ && text.data() <= data_ + size_) {
    std::memmove(data_, text.data(), text.size());
    resize(text.size());
    return *this;
  }
  if (Borrowed() || text.size() > capacity_) {
    Wipe();
    Grow(text.size());
  } else {
    SecureWipe(data_, size_);
  }
  std::memcpy(data_, text.data(), text.size());
  size_ = text.size();
  data_[size_] = '\0';
  return *this;
}

SecretString& SecretString::append(std::string_view text) {
  if (text.empty()) return *this;
  if (text.size() > SIZE_MAX - size_ - 1) throw std::bad_alloc();
  if (Borrowed() || size_ + text.size() > capacity_ || data_ == nullptr) {
    // The text may lie inside the buffer about to be let go of.
    const bool inside = data_ != nullptr && text.data() >= data_ && text.data() < data_ + size_;
    const std::size_t offset = inside ? static_cast<std::size_t>(text.data() - data_) : 0;
    std::size_t want = size_ + text.size();
    if (!Borrowed() && data_ != nullptr) want = std::max(want, capacity_ * 2);
    if (inside) {
      SecretString grown;
      grown.reserve(want);
      grown.append(view()).append(std::string_view(grown.data_ + offset, text.size()));
      *this = std::move(grown);
      return *this;
    }
    Grow(want);
  }
  std::memcpy(data_ + size_, text.data(), text.size());
  size_ += text.size();
  data_[size_] = '\0';
  return *this;
}

SecretString& SecretString::append(std::size_t n, char c) {
  if (n == 0) return *this;
  if (n > SIZE_MAX - size_ - 1) throw std::bad_alloc();
  if (Borrowed() || data_ == nullptr || size_ + n > capacity_) {
    std::size_t want = size_ + n;
    if (!Borrowed() && data_ != nullptr) want = std::max(want, capacity_ * 2);
    Grow(want);
  }
  std::memset(data_ + size_, c, n);
  size_ += n;
  data_[size_] = '\0';
  return *this;
}

void SecretString::reserve(std::size_t n) {
  if (Borrowed() || data_ == nullptr || n > capacity_) Grow(n);
}

void SecretString::resize(std::size_t n, char c) {
  if (n > size_) {
    append(n - size_, c);
    return;
  }
  if (n == size_) return;
  if (Borrowed()) Grow(size_);
  SecureWipe(data_ + n, size_ - n);
  size_ = n;
}

void SecretString::clear() noexcept {
  if (Borrowed()) {
    Wipe();
    return;
  }
  SecureWipe(data_, size_);
  size_ = 0;
}

void SecretString::Wipe() noexcept {
  if (data_ != nullptr) {
    if (Borrowed()) {
      SecureWipe(data_, size_);
    } else {
      FreeSecret(data_, capacity_ + 1);
    }
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
}

bool ProtectProcessMemory() noexcept {
  bool ok = true;
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) ok = false;
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) ok = false;
  return ok;
}

}  // namespace murokey
