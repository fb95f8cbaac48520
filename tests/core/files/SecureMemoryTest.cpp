// Secret memory as the kernel sees it: left out of core dumps, locked in
// RAM while the limit allows, and a process that cannot be dumped at all.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <gtest/gtest.h>

#include "core/files/SecureMemory.h"
#include "support/Mappings.h"

namespace murokey {
namespace {

using test::FlagsOfMappingAt;
using test::HasFlag;

// AddressSanitizer turns mlock into a no-op (it maps too much shadow memory
// to lock anything); there the lock is seen in the bookkeeping only.
constexpr bool kMlockWorks = !test::kAddressSanitizer;

TEST(SecureMemory, SecretsAreLeftOutOfDumpsAndLockedWhileTheLimitAllows) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
  ASSERT_GE(limit.rlim_cur, 256u * 1024) << "RLIMIT_MEMLOCK is too small to lock the secret pool";
  // However short: no text inside the object itself.
  for (const char* text : {"", "1", "fifteen chars!!", "sixteen chars!!!",
                           "a master password of sixty-four bytes, longer than most typed.."}) {
    SCOPED_TRACE(text);
    SecretString password(text);
    password.push_back('x');
    const auto* object = reinterpret_cast<const char*>(&password);
    EXPECT_FALSE(password.data() >= object && password.data() < object + sizeof password);
    const std::string flags = FlagsOfMappingAt(password.data());
    ASSERT_NE(flags, "") << "no mapping holds the password";
    EXPECT_TRUE(HasFlag(flags, "dd")) << flags;  // MADV_DONTDUMP
    if (kMlockWorks) {
      EXPECT_TRUE(HasFlag(flags, "lo")) << flags;  // mlock
    }
    EXPECT_GT(LockedSecretBytes(), 0u);
  }
  const std::size_t before = LockedSecretBytes();
  {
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

TEST(SecureMemory, BuffersASecretLetsGoOfAreWiped) {
  // A short buffer goes back to the secret pool (still mapped), a long one
  // is unmapped: either way nothing of the text stays readable.
  const std::string text = "0123456789abcdef0123456789";
  SecretString s(text);
  const char* first = s.data();
  s.append(10000, 'z');  // moves to a larger buffer
  ASSERT_NE(static_cast<const void*>(s.data()), first);
  ASSERT_NE(FlagsOfMappingAt(first), "");
  // The pool keeps its free list in the first bytes of a free block.
  for (std::size_t i = sizeof(void*); i < text.size(); ++i) EXPECT_EQ(first[i], '\0') << i;
  const char* large = s.data();
  s.Wipe();
  EXPECT_EQ(FlagsOfMappingAt(large), "");
}

TEST(SecureMemory, SecretStringEditsLikeAString) {
  SecretString s;
  EXPECT_TRUE(s.empty());
  EXPECT_STREQ(s.c_str(), "");
  s = "abc";
  s += 'd';
  s.append("ef").append(2, 'g');
  EXPECT_EQ(s, "abcdefgg");
  s.append(s.view().substr(1, 3));  // its own text
  EXPECT_EQ(s, "abcdefggbcd");
  s.resize(3);
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(s.c_str()[3], '\0');
  SecretString copy = s;
  SecretString moved = std::move(s);
  EXPECT_EQ(copy, moved);
  EXPECT_TRUE(s.empty());
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(copy.size(), 3u);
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
