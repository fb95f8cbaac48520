// Waiting for what a test needs from the event loop: a window shown and
// active, the keyboard focus, a signal delivered through the queue, a timer's
// work done. The wait is bounded and polls the condition while Qt processes
// events; when the time is up the assertion fails and says what it saw
// instead. Never a fixed sleep: a fast machine goes on at once, a loaded one
// gets the time it needs.
//
//   ASSERT_TRUE(test::Eventually([&] { return !tree->Editing(); },
//                                [&] { return std::string("the editor still open"); }));
//   ASSERT_TRUE(test::BecomesActive(dialog));
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace murokey::test {

// Long enough for a machine busy with builds; a condition that already holds
// costs nothing.
inline constexpr std::chrono::milliseconds kEventTimeout{10000};

// Processes events until condition holds, for at most timeout. On timeout the
// result fails with what seen() describes at that moment.
inline ::testing::AssertionResult Eventually(const std::function<bool()>& condition,
                                             const std::function<std::string()>& seen,
                                             std::chrono::milliseconds timeout = kEventTimeout) {
  if (QTest::qWaitFor(condition, static_cast<int>(timeout.count()))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "still not so after " << timeout.count() << " ms; saw: " << seen();
}

// A widget for a failure message: its class and object name, or "nothing".
inline std::string Describe(const QObject* object) {
  if (object == nullptr) return "nothing";
  return std::string(object->metaObject()->className()) + " \"" +
         object->objectName().toStdString() + "\"";
}

// Where the keyboard is: the active window and the focus widget.
inline std::string KeyboardState() {
  return "active window " + Describe(QApplication::activeWindow()) + ", focus on " +
         Describe(QApplication::focusWidget());
}

// Waits until window is the active window. The platform activates a window
// shown or raised through the event queue, and a window takes its initial
// focus only then.
inline ::testing::AssertionResult BecomesActive(const QWidget& window,
                                                std::chrono::milliseconds timeout = kEventTimeout) {
  return Eventually([&window] { return window.isActiveWindow(); },
                    [&window] { return Describe(&window) + " not active; " + KeyboardState(); },
                    timeout);
}

// Waits until the widget has the keyboard focus.
inline ::testing::AssertionResult GetsFocus(const QWidget& widget,
                                            std::chrono::milliseconds timeout = kEventTimeout) {
  return Eventually([&widget] { return widget.hasFocus(); },
                    [&widget] { return Describe(&widget) + " without focus; " + KeyboardState(); },
                    timeout);
}

}  // namespace murokey::test
