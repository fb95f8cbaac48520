// The small object model the cryptographic classes are built on: one base
// exception carrying a message, and a component base whose owner destroys the
// components it owns. Components may also live on the stack or in members with
// no owner (nullptr); only heap-allocated components may be given an owner.
#pragma once

#include <string>
#include <vector>

#include "core/Error.h"

namespace murokey {

// Base of every error this program raises on its own; what() is the message.
class Exception : public Error {
 public:
  explicit Exception(const std::string& message) : Error(message) {}
  std::string Message() const { return what(); }
};

class TComponent {
 public:
  // A non-null owner takes ownership: it deletes this component when it is
  // destroyed itself. The component must then have been created with new.
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

}  // namespace murokey
