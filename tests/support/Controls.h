// The windows keep their controls private; tests find them as a user does,
// by the name each control carries (its object name is its role's name).
//
//   test::Control<QLineEdit>(Main(), "titleEdit")->setText("Gmail");
#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace murokey::test {

// The window's control of that name and type, at any depth below it.
// Throws (the test fails there) when there is none.
template <class T>
T* Control(const QObject& window, const char* name) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) {
    throw std::runtime_error(std::string("no control \"") + name + "\" of " +
                             window.metaObject()->className());
  }
  return found;
}

}  // namespace murokey::test
