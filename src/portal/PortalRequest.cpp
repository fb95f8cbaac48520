/*
 * Implements the portal's Request pattern. CallRequest makes a token and subscribes to Response at
 * the path that token predicts. It then makes the method call as a blocking call and runs a local
 * event loop until ResponseReceiver records the answer or the timeout fires. Smaller helpers count
 * tokens, read an interface version through org.freedesktop.DBus.Properties, pull a session handle
 * out of results and close a session.
 */
#include "portal/PortalRequest.h"

#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

namespace murokey::portal {

namespace {

constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

// The path the portal gives a request made with `token`: our unique bus name
// without its ':' and with '_' for '.'.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
  // For base service ":1.42" and token "murokey7" this gives
  // /org/freedesktop/portal/desktop/request/1_42/murokey7.
  QString sender = bus.baseService();
  if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

}  // namespace

// The answer is stored before Arrived is emitted, so the waiting loop reads a complete response
// once it quits.
void ResponseReceiver::OnResponse(uint code, const QVariantMap& results) {
  response.answered = true;
  response.code = code;
  response.results = results;
  emit Arrived();
}

QString NewToken() {
  // The counter is incremented before use, so the first token is "murokey1".
  static std::atomic<unsigned> next{0};
  return QStringLiteral("murokey%1").arg(++next);
}

unsigned InterfaceVersion(const QDBusConnection& bus, const QString& interface) {
  // No bus, no valid reply, or a value that does not convert to unsigned all read as 0, the same
  // as an interface not offered.
  if (!bus.isConnected()) return 0;
  QDBusMessage get = QDBusMessage::createMethodCall(
      QLatin1String(kService), QLatin1String(kPath),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << interface << QStringLiteral("version");
  const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, kAnswerTimeoutMs);
  if (!reply.isValid()) return 0;
  bool ok = false;
  const unsigned version = reply.value().variant().toUInt(&ok);
  return ok ? version : 0;
}

Response CallRequest(const QDBusConnection& bus, const QString& interface, const QString& method,
                     QVariantList arguments, QVariantMap options, int timeoutMs) {
  Response failed;
  if (!bus.isConnected()) {
    failed.error = QStringLiteral("no session bus");
    return failed;
  }
  const QString token = NewToken();
  // options and arguments are copies, so the caller's maps are untouched; the options map becomes
  // the last argument.
  options.insert(QStringLiteral("handle_token"), token);
  arguments.append(options);

  ResponseReceiver receiver;
  // A non-const copy, since connect and disconnect are non-const members of QDBusConnection.
  QDBusConnection connection(bus);
  QString path = RequestPath(bus, token);
  const auto listen = [&](const QString& at) {
    return connection.connect(QLatin1String(kService), at, QLatin1String(kRequestInterface),
                              QStringLiteral("Response"), &receiver,
                              SLOT(OnResponse(uint, QVariantMap)));
  };
  if (!listen(path)) {
    failed.error = QStringLiteral("cannot listen for the portal's answer");
    return failed;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                     interface, method);
  call.setArguments(arguments);
  const QDBusReply<QDBusObjectPath> handle = connection.call(call, QDBus::Block, kAnswerTimeoutMs);
  // On a failed call the subscription is removed and the D-Bus error message is returned, with
  // answered false and code still 2.
  if (!handle.isValid()) {
    connection.disconnect(QLatin1String(kService), path, QLatin1String(kRequestInterface),
                          QStringLiteral("Response"), &receiver,
                          SLOT(OnResponse(uint, QVariantMap)));
    failed.error = handle.error().message();
    return failed;
  }
  // A portal older than the handle_token option names the request itself.
  if (handle.value().path() != path && !receiver.response.answered) {
    connection.disconnect(QLatin1String(kService), path, QLatin1String(kRequestInterface),
                          QStringLiteral("Response"), &receiver,
                          SLOT(OnResponse(uint, QVariantMap)));
    path = handle.value().path();
    listen(path);
  }
  if (!receiver.response.answered) {
    // The loop quits on Arrived or after timeoutMs, whichever comes first.
    QEventLoop loop;
    QObject::connect(&receiver, &ResponseReceiver::Arrived, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // The subscription is removed on every path before receiver, a local, goes out of scope.
  connection.disconnect(QLatin1String(kService), path, QLatin1String(kRequestInterface),
                        QStringLiteral("Response"), &receiver, SLOT(OnResponse(uint, QVariantMap)));
  Response response = receiver.response;
  if (!response.answered) {
    // Nobody answered in time: the request is withdrawn.
    connection.send(QDBusMessage::createMethodCall(
        QLatin1String(kService), path, QLatin1String(kRequestInterface), QStringLiteral("Close")));
    response.error = QStringLiteral("the portal did not answer %1.%2").arg(interface, method);
  }
  return response;
}

QString SessionHandle(const QVariantMap& results) {
  // A value stored as QDBusObjectPath is unwrapped. Anything else goes through toString, and a
  // missing key gives an invalid QVariant and so an empty string.
  const QVariant handle = results.value(QStringLiteral("session_handle"));
  if (handle.canConvert<QDBusObjectPath>() && handle.userType() == qMetaTypeId<QDBusObjectPath>())
    return handle.value<QDBusObjectPath>().path();
  return handle.toString();
}

void CloseSession(const QDBusConnection& bus, const QString& session) {
  if (session.isEmpty() || !bus.isConnected()) return;
  QDBusConnection(bus).send(QDBusMessage::createMethodCall(
      QLatin1String(kService), session, QStringLiteral("org.freedesktop.portal.Session"),
      QStringLiteral("Close")));
}

}  // namespace murokey::portal
