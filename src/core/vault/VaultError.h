// The error of reading and writing vault files.
#pragma once

#include "core/Error.h"

namespace murokey {

// Raised for files that cannot be read or written and for documents that
// cannot be loaded. The message is meant for the user.
class VaultError : public Error {
 public:
  using Error::Error;
};

}  // namespace murokey
