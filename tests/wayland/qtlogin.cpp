// A login form of two Qt line edits, the kind quick login types into: Tab
// moves from the user name to the password, Return in the password prints
// "LOGIN <user>\t<password>" on one line and empties both, so one window
// serves many logins.
//
//   qtlogin TITLE APP-ID [report-edits]
//
// With report-edits every change of a field prints "EDIT <user>\t<password>".
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

class LoginForm : public QWidget {
 public:
  explicit LoginForm(const QString& title, bool reportEdits) {
    if (reportEdits) {
      for (QLineEdit* field : {&user_, &password_}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
          std::printf("EDIT %s\t%s\n", user_.text().toUtf8().constData(),
                      password_.text().toUtf8().constData());
          std::fflush(stdout);
        });
      }
    }
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&user_);
    layout->addWidget(&password_);
    connect(&password_, &QLineEdit::returnPressed, this, [this] {
      std::printf("LOGIN %s\t%s\n", user_.text().toUtf8().constData(),
                  password_.text().toUtf8().constData());
      std::fflush(stdout);
      user_.clear();
      password_.clear();
      user_.setFocus();
    });
    connect(&user_, &QLineEdit::returnPressed, this, [this] {
      std::printf("RETURN-IN-USER %s\n", user_.text().toUtf8().constData());
      std::fflush(stdout);
    });
  }

 protected:
  void showEvent(QShowEvent*) override {
    user_.setFocus();
    std::printf("READY\n");
    std::fflush(stdout);
  }

 private:
  QLineEdit user_, password_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The Wayland app id, by which tests find the window.
  if (argc > 2) QGuiApplication::setDesktopFileName(QString::fromUtf8(argv[2]));
  LoginForm form(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("qtlogin"),
                 argc > 3 && QString::fromUtf8(argv[3]) == QLatin1String("report-edits"));
  form.resize(400, 100);
  form.show();
  return QApplication::exec();
}
