// The tray icon with its menu: the way back to a hidden
// main window, the switch for starting with the desktop session, and exit.
//
// The main window is handed in as a plain QWidget and everything else it
// owns (about box, exit, the vault dialog, the image list, the message
// boxes) as hooks, so the tray knows nothing of the window's class.
//
//   murokey::TrayIcon::Hooks hooks;
//   hooks.about = [this] { ShowAbout(); };
//   hooks.exit = [this] { Exit(); };     // exit flag + close
//   hooks.vaultDialogVisible = [] { return openVaultDialog->isVisible(); };
//   tray_ = new murokey::TrayIcon(this, std::move(hooks), this);
//   tray_->InitAutorun(folders.SettingsPath());   // in MainWindow::SetUp
//
// The menu's pictures come from the main window's image list (Icon) and
// errors go to an error message box (Messages::Error) unless the hooks say
// otherwise.
//
// Without a tray host (no system tray on the desktop) the icon cannot be
// seen, so the main window must never be hidden: HideToTray minimises it
// instead. Once a tray host appears the icon docks by itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace murokey {

inline constexpr const char* kApplicationTitle = "Murokey 3";

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void()> about;                    // the about box
    std::function<void()> exit;                     // set the exit flag, close the main window
    std::function<bool()> vaultDialogVisible;       // the vault selection dialog is up
    std::function<void()> security;                 // the security options; none: no item
    std::function<QIcon(int)> icon;                 // default: murokey::Icon
    std::function<void(const QString&)> showError;  // default: Messages::Error
    QString appTitle = QString::fromLatin1(kApplicationTitle);  // names the autostart entry
  };

  // Shows the icon at once; it stays for the whole run. mainWindow must
  // outlive this object (make it the parent).
  TrayIcon(QWidget* mainWindow, Hooks hooks, QObject* parent = nullptr);
  ~TrayIcon() override;

  // At the main window's creation: on a first start (no settings file at
  // settingsFile, the path of "settings.xml" in the settings folder) switch
  // starting with the session on, then tick Autorun from what is really
  // there. A failure to write goes to showError.
  void InitAutorun(const std::string& settingsFile);

  // A left click on the icon, and the menu's show/hide item.
  void ShowOrHide();
  // Autorun: after its own toggle, writes or removes the autostart entry.
  void ToggleAutorun();
  void Exit();

  // The menu the icon pops up (about, start with the session, show/hide,
  // security options when there is a security hook, exit).
  QMenu* Menu() const { return trayMenu_; }

 protected:
  // Minimise to tray: a minimised main window is hidden while the icon can
  // bring it back.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* AddItem(const QString& caption, int imageIndex);

  QPointer<QWidget> main_;
  Hooks hooks_;

  // Controls, named by role; their object names are these without the "_".
  QSystemTrayIcon* trayIcon_;
  QMenu* trayMenu_;
  QAction* aboutAction_;
  QAction* firstSeparator_;
  QAction* autorunAction_;
  QAction* showHideAction_;
  QAction* traySecurityAction_ = nullptr;
  QAction* secondSeparator_;
  QAction* exitAction_;
};

// Whether a tray host runs, so that the icon is there to bring a hidden
// window back.
bool TrayAvailable();

// Closing the main window: hide it to the tray when there is one, minimise
// it otherwise so the user is never locked out.
void HideToTray(QWidget* mainWindow);

// Shows the main window in front: out of the minimised state, visible,
// raised and active.
void BringToFront(QWidget* mainWindow);

}  // namespace murokey
