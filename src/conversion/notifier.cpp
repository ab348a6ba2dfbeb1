/*
 * Builds the texts of the end-of-run notification and sends them to org.freedesktop.Notifications
 * on the session bus without waiting for a reply.
 */
#include "conversion/notifier.h"

#include "shell/product.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

QString RunNotifier::Summary(int failed)
{
    // A count of zero or below gives the plain completion text.
    if (failed <= 0)
        return QStringLiteral("Conversion completed");
    if (failed == 1)
        return QStringLiteral("Conversion completed with 1 failure");
    return QStringLiteral("Conversion completed with %1 failures").arg(failed);
}

QString RunNotifier::StartFailedSummary() { return QStringLiteral("Conversion could not start"); }

QString RunNotifier::StartFailedBody() { return QStringLiteral("The encoder could not be started."); }

void RunNotifier::Notify(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The arguments follow the Notify method's order: app name, 0 for a new notification, icon,
    // summary, body, no actions, no hints, and -1 for the server's own timeout.
    call << Product::Name << 0u << QStringLiteral("video-x-generic") << summary << body << QStringList()
         << QVariantMap() << -1;
    // No reply is awaited: a missing service must not hold the window.
    call.setAutoStartService(false);
    // The pending call is dropped, so an error reply is never seen.
    bus.asyncCall(call);
}
