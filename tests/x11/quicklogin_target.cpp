// A login form for the quick-login tests: a window with the title given as
// the first argument and two text fields, user name (focused) and password.
// It prints "window <id>" when shown, "ready" once it is the active window with the caret in the
// user name field, and "name=...\npassword=...\n" when Enter is pressed in the password field.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("Login"));
  auto* name = new QLineEdit(&window);
  auto* password = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(name);
  layout->addWidget(password);
  QObject::connect(password, &QLineEdit::returnPressed, [&] {
    std::printf("name=%s\npassword=%s\n", name->text().toUtf8().constData(),
                password->text().toUtf8().constData());
    std::fflush(stdout);
  });
  window.resize(320, 100);
  window.show();
  // The test may need to ask the window manager for us.
  std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
  std::fflush(stdout);
  window.activateWindow();
  name->setFocus();
  QTimer ready;
  QObject::connect(&ready, &QTimer::timeout, [&] {
    if (window.isActiveWindow() && name->hasFocus()) {
      std::printf("ready\n");
      std::fflush(stdout);
      ready.stop();
    } else {
      window.activateWindow();
    }
  });
  ready.start(20);
  return app.exec();
}
