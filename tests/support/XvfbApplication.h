// A private X server and one QApplication on it for a whole test program: Qt
// cannot move to another display once started, and the server must outlive
// the application object. Register it from main():
//
//   if (!::testing::GTEST_FLAG(list_tests))
//     ::testing::AddGlobalTestEnvironment(new murokey::test::XvfbApplication("x11_foo_test"));
#pragma once

#include <QApplication>
#include <QByteArray>
#include <gtest/gtest.h>
#include <memory>

#include "support/Xvfb.h"

namespace murokey::test {

class XvfbApplication : public ::testing::Environment {
 public:
  explicit XvfbApplication(const char* programName) : name_(programName) {}

  void SetUp() override {
    xvfb_ = std::make_unique<XvfbServer>();
    qputenv("QT_QPA_PLATFORM", "xcb");
    argv_[0] = name_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    xvfb_.reset();
  }

 private:
  QByteArray name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace murokey::test
