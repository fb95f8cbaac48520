// A program of the test's own in a desktop session: asks the desktop's
// GlobalShortcuts portal for the quick-login shortcut with the trigger
// Ctrl+Alt+K, exactly as Murokey does (PortalHotkeys), and reports on
// standard output, one line each:
//
//   offered 0|1        whether the portal offers GlobalShortcuts
//   bound CTRL+ALT+k   the bind went through (or: bind failed: <why>)
//   pressed / released the desktop reported the shortcut
#include <QCoreApplication>
#include <cstdio>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/Hotkey.h"
#include "portal/PortalHotkeys.h"

namespace {

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool offered = murokey::PortalHotkeys::Offered();
  Say(QStringLiteral("offered %1").arg(offered ? 1 : 0));
  if (!offered) return 2;
  murokey::PortalHotkeys hotkeys;
  QObject::connect(&hotkeys, &murokey::PortalHotkeys::bindDone, [&] {
    Say(hotkeys.Error().empty()
            ? QStringLiteral("bound ") + hotkeys.BoundTrigger()
            : QStringLiteral("bind failed: %1").arg(QString::fromStdString(hotkeys.Error())));
  });
  QObject::connect(&hotkeys, &murokey::PortalHotkeys::heldChanged, [](bool held) {
    Say(held ? QStringLiteral("pressed") : QStringLiteral("released"));
  });
  hotkeys.RegisterHotkey({XKB_KEY_k, murokey::KeyModifiers::kCtrl | murokey::KeyModifiers::kAlt});
  return QCoreApplication::exec();
}
