/*
 * Builds the text a run shows at its end. FailedTasksText turns a task list into one line per task
 * with an overflow line. RunEndText puts a failure paragraph and a warning paragraph, each
 * followed by such a list, with a blank line between them.
 */
#include "conversion/runendtext.h"

#include <QStringList>
#include <algorithm>

QString FailedTasksText(const QList<FailedTask> &failed, int max)
{
    QStringList lines;
    // A negative max counts as 0, which leaves only the overflow line; for example 12 failed tasks
    // with max 10 give 10 lines, then "and 2 more".
    const int shown = std::min(static_cast<int>(failed.size()), std::max(0, max));
    for (int i = 0; i < shown; ++i)
        lines.append(failed[i].Reason.isEmpty() ? failed[i].Name : failed[i].Name + QStringLiteral(": ") + failed[i].Reason);
    if (failed.size() > shown)
        lines.append(QStringLiteral("and %1 more").arg(failed.size() - shown));
    return lines.join(QLatin1Char('\n'));
}

QString RunEndText(int total, const QList<FailedTask> &failed, const QList<FailedTask> &warned)
{
    QStringList parts;
    if (!failed.isEmpty()) {
        parts << QStringLiteral("The conversion is completed, but %1 of %2 files failed.").arg(failed.size()).arg(total)
              << FailedTasksText(failed);
    }
    if (!warned.isEmpty()) {
        const auto early = [](const FailedTask &t) { return t.Reason.contains(QLatin1String("the source ends early")); };
        const qsizetype earlyCount = std::count_if(warned.begin(), warned.end(), early);
        // Warned tasks are sorted by whether their reason mentions the source ending early: all of
        // them gives "ended early", none gives "hold damage", and a mix names both.
        const QString what = earlyCount == warned.size() ? QStringLiteral("ended early")
                             : earlyCount == 0           ? QStringLiteral("hold damage")
                                                         : QStringLiteral("ended early or hold damage");
        // The "completed, but" opening is used only when no failure paragraph came first, so it
        // appears once.
        parts << (failed.isEmpty() ? QStringLiteral("The conversion is completed, but %1 of %2 files %3")
                                   : QStringLiteral("%1 of %2 files %3"))
                     .arg(warned.size())
                     .arg(total)
                     .arg(what)
              << FailedTasksText(warned);
    }
    return parts.join(QStringLiteral("\n\n"));
}
