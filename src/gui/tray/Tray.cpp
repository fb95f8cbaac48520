#include "gui/tray/Tray.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "core/login/Autostart.h"
#include "ui/AppIcon.h"
#include "ui/Icons.h"
#include "ui/Messages.h"
#include "ui/QtText.h"

namespace murokey {

namespace {

// Where a menu item keeps its index into the main window's image list.
constexpr const char* kImageIndexProperty = "imageIndex";

}  // namespace

TrayIcon::TrayIcon(QWidget* mainWindow, Hooks hooks, QObject* parent)
    : QObject(parent), main_(mainWindow), hooks_(std::move(hooks)) {
  if (!hooks_.icon) hooks_.icon = &Icon;
  if (!hooks_.showError) {
    hooks_.showError = [this](const QString& text) { Messages::Error(text, main_); };
  }
  trayMenu_ = new QMenu();
  trayMenu_->setObjectName(QStringLiteral("trayMenu"));
  aboutAction_ = AddItem(tr("关于"), 16);
  firstSeparator_ = trayMenu_->addSeparator();
  autorunAction_ = AddItem(tr("随系统启动"), -1);
  autorunAction_->setCheckable(true);
  showHideAction_ = AddItem(tr("显示/隐藏程序"), 70);
  if (hooks_.security) {
    traySecurityAction_ = AddItem(tr("安全设置..."), -1);
    traySecurityAction_->setObjectName(QStringLiteral("traySecurityAction"));
    connect(traySecurityAction_, &QAction::triggered, this, [this] { hooks_.security(); });
  }
  secondSeparator_ = trayMenu_->addSeparator();
  exitAction_ = AddItem(tr("退出"), 32);
  aboutAction_->setObjectName(QStringLiteral("aboutAction"));
  firstSeparator_->setObjectName(QStringLiteral("firstSeparator"));
  autorunAction_->setObjectName(QStringLiteral("autorunAction"));
  showHideAction_->setObjectName(QStringLiteral("showHideAction"));
  secondSeparator_->setObjectName(QStringLiteral("secondSeparator"));
  exitAction_->setObjectName(QStringLiteral("exitAction"));

  connect(aboutAction_, &QAction::triggered, this, [this] {
    if (hooks_.about) hooks_.about();
  });
  // A checkable action has toggled its tick by the time triggered arrives.
  connect(autorunAction_, &QAction::triggered, this, &TrayIcon::ToggleAutorun);
  connect(showHideAction_, &QAction::triggered, this, &TrayIcon::ShowOrHide);
  connect(exitAction_, &QAction::triggered, this, &TrayIcon::Exit);

  trayIcon_ = new QSystemTrayIcon(AppIcon(), this);
  trayIcon_->setObjectName(QStringLiteral("trayIcon"));
  trayIcon_->setToolTip(hooks_.appTitle);
  trayIcon_->setContextMenu(trayMenu_);
  connect(trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) ShowOrHide();
          });
  trayIcon_->show();

  main_->installEventFilter(this);
}

TrayIcon::~TrayIcon() {
  if (main_) main_->removeEventFilter(this);
  // The menu has no parent widget (it pops up on its own), so it is ours.
  trayIcon_->setContextMenu(nullptr);
  delete trayMenu_;
}

QAction* TrayIcon::AddItem(const QString& caption, int imageIndex) {
  QAction* action = trayMenu_->addAction(caption);
  if (imageIndex >= 0) {
    action->setProperty(kImageIndexProperty, imageIndex);
    action->setIcon(hooks_.icon(imageIndex));
  }
  return action;
}

void TrayIcon::InitAutorun(const std::string& settingsFile) {
  std::string error;
  const bool on = InitStartup(FromQString(hooks_.appTitle), settingsFile, &error);
  autorunAction_->setChecked(on);
  if (!error.empty()) hooks_.showError(ToQString(error));
}

void TrayIcon::ShowOrHide() {
  if (!main_) return;
  if (hooks_.vaultDialogVisible && hooks_.vaultDialogVisible()) return;
  // A minimised window is not on the screen, so a click brings it back
  // rather than hiding it further. (The click itself proves there is a tray
  // to come back through.)
  if (main_->isVisible() && !main_->isMinimized()) {
    main_->hide();
  } else {
    BringToFront(main_);
  }
}

void TrayIcon::ToggleAutorun() {
  try {
    murokey::SwitchAutorun(FromQString(hooks_.appTitle), autorunAction_->isChecked());
  } catch (const StartupError& e) {
    // The tick stays as the user set it, even though the entry did not follow.
    hooks_.showError(ToQString(e.what()));
  }
}

void TrayIcon::Exit() {
  if (hooks_.exit) hooks_.exit();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == main_ && event->type() == QEvent::WindowStateChange && main_->isMinimized() &&
      trayIcon_->isVisible() && TrayAvailable()) {
    // Hiding from inside the state change confuses some window managers;
    // do it once the change is through.
    QPointer<QWidget> window = main_;
    QTimer::singleShot(0, this, [window] {
      if (window && window->isMinimized()) window->hide();
    });
  }
  return QObject::eventFilter(watched, event);
}

bool TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void HideToTray(QWidget* mainWindow) {
  if (TrayAvailable()) {
    mainWindow->hide();
  } else {
    mainWindow->showMinimized();
  }
}

void BringToFront(QWidget* mainWindow) {
  mainWindow->setWindowState((mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  mainWindow->show();
  mainWindow->raise();
  mainWindow->activateWindow();
}

}  // namespace murokey
