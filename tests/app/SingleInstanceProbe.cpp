// A minimal copy of the program's start-up check, run as a separate process
// by the single-instance tests: `probe FOLDER KEY [quick-login]`.
//   primary:   prints "primary", then "activated" or "quick-login" for every
//              later start's request
//   otherwise: asks the primary to come to the front
//   quick-login: never becomes the primary, only passes the request on
// A request passed on prints "notified" (exit 0), "unanswered" or "no
// primary" (exit 1).
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "app/SingleInstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "quick-login") == 0)) {
    std::fprintf(stderr, "usage: %s FOLDER KEY [quick-login]\n", argv[0]);
    return 2;
  }
  murokey::SingleInstance instance(QString::fromLocal8Bit(argv[1]),
                                   QString::fromLocal8Bit(argv[2]));
  const bool quickLogin = argc == 4;
  if (!quickLogin && instance.TryBecomePrimary()) {
    QObject::connect(&instance, &murokey::SingleInstance::activateRequested, [] {
      std::printf("activated\n");
      std::fflush(stdout);
    });
    QObject::connect(&instance, &murokey::SingleInstance::quickLoginRequested, [] {
      std::printf("quick-login\n");
      std::fflush(stdout);
    });
    std::printf("primary\n");
    std::fflush(stdout);
    return app.exec();
  }
  const auto request =
      quickLogin ? murokey::InstanceRequest::kQuickLogin : murokey::InstanceRequest::kActivate;
  switch (instance.Send(request)) {
    case murokey::RequestResult::kDone: std::printf("notified\n"); return 0;
    case murokey::RequestResult::kNoPrimary: std::printf("no primary\n"); return 1;
    case murokey::RequestResult::kUnanswered: break;
  }
  std::printf("unanswered\n");
  return 1;
}
