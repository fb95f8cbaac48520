// The shape every portal call shares: a method of
// org.freedesktop.portal.Desktop that answers with a Request object at once
// and with its result later, in the Request's Response signal. The Response
// is heard from before the call is made (the Request's path follows from our
// bus name and a token of ours), so a portal that answers at once is not
// missed; it is waited for, bounded, with the event loop running.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace murokey::portal {

// The portal frontend and its one object.
inline constexpr char kService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPath[] = "/org/freedesktop/portal/desktop";

// How long a request may take: one the portal answers by itself, and one a
// person answers (the permission dialog of a RemoteDesktop session).
inline constexpr int kAnswerTimeoutMs = 10000;
inline constexpr int kPersonTimeoutMs = 120000;

struct Response {
  bool answered = false;  // a Response arrived in time
  unsigned code = 2;      // 0 done, 1 the user refused, 2 anything else
  QVariantMap results;
  QString error;  // why there is no Response, for the user

  bool Done() const { return answered && code == 0; }
};

// A token for a request or a session: unique within this run.
QString NewToken();

// The version of `interface` the portal offers, 0 when it offers none (no
// portal, or no backend of this desktop implements it).
unsigned InterfaceVersion(const QDBusConnection& bus, const QString& interface);

// Calls `method` of `interface` with `arguments` followed by `options`
// (to which a handle_token is added) and waits for its Response.
Response CallRequest(const QDBusConnection& bus, const QString& interface, const QString& method,
                     QVariantList arguments, QVariantMap options, int timeoutMs);

// A session handle from a Response's results ("session_handle", a string or
// an object path), empty when there is none.
QString SessionHandle(const QVariantMap& results);

// Closes a portal session (org.freedesktop.portal.Session.Close), without
// waiting for an answer.
void CloseSession(const QDBusConnection& bus, const QString& session);

// Hears one Request's Response (public for QtDBus's slot lookup only).
class ResponseReceiver : public QObject {
  Q_OBJECT
 public:
  Response response;
 signals:
  void Arrived();
 public slots:
  void OnResponse(uint code, const QVariantMap& results);
};

}  // namespace murokey::portal
