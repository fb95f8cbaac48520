// A minimal copy of the program's start-up check, run as a separate process
// by the single-instance tests: `probe FOLDER KEY`.
//   primary:   prints "primary", then "activated" for every later start
//   otherwise: asks the primary to come to the front, prints "notified"
//              (exit 0) or "unanswered" (exit 1)
#include <QCoreApplication>
#include <cstdio>

#include "app/SingleInstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER KEY\n", argv[0]);
    return 2;
  }
  murokey::SingleInstance instance(QString::fromLocal8Bit(argv[1]),
                                   QString::fromLocal8Bit(argv[2]));
  if (instance.TryBecomePrimary()) {
    QObject::connect(&instance, &murokey::SingleInstance::activateRequested, [] {
      std::printf("activated\n");
      std::fflush(stdout);
    });
    std::printf("primary\n");
    std::fflush(stdout);
    return app.exec();
  }
  const bool answered = instance.NotifyPrimary();
  std::printf(answered ? "notified\n" : "unanswered\n");
  return answered ? 0 : 1;
}
