// generate and strength through the built murokey-cli.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

// Passed to posix_spawn so the program inherits the test's environment.
extern char** environ;

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs murokey-cli with the arguments, feeds it the input and collects both
// outputs; no shell between us and the program.
Outcome RunCli(const std::vector<std::string>& args, const std::string& input = "") {
  // in feeds the program's stdin; out and err collect its stdout and stderr.
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // File actions run in the order added, so the dup2s happen first and then every original pipe
  // end is closed in the child; a stray copy of in[1] there would keep its stdin from ever
  // reaching end of file.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<char*> argv{const_cast<char*>(MUROKEY_CLI_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno, which is why spawned is what
  // gets reported.
  const int spawned = posix_spawn(&pid, MUROKEY_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends, so out and err reach end of file once the program exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Outcome result;
  // On a failed spawn the Outcome keeps status -1 and empty outputs.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << MUROKEY_CLI_PATH << ": " << spawned;
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return result;
  }
  // Small inputs: the pipe takes them whole before the program reads.
  std::signal(SIGPIPE, SIG_IGN);
  // The whole input in one write; a short write fails the expectation.
  EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  // Closing the write end gives the program end of input.
  close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Both pipes are drained together until each reaches end of file, so a full stderr pipe cannot
  // block the program while the test waits on stdout; 30 s with no event on either kills it.
  while (open > 0) {
    if (poll(fds, 2, 30000) <= 0) {
      ADD_FAILURE() << "murokey-cli produced nothing for 30 s";
      kill(pid, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts as readable: the read then returns 0 and that stream is closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Only after the timeout path can a descriptor still be open here.
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal, SIGKILL included, reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Splits on '\n' without the newlines; text after the last newline is dropped and fails the
// expectation, e.g. "a\nb" gives {"a"} with start 2 against size 3.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "output does not end with a newline";
  return lines;
}

TEST(CliGenerate, OptionsChooseLengthPoolsAndCase) {
  struct Case {
    std::vector<std::string> args;
    size_t length;
    std::string allowed;
  };
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string digits = "0123456789";
  const std::string signs = "_-=+*/\\?\"@#$%&";
  // Lengths are clamped: 2 becomes 4 and 1000 becomes 64; no --length gives 8, and --no-mixcase
  // leaves only lowercase letters.
  const Case cases[] = {
      {{}, 8, lower + upper + digits},
      {{"--length", "64", "--no-mixcase"}, 64, lower + digits},
      {{"--length", "2"}, 4, lower + upper + digits},
      {{"--length", "1000"}, 64, lower + upper + digits},
      {{"--no-letters", "--signs", "--length", "40"}, 40, digits + signs},
      {{"--no-digits", "--no-mixcase", "--length", "30"}, 30, lower},
  };
  for (const Case& c : cases) {
    const Outcome r = RunCli([&] {
      std::vector<std::string> a{"generate"};
      a.insert(a.end(), c.args.begin(), c.args.end());
      return a;
    }());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].size(), c.length) << lines[0];
    // npos means every character belongs to the allowed pool; whether each pool was drawn from is
    // not checked.
    EXPECT_EQ(lines[0].find_first_not_of(c.allowed), std::string::npos) << lines[0];
  }
}

TEST(CliGenerate, TwoRunsDiffer) {
  const Outcome a = RunCli({"generate", "--length", "64"});
  const Outcome b = RunCli({"generate", "--length", "64"});
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  // Two 64-character outputs match only by chance.
  EXPECT_NE(a.out, b.out);
}

TEST(CliGenerate, RefusesAnEmptyPoolAndBadArguments) {
  // An empty pool, a missing value, a non-number, a number with trailing text, and an unknown
  // option.
  const std::vector<std::string> bad[] = {
      {"generate", "--no-letters", "--no-digits"},
      {"generate", "--length"},
      {"generate", "--length", "ten"},
      {"generate", "--length", "8x"},
      {"generate", "--colour"},
  };
  for (const auto& args : bad) {
    const Outcome r = RunCli(args);
    EXPECT_EQ(r.status, 1) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
    // rfind with position 0 checks that stderr starts with the prefix.
    EXPECT_EQ(r.err.rfind("murokey-cli: ", 0), 0u) << r.err;
  }
}

TEST(CliStrength, ScoreTabCaptionPerLine) {
  // Each input line is scored on its own, the empty one included, and the last line is scored
  // without a trailing newline: eight lines in, eight out.
  const Outcome r = RunCli({"strength"},
                           "\n"
                           "aaaa\n"
                           "abcdefgh\n"
                           "abcde1234\n"
                           "abcDE1234\r\n"
                           "abcDE1234!\n"
                           "\xE5\xAF\x86\xE7\xA0\x81\xE6\xB5\x8B\xE8\xAF\x95\n"
                           "no newline at the end");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {
      "0\tSecurity level: n/a",      "1\tSecurity level: Very Poor",
      "5\tSecurity level: Poor",     "9\tSecurity level: Good",
      "12\tSecurity level: Very Good", "16\tSecurity level: Excellent",
      "8\tSecurity level: Good",     "10\tSecurity level: Good",
  };
  EXPECT_EQ(Lines(r.out), expected);
}

TEST(CliStrength, TakesNoArguments) {
  const Outcome r = RunCli({"strength", "secret"});
  // An extra argument is refused with status 1 and nothing on stdout.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

}  // namespace
