#include "conversion/runevents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace RunEvents {
namespace {

// A lone surrogate has no UTF-8 form; it is marked like a byte that was not UTF-8.
QJsonValue Text(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QJsonValue TextOrNull(const QString &text) { return text.isEmpty() ? QJsonValue() : Text(text); }

// Seconds to the millisecond; a value that is not a number is null.
QJsonValue Seconds(double seconds)
{
    if (!std::isfinite(seconds))
        return QJsonValue();
    return std::round(seconds * 1000.0) / 1000.0;
}

QByteArray Line(const char *event, QJsonObject object)
{
    object.insert(QStringLiteral("event"), QLatin1String(event));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

QString TaskPlanText(const TaskPlan &plan) { return plan.Media.lines().join(QLatin1Char('\n')); }

QByteArray RunStart(const QString &profile, const QString &outputFolder, const QList<PlannedTask> &tasks)
{
    QJsonArray list;
    for (const PlannedTask &t : tasks) {
        list.append(QJsonObject{{QStringLiteral("source"), Text(t.Source)},
                                {QStringLiteral("output"), Text(t.Output)},
                                {QStringLiteral("plan"), Text(t.Plan)},
                                {QStringLiteral("command"), Text(t.Command)}});
    }
    return Line("run-start", {{QStringLiteral("profile"), Text(profile)},
                              {QStringLiteral("output"), Text(outputFolder)},
                              {QStringLiteral("tasks"), list}});
}

QByteArray TaskStart(int index, const QString &source)
{
    return Line("task-start", {{QStringLiteral("index"), index}, {QStringLiteral("source"), Text(source)}});
}

QByteArray Progress(int index, double seconds, int percent, double speed, int left)
{
    return Line("progress", {{QStringLiteral("index"), index},
                             {QStringLiteral("seconds"), Seconds(seconds)},
                             {QStringLiteral("percent"), percent},
                             {QStringLiteral("speed"), speed > 0 ? Seconds(speed) : QJsonValue()},
                             {QStringLiteral("left"), left >= 0 ? QJsonValue(left) : QJsonValue()}});
}

QByteArray TaskEnd(int index, const QString &status, const QString &reason, const QString &output, qint64 bytes,
                   double elapsedSeconds, const TaskEndCheck &check)
{
    QJsonArray warnings;
    for (const QString &warning : check.Warnings)
        warnings.append(Text(warning));
    const auto known = [](double seconds) { return seconds >= 0 ? Seconds(seconds) : QJsonValue(); };
    return Line("task-end", {{QStringLiteral("index"), index},
                             {QStringLiteral("status"), status},
                             {QStringLiteral("reason"), TextOrNull(reason)},
                             {QStringLiteral("output"), TextOrNull(output)},
                             {QStringLiteral("bytes"), bytes},
                             {QStringLiteral("elapsed"), Seconds(elapsedSeconds)},
                             {QStringLiteral("duration"), known(check.Duration)},
                             {QStringLiteral("converted"), known(check.Converted)},
                             {QStringLiteral("warnings"), warnings}});
}

QByteArray RunEnd(int complete, int failed, int stopped, double elapsedSeconds, const QString &log)
{
    return Line("run-end", {{QStringLiteral("complete"), complete},
                            {QStringLiteral("failed"), failed},
                            {QStringLiteral("stopped"), stopped},
                            {QStringLiteral("elapsed"), Seconds(elapsedSeconds)},
                            {QStringLiteral("log"), TextOrNull(log)}});
}

QString StatusWord(const QString &taskStatus)
{
    if (taskStatus == TaskStatus::Complete)
        return QStringLiteral("complete");
    if (taskStatus == TaskStatus::Stop)
        return QStringLiteral("stop");
    return QStringLiteral("error");
}

}  // namespace RunEvents
