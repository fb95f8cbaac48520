// Secret memory as the kernel sees it: left out of core dumps, locked in
// RAM while the limit allows, and a process that cannot be dumped at all.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/vault/SecureMemory.h"

namespace murokey {
namespace {

// The VmFlags of the mapping that holds p ("rd wr mr mw me dd lo ..."), or
// "" when none does.
std::string FlagsOfMappingAt(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= address && address < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8) + " ";
    }
  }
  return "";
}

// AddressSanitizer turns mlock into a no-op (it maps too much shadow memory
// to lock anything); there the lock is seen in the bookkeeping only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMlockWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMlockWorks = false;
#else
constexpr bool kMlockWorks = true;
#endif
#else
constexpr bool kMlockWorks = true;
#endif

bool HasFlag(const std::string& flags, const std::string& flag) {
  return flags.find(" " + flag + " ") != std::string::npos;
}

TEST(SecureMemory, SecretsAreLeftOutOfDumpsAndLockedWhileTheLimitAllows) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
  ASSERT_GE(limit.rlim_cur, 64u * 1024) << "RLIMIT_MEMLOCK is too small to lock one page";
  const std::size_t before = LockedSecretBytes();
  {
    SecretString password("a master password longer than the short-string buffer");
    const std::string flags = FlagsOfMappingAt(password.data());
    ASSERT_NE(flags, "") << "no mapping holds the password";
    EXPECT_TRUE(HasFlag(flags, "dd")) << flags;  // MADV_DONTDUMP
    if (kMlockWorks) {
      EXPECT_TRUE(HasFlag(flags, "lo")) << flags;  // mlock
    }
    EXPECT_GT(LockedSecretBytes(), before);

    // More than the limit: not locked (the limit is left for small secrets),
    // but still out of dumps.
    SecretString document;
    document.resize(limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : limit.rlim_cur + 4096, 'x');
    const std::string big = FlagsOfMappingAt(document.data());
    EXPECT_TRUE(HasFlag(big, "dd")) << big;
    if (limit.rlim_cur != RLIM_INFINITY) {
      EXPECT_FALSE(HasFlag(big, "lo")) << big;
    }
    document.Wipe();
    EXPECT_TRUE(document.empty());
  }
  EXPECT_EQ(LockedSecretBytes(), before);
}

TEST(SecureMemory, GrowingASecretLeavesNoUnwipedCopyMapped) {
  SecretString s("0123456789abcdef0123456789");
  const void* first = s.data();
  s.append(10000, 'z');  // moves to a larger buffer
  ASSERT_NE(static_cast<const void*>(s.data()), first);
  // The old buffer was a mapping of its own and is gone, not merely freed
  // into a heap where its bytes would stay.
  EXPECT_EQ(FlagsOfMappingAt(first), "");
}

TEST(SecureMemory, AProtectedProcessCannotBeDumped) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = ProtectProcessMemory();
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    _exit(ok && prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace murokey
