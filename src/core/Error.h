// The root of every error this program raises on its own: callers that do
// not care which step failed catch murokey::Error; what() is the message.
#pragma once

#include <stdexcept>

namespace murokey {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A digest used while closed (before Init, after Final or Wipe).
class DigestError : public Error {
 public:
  using Error::Error;
};

}  // namespace murokey
