// A full disk, for as long as the object lives: writes past `bytes` in any
// file fail with EFBIG (the file size limit, with SIGXFSZ ignored so the
// process is not killed), which is how a write failing part way looks.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

namespace murokey::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &savedAction_) != 0 ||
        getrlimit(RLIMIT_FSIZE, &savedLimit_) != 0) {
      throw std::runtime_error("cannot set a file size limit");
    }
    rlimit limit = savedLimit_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      throw std::runtime_error("cannot set a file size limit");
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &savedLimit_);
    sigaction(SIGXFSZ, &savedAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct sigaction savedAction_ {};
  rlimit savedLimit_{};
};

}  // namespace murokey::test
