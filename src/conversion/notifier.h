#pragma once
// The desktop notification at the end of a run: org.freedesktop.Notifications on the
// session bus. The call is asynchronous and a failure (no bus, no notification service)
// is ignored: the notification is a courtesy, never a reason to stop.
#include <QString>

namespace RunNotifier {
// "Conversion completed" or "Conversion completed with N failures" ("1 failure").
QString Summary(int failed);
// The same for a run whose encoder could not be started.
QString StartFailedSummary();
QString StartFailedBody();
// Sends the notification; returns at once.
void Notify(const QString &summary, const QString &body);
}  // namespace RunNotifier
