// A stand-in for the portal frontend (org.freedesktop.portal.Desktop) on a
// test's private bus, speaking the documented RemoteDesktop and
// GlobalShortcuts interfaces as far as Murokey uses them, and writing each
// call it gets to standard output, one line each:
//
//   RemoteDesktop.CreateSession
//   RemoteDesktop.SelectDevices types=1 persist_mode=2 restore_token=<token>
//   RemoteDesktop.Start
//   keysym 0x63 down            (NotifyKeyboardKeysym)
//   Session.Close
//   GlobalShortcuts.CreateSession
//   GlobalShortcuts.BindShortcuts quick-login trigger=CTRL+ALT+f
//
// Options: --address=<bus> (required), --remote-desktop=<version> and
// --shortcuts=<version> (0: the interface is not offered; default 2 and 1),
// --refuse-start (the user says no). Start hands out restore tokens
// token-1, token-2, ... (from version 2 on). The test drives the shortcut through the extra
// interface org.murokey.StubPortal: Press(s id) and Release(s id) emit
// Activated and Deactivated for the last shortcut session.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSet>
#include <cstdio>

namespace {

// The single registered path. Because it is registered with SubPath, request and session paths
// below it also reach handleMessage.
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Flushed after each line, so a test reading the pipe sees every call as it happens, not when the
// buffer fills.
void Log(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// Turns the caller's unique name into the path element the portal uses for requests and sessions:
// ":1.42" becomes "1_42".
QString SenderPart(const QDBusMessage& message) {
  QString sender = message.service();
  if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
  return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Receives every message for kPath and the paths below it. handleMessage routes by interface, and
// the fields keep the connection, the started RemoteDesktop sessions, the newest shortcut session
// and a token counter.
class StubPortal : public QDBusVirtualObject {
 public:
  // A version of 0 hides that interface: Properties.Get answers UnknownInterface, and its methods
  // are not handled.
  unsigned remoteDesktopVersion = 2;
  unsigned shortcutsVersion = 1;
  bool refuseStart = false;

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // The object learns its connection only from incoming messages. It is stored so Answer and the
    // Press signals go out on the connection the call came in on.
    bus_ = connection;
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // The arguments are (interface, property). With defaults, Get(GlobalShortcuts, "version")
    // answers 1. With --shortcuts=0 the same call gets UnknownInterface, as does any property name
    // other than "version".
    if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == "Get") {
      const QString of = args.value(0).toString();
      const unsigned version = of == kRemoteDesktop ? remoteDesktopVersion
                               : of == kShortcuts   ? shortcutsVersion
                                                    : 0;
      if (version == 0 || args.value(1).toString() != QLatin1String("version")) {
        bus_.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                     QStringLiteral("no such interface")));
      } else {
        // Wrapped in QDBusVariant so the value goes out as a variant, which is what Properties.Get
        // returns.
        bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(version))));
      }
      return true;
    }
    // Close arrives at the session's own path. Dropping it from started_ makes later keysyms on
    // that session fail with AccessDenied.
    if (interface == QLatin1String("org.freedesktop.portal.Session") && member == "Close") {
      Log(QStringLiteral("Session.Close"));
      started_.remove(message.path());
      bus_.send(message.createReply());
      return true;
    }
    if (interface == kRemoteDesktop && remoteDesktopVersion > 0) return RemoteDesktop(message);
    if (interface == kShortcuts && shortcutsVersion > 0) return Shortcuts(message);
    // Any member other than Press is treated as Release. The signal carries the newest shortcut
    // session, the id from the call, timestamp 0 and empty options.
    if (interface == QLatin1String("org.murokey.StubPortal")) {
      const bool press = member == QLatin1String("Press");
      QDBusMessage signal = QDBusMessage::createSignal(
          kPath, kShortcuts, press ? QStringLiteral("Activated") : QStringLiteral("Deactivated"));
      signal << QVariant::fromValue(QDBusObjectPath(shortcutSession_)) << args.value(0).toString()
             << qulonglong{0} << QVariantMap();
      bus_.send(signal);
      bus_.send(message.createReply());
      return true;
    }
    return false;
  }

 private:
  // Answers a request method: its handle now, its Response right after.
  void Answer(const QDBusMessage& message, const QVariantMap& options, unsigned code,
              const QVariantMap& results) {
    // Sender ":1.7" with handle_token "t3" gives .../request/1_7/t3, a path the client can predict
    // and watch before calling. The handle reply goes out before Response, and code 1 is used for
    // refusals.
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                .arg(SenderPart(message), options.value("handle_token").toString());
    bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    bus_.send(response);
  }

  // Built like request paths, from session_handle_token. The same string is returned as
  // session_handle, keys started_ and is where Close arrives.
  QString NewSession(const QDBusMessage& message, const QVariantMap& options) {
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
        .arg(SenderPart(message), options.value("session_handle_token").toString());
  }

  // The a{sv} argument arrives as a QDBusArgument inside the QVariant; qdbus_cast demarshals it
  // into a map.
  static QVariantMap Options(const QVariant& value) { return qdbus_cast<QVariantMap>(value); }

  bool RemoteDesktop(const QDBusMessage& message) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (member == QLatin1String("CreateSession")) {
      Log(QStringLiteral("RemoteDesktop.CreateSession"));
      const QVariantMap options = Options(args.value(0));
      Answer(message, options, 0,
             {{QStringLiteral("session_handle"), NewSession(message, options)}});
      return true;
    }
    // Options are the second argument, after the session. persist_mode and restore_token are
    // logged only when sent, so a test can tell "absent" from zero or empty.
    if (member == QLatin1String("SelectDevices")) {
      const QVariantMap options = Options(args.value(1));
      QString line = QStringLiteral("RemoteDesktop.SelectDevices types=%1")
                         .arg(options.value("types").toUInt());
      if (options.contains("persist_mode"))
        line += QStringLiteral(" persist_mode=%1").arg(options.value("persist_mode").toUInt());
      if (options.contains("restore_token"))
        line += QStringLiteral(" restore_token=%1").arg(options.value("restore_token").toString());
      Log(line);
      Answer(message, options, 0, {});
      return true;
    }
    // Start takes (session, parent window, options). With refuseStart the response code is 1 and
    // the session stays out of started_, so its keysyms are refused.
    if (member == QLatin1String("Start")) {
      Log(QStringLiteral("RemoteDesktop.Start"));
      const QString session = qdbus_cast<QDBusObjectPath>(args.value(0)).path();
      const QVariantMap options = Options(args.value(2));
      if (refuseStart) {
        Answer(message, options, 1, {});
        return true;
      }
      started_.insert(session);
      QVariantMap results{{QStringLiteral("devices"), QVariant::fromValue(1u)}};
      // Restore tokens came with version 2.
      if (remoteDesktopVersion >= 2)
        results.insert(QStringLiteral("restore_token"), QStringLiteral("token-%1").arg(++tokens_));
      Answer(message, options, 0, results);
      return true;
    }
    // Arguments are (session, options, keysym, state). State 1 logs as down and anything else as
    // up. Keysym 99 with state 1 logs "keysym 0x63 down".
    if (member == QLatin1String("NotifyKeyboardKeysym")) {
      const QString session = qdbus_cast<QDBusObjectPath>(args.value(0)).path();
      // Logged as well as refused, so the test output shows the attempt.
      if (!started_.contains(session)) {
        Log(QStringLiteral("keysym for a session that was not started"));
        bus_.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("session not started")));
        return true;
      }
      Log(QStringLiteral("keysym 0x%1 %2")
              .arg(args.value(2).toInt(), 0, 16)
              .arg(args.value(3).toUInt() == 1 ? QStringLiteral("down") : QStringLiteral("up")));
      bus_.send(message.createReply());
      return true;
    }
    return false;
  }

  bool Shortcuts(const QDBusMessage& message) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // Only the newest shortcut session is kept; Press and Release signal for it.
    if (member == QLatin1String("CreateSession")) {
      Log(QStringLiteral("GlobalShortcuts.CreateSession"));
      const QVariantMap options = Options(args.value(0));
      shortcutSession_ = NewSession(message, options);
      Answer(message, options, 0, {{QStringLiteral("session_handle"), shortcutSession_}});
      return true;
    }
    // The shortcut list a(sa{sv}) arrives as a QDBusArgument and is read structure by structure.
    // Each id and preferred_trigger is logged in order, and the options come fourth, after the
    // parent window.
    if (member == QLatin1String("BindShortcuts")) {
      QString line = QStringLiteral("GlobalShortcuts.BindShortcuts");
      const QDBusArgument list = args.value(1).value<QDBusArgument>();
      list.beginArray();
      while (!list.atEnd()) {
        QString id;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        line += QStringLiteral(" %1 trigger=%2")
                    .arg(id, properties.value("preferred_trigger").toString());
      }
      list.endArray();
      Log(line);
      Answer(message, Options(args.value(3)), 0, {});
      return true;
    }
    return false;
  }

  QDBusConnection bus_{QString()};
  QSet<QString> started_;
  QString shortcutSession_;
  int tokens_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  StubPortal portal;
  QString address;
  // Each option's value starts after its fixed prefix, e.g. mid(10) skips "--address=". A value
  // that is not a number reads as version 0, hiding the interface.
  for (const QString& arg : QCoreApplication::arguments().mid(1)) {
    if (arg.startsWith(QLatin1String("--address="))) {
      address = arg.mid(10);
    } else if (arg.startsWith(QLatin1String("--remote-desktop="))) {
      portal.remoteDesktopVersion = arg.mid(17).toUInt();
    } else if (arg.startsWith(QLatin1String("--shortcuts="))) {
      portal.shortcutsVersion = arg.mid(12).toUInt();
    } else if (arg == QLatin1String("--refuse-start")) {
      portal.refuseStart = true;
    } else {
      std::fprintf(stderr, "stubportal: unknown argument %s\n", arg.toLocal8Bit().constData());
      return 2;
    }
  }
  // A private connection to the test's bus. SubPath lets session and request paths reach the
  // object, and the portal name makes clients addressing the portal reach this process.
  QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("stub"));
  if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "stubportal: cannot serve on %s\n", address.toLocal8Bit().constData());
    return 1;
  }
  // Printed only once serving has begun, so a test can wait for "ready" before starting its
  // client.
  Log(QStringLiteral("ready"));
  return QCoreApplication::exec();
}
