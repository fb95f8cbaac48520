// The D-Bus side of a desktop, as small as a test needs, on the session bus
// of the test: a tray host (org.kde.StatusNotifierWatcher, the name Qt
// looks for before it puts an icon in a StatusNotifierItem tray) and a
// notification service (org.freedesktop.Notifications). What programs ask of
// them is printed, one line each:
//
//   READY                         both names are owned
//   ITEM <service> <sender>       an item registered with the watcher
//   NOTIFY <summary>|<body>       a notification
//
// A click on the icon is the item's Activate, which a test calls itself
// (dbus-send ... org.kde.StatusNotifierItem.Activate int32:0 int32:0).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace {

// These names serve both to claim the bus names in main and to send the watcher's signal.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// stdout is flushed after every line, so a test reading through a pipe sees each line at once
// instead of when a buffer fills.
void Print(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// Serves the path /StatusNotifierWatcher. introspect returns fixed XML, so clients can find its
// methods, properties and signals.
class Watcher : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
        "direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
        "direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
        "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
        "<signal name=\"StatusNotifierHostRegistered\"/>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    if (message.interface() == kProperties) {
      // For Properties.Get the arguments are (interface, property), so index 1 is the name. A
      // missing argument gives an empty name.
      const QString name = message.arguments().value(1).toString();
      // The map is rebuilt on every call, so RegisteredStatusNotifierItems shows items_ as it is
      // now. A host is always reported as registered.
      QVariantMap all{{QStringLiteral("RegisteredStatusNotifierItems"), items_},
                      {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                      {QStringLiteral("ProtocolVersion"), 0}};
      // Get wraps the one value in a D-Bus variant, and an unknown name gives an empty one. Any
      // other Properties member, GetAll among them, is answered with the whole map.
      if (member == QLatin1String("Get")) {
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
      } else {
        connection.send(message.createReply(all));
      }
      return true;
    }
    if (member == QLatin1String("RegisterStatusNotifierItem")) {
      QString service = message.arguments().value(0).toString();
      // An item may name only its path; it then lives at the sender.
      if (service.startsWith(QLatin1Char('/'))) service = message.service();
      // Nothing is removed or deduplicated: each registration appends, and items never leave the
      // list.
      items_ << service;
      Print(QStringLiteral("ITEM %1 %2").arg(service, message.service()));
      // The caller gets its reply before the StatusNotifierItemRegistered signal goes out.
      connection.send(message.createReply());
      QDBusMessage signal =
          QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                     QStringLiteral("StatusNotifierItemRegistered"));
      signal << service;
      connection.send(signal);
      return true;
    }
    if (member == QLatin1String("RegisterStatusNotifierHost")) {
      connection.send(message.createReply());
      return true;
    }
    // Returning false leaves any other member unanswered by this object.
    return false;
  }

 private:
  QStringList items_;
};

// Serves /org/freedesktop/Notifications. Notify replies with an id, and the capabilities and
// server information are fixed.
class Notifications : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" "
        "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" "
        "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"as\" "
        "direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" "
        "direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
        "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/><arg "
        "type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/><arg type=\"s\" "
        "direction=\"out\"/></method>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // In Notify, argument 3 is the summary and argument 4 the body. A call with fewer than five
    // arguments falls through to false.
    if (member == QLatin1String("Notify") && args.size() >= 5) {
      Print(QStringLiteral("NOTIFY %1|%2").arg(args[3].toString(), args[4].toString()));
      // Ids count up from 1 for the life of the process. The replaces-id argument is ignored.
      connection.send(message.createReply(QVariant::fromValue(++last_)));
      return true;
    }
    if (member == QLatin1String("GetCapabilities")) {
      // Only the "body" capability is offered.
      connection.send(message.createReply(QStringList{QStringLiteral("body")}));
      return true;
    }
    if (member == QLatin1String("GetServerInformation")) {
      // The reply is four strings: name, vendor, version and specification version.
      connection.send(
          message.createReply(QVariantList{QStringLiteral("dbusdesk"), QStringLiteral("murokey"),
                                           QStringLiteral("1"), QStringLiteral("1.2")}));
      return true;
    }
    return false;
  }

 private:
  unsigned last_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher;
  Notifications notifications;
  // Both objects are registered on their paths before the names are claimed, so a client that sees
  // a name finds the objects there. The first failure stops the chain.
  if (!bus.isConnected() ||
      !bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher) ||
      !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                 &notifications) ||
      !bus.registerService(kWatcher) || !bus.registerService(kNotifications)) {
    std::fprintf(stderr, "dbusdesk: cannot serve on the session bus: %s\n",
                 bus.lastError().message().toUtf8().constData());
    return 1;
  }
  // READY is printed only once both names are owned, which a test can wait for.
  Print(QStringLiteral("READY"));
  // The event loop dispatches calls to the two objects until the process is stopped.
  return app.exec();
}
