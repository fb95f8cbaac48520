// A Qt line edit for the typing tests: a window titled by the first
// argument with one QLineEdit. It prints "window <id>" once shown, and for
// every Enter "line <HEX>" (the field's text, UTF-8 in hex), then empties
// the field for the next line.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  QLineEdit line;
  line.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("line target"));
  QObject::connect(&line, &QLineEdit::returnPressed, [&line] {
    std::printf("line %s\n", line.text().toUtf8().toHex().toUpper().constData());
    std::fflush(stdout);
    line.clear();
  });
  line.resize(420, 40);
  line.show();
  std::printf("window %llu\n", static_cast<unsigned long long>(line.winId()));
  std::fflush(stdout);
  return app.exec();
}
