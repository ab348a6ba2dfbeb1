/*
 * Turns each run event into one compact JSON line. Each public function builds an object from its
 * arguments and passes texts through Text, so lone surrogates become U+FFFD. Seconds are rounded
 * to milliseconds by Seconds. Line then adds the event name and the UTC time and ends the line
 * with a newline.
 */
#include "conversion/runevents.h"

#include "conversion/taskstatus.h"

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
        // A high surrogate followed by a low one is a valid pair, and the index skips past the low
        // half so that both are kept; a high surrogate without a partner or a low one standing
        // alone is replaced.
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// Empty text becomes JSON null, so an absent reason, output or log reads as null rather than as an
// empty string.
QJsonValue TextOrNull(const QString &text) { return text.isEmpty() ? QJsonValue() : Text(text); }

// Seconds to the millisecond; a value that is not a number is null.
QJsonValue Seconds(double seconds)
{
    // NaN and infinities have no JSON number form, so they are written as null.
    if (!std::isfinite(seconds))
        return QJsonValue();
    // For example, 1.23456 seconds gives round(1234.56) = 1235, which divides back to 1.235.
    return std::round(seconds * 1000.0) / 1000.0;
}

QByteArray Line(const char *event, const QDateTime &time, QJsonObject object)
{
    // "event" and "time" are inserted after the caller's keys, so they replace any keys of the
    // same name; QJsonObject keeps its keys sorted, so their place in the line does not follow the
    // order of insertion.
    object.insert(QStringLiteral("event"), QLatin1String(event));
    // The time is converted to UTC before it is formatted, so the text ends in Z whatever zone the
    // caller's QDateTime uses.
    object.insert(QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

QString TaskPlanText(const TaskPlan &plan) { return plan.Media.lines().join(QLatin1Char('\n')); }

QByteArray RunStart(const QDateTime &time, const Program &program, const QString &profile,
                    const QString &outputFolder, const QList<PlannedTask> &tasks)
{
    QJsonArray list;
    for (const PlannedTask &t : tasks) {
        // A negative duration marks a task of unknown length and is written as null.
        list.append(QJsonObject{{QStringLiteral("index"), t.Index},
                                {QStringLiteral("duration"), t.Duration >= 0 ? Seconds(t.Duration) : QJsonValue()},
                                {QStringLiteral("source"), Text(t.Source)},
                                {QStringLiteral("output"), Text(t.Output)},
                                {QStringLiteral("plan"), Text(t.Plan)},
                                {QStringLiteral("command"), Text(t.Command)}});
    }
    const QJsonObject writer{{QStringLiteral("name"), Text(program.Name)},
                             {QStringLiteral("version"), Text(program.Version)}};
    return Line("run-start", time,
                {{QStringLiteral("format"), Format},
                 {QStringLiteral("program"), writer},
                 {QStringLiteral("profile"), Text(profile)},
                 {QStringLiteral("output"), Text(outputFolder)},
                 {QStringLiteral("tasks"), list}});
}

QByteArray Skipped(const QDateTime &time, const QString &path, const QString &reason)
{
    return Line("skipped", time, {{QStringLiteral("path"), Text(path)}, {QStringLiteral("reason"), Text(reason)}});
}

QByteArray TaskStart(const QDateTime &time, int index, const QString &source)
{
    return Line("task-start", time, {{QStringLiteral("index"), index}, {QStringLiteral("source"), Text(source)}});
}

QByteArray Progress(const QDateTime &time, int index, double seconds, int percent, int totalPercent, double speed,
                    int left)
{
    // A speed of 0 or below is unknown and written as null; a known speed is rounded to three
    // decimals, like a time, and a negative number of seconds left is null.
    return Line("progress", time,
                            {{QStringLiteral("index"), index},
                             {QStringLiteral("seconds"), Seconds(seconds)},
                             {QStringLiteral("percent"), percent},
                             {QStringLiteral("total-percent"), totalPercent},
                             {QStringLiteral("speed"), speed > 0 ? Seconds(speed) : QJsonValue()},
                             {QStringLiteral("left"), left >= 0 ? QJsonValue(left) : QJsonValue()}});
}

QByteArray TaskEnd(const QDateTime &time, int index, const QString &status, const QString &reason,
                   const QString &output, qint64 bytes, double elapsedSeconds, const TaskEndCheck &check)
{
    QJsonArray warnings;
    for (const QString &warning : check.Warnings)
        warnings.append(Text(warning));
    // Negative duration or converted seconds mean unknown and become null, while 0 stays a number.
    const auto known = [](double seconds) { return seconds >= 0 ? Seconds(seconds) : QJsonValue(); };
    return Line("task-end", time, {{QStringLiteral("index"), index},
                             {QStringLiteral("status"), status},
                             {QStringLiteral("reason"), TextOrNull(reason)},
                             {QStringLiteral("output"), TextOrNull(output)},
                             {QStringLiteral("bytes"), bytes},
                             {QStringLiteral("elapsed"), Seconds(elapsedSeconds)},
                             {QStringLiteral("duration"), known(check.Duration)},
                             {QStringLiteral("converted"), known(check.Converted)},
                             {QStringLiteral("warnings"), warnings}});
}

QByteArray RunEnd(const QDateTime &time, int complete, int failed, int stopped, double elapsedSeconds,
                  const QString &log)
{
    return Line("run-end", time, {{QStringLiteral("complete"), complete},
                            {QStringLiteral("failed"), failed},
                            {QStringLiteral("stopped"), stopped},
                            {QStringLiteral("elapsed"), Seconds(elapsedSeconds)},
                            {QStringLiteral("log"), TextOrNull(log)}});
}

QString StatusWord(const QString &taskStatus)
{
    // Any status other than the two matched here, an empty one included, counts as "error".
    if (taskStatus == TaskStatus::Complete)
        return QStringLiteral("complete");
    if (taskStatus == TaskStatus::Stop)
        return QStringLiteral("stop");
    return QStringLiteral("error");
}

}  // namespace RunEvents
