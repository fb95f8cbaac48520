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
  TrayPopup = new QMenu();
  TrayPopup->setObjectName(QStringLiteral("TrayPopup"));
  About1 = AddItem(tr("关于"), 16);
  N1 = TrayPopup->addSeparator();
  Autorun = AddItem(tr("随系统启动"), -1);
  Autorun->setCheckable(true);
  ShowHideApplication1 = AddItem(tr("显示/隐藏程序"), 70);
  if (hooks_.security) {
    Security1 = AddItem(tr("安全设置..."), -1);
    Security1->setObjectName(QStringLiteral("Security1"));
    connect(Security1, &QAction::triggered, this, [this] { hooks_.security(); });
  }
  N2 = TrayPopup->addSeparator();
  Exit1 = AddItem(tr("退出"), 32);
  About1->setObjectName(QStringLiteral("About1"));
  N1->setObjectName(QStringLiteral("N1"));
  Autorun->setObjectName(QStringLiteral("Autorun"));
  ShowHideApplication1->setObjectName(QStringLiteral("ShowHideApplication1"));
  N2->setObjectName(QStringLiteral("N2"));
  Exit1->setObjectName(QStringLiteral("Exit1"));

  connect(About1, &QAction::triggered, this, [this] {
    if (hooks_.about) hooks_.about();
  });
  // A checkable action has toggled its tick by the time triggered arrives.
  connect(Autorun, &QAction::triggered, this, &TrayIcon::AutorunClick);
  connect(ShowHideApplication1, &QAction::triggered, this, &TrayIcon::TrayClick);
  connect(Exit1, &QAction::triggered, this, &TrayIcon::Exit1Click);

  Tray = new QSystemTrayIcon(AppIcon(), this);
  Tray->setObjectName(QStringLiteral("Tray"));
  Tray->setToolTip(hooks_.appTitle);
  Tray->setContextMenu(TrayPopup);
  connect(Tray, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) TrayClick();
          });
  Tray->show();

  main_->installEventFilter(this);
}

TrayIcon::~TrayIcon() {
  if (main_) main_->removeEventFilter(this);
  // The menu has no parent widget (it pops up on its own), so it is ours.
  Tray->setContextMenu(nullptr);
  delete TrayPopup;
}

QAction* TrayIcon::AddItem(const QString& caption, int imageIndex) {
  QAction* action = TrayPopup->addAction(caption);
  if (imageIndex >= 0) {
    action->setProperty(kImageIndexProperty, imageIndex);
    action->setIcon(hooks_.icon(imageIndex));
  }
  return action;
}

void TrayIcon::InitAutorun(const std::string& settingsFile) {
  std::string error;
  const bool on = InitStartup(FromQString(hooks_.appTitle), settingsFile, &error);
  Autorun->setChecked(on);
  if (!error.empty()) hooks_.showError(ToQString(error));
}

void TrayIcon::TrayClick() {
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

void TrayIcon::AutorunClick() {
  try {
    murokey::AutorunClick(FromQString(hooks_.appTitle), Autorun->isChecked());
  } catch (const StartupError& e) {
    // The tick stays as the user set it, even though the entry did not follow.
    hooks_.showError(ToQString(e.what()));
  }
}

void TrayIcon::Exit1Click() {
  if (hooks_.exit) hooks_.exit();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == main_ && event->type() == QEvent::WindowStateChange && main_->isMinimized() &&
      Tray->isVisible() && TrayAvailable()) {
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
