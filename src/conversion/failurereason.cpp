#include "conversion/failurereason.h"

#include "shell/strconv.h"
#include "tasks/timevalues.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

// A progress report: "frame=  50 fps=...", "size=  3kB time=...", or one line of the
// "key=value" progress blocks ("out_time=...", "speed=5.1x").
bool IsProgressLine(const QString &line)
{
    static const QRegularExpression progress(QStringLiteral("^(frame|size|Lsize)=|^[a-z_0-9]+=\\S*$"));
    return progress.match(line).hasMatch();
}

// Lines ffmpeg ends every failure (or every run) with; they say nothing of the cause.
bool IsGenericLine(const QString &line)
{
    static const QRegularExpression generic(QStringLiteral(
        "^(Conversion failed!|Error splitting the argument list:.*|Exiting normally, received signal.*"
        "|Received > 3 system signals, hard exiting\\.?|\\[q\\] command received\\. Exiting\\.?"
        "|Press \\[q\\] to stop.*|video:\\S+ audio:\\S+ .*)$"));
    return generic.match(line).hasMatch();
}

const QRegularExpression &ComponentTag()
{
    static const QRegularExpression tag(QStringLiteral("^\\[[^\\]]* @ (0x)?[0-9a-fA-F]+\\] *"));
    return tag;
}

}  // namespace

QString FailureReason(const QString &output, const QString &inputPath)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    const QStringList lines = output.split(breaks, Qt::SkipEmptyParts);
    int at = -1;
    const auto meaningful = [&](int i) {
        const QString l = lines[i].trimmed();
        return !l.isEmpty() && !IsProgressLine(l) && !IsGenericLine(l);
    };
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0 && at < 0; --i) {
        if (meaningful(i))
            at = i;
    }
    if (at < 0)
        return QString();
    QString reason = lines[at].trimmed();
    const bool tagged = ComponentTag().match(reason).hasMatch();
    reason.remove(ComponentTag());
    if (!tagged && reason.contains(QStringLiteral(": "))) {
        for (int i = at - 1; i >= 0; --i) {
            if (!meaningful(i))
                continue;
            QString before = lines[i].trimmed();
            if (ComponentTag().match(before).hasMatch())
                reason += QStringLiteral(" (") + before.remove(ComponentTag()) + QLatin1Char(')');
            break;
        }
    }
    const QString named = inputPath + QStringLiteral(": ");
    if (!inputPath.isEmpty() && reason.startsWith(named) && reason.size() > named.size())
        reason.remove(0, named.size());
    return reason;
}

std::optional<double> ReadEncoderSpeed(const QByteArray &text)
{
    const int at = text.lastIndexOf("speed=");
    if (at < 0)
        return std::nullopt;
    int i = at + 6;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int end = i;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'
                                 || text[end] == 'e' || text[end] == '+' || text[end] == '-'))
        ++end;
    if (end == i || end >= text.size() || text[end] != 'x')
        return std::nullopt;
    const auto v = StrToFloatStrict(text.mid(i, end - i), true);
    if (!v || !std::isfinite(*v) || *v <= 0)
        return std::nullopt;
    return v;
}

int FileSecondsLeft(double taskSeconds, double doneSeconds, double speed)
{
    if (!(taskSeconds > 0) || !(speed > 0) || !std::isfinite(taskSeconds) || !std::isfinite(speed))
        return -1;
    const double left = std::max(0.0, taskSeconds - std::max(0.0, doneSeconds)) / speed;
    if (!std::isfinite(left) || left > 1e9)
        return -1;
    return static_cast<int>(RoundHalfEven(left));
}

QString FileProgressText(const QString &fileName, int secondsLeft, double speed)
{
    QString text = fileName;
    if (secondsLeft >= 0)
        text += QStringLiteral(" \u2014 ") + SecondsToTime(secondsLeft) + QStringLiteral(" left");
    if (speed > 0)
        text += QStringLiteral(" \u2014 ") + QString::number(speed, 'f', speed < 10 ? 1 : 0) + QChar(0x00D7);
    return text;
}

QString FailedTasksText(const QList<FailedTask> &failed, int max)
{
    QStringList lines;
    const int shown = std::min(static_cast<int>(failed.size()), std::max(0, max));
    for (int i = 0; i < shown; ++i)
        lines.append(failed[i].Reason.isEmpty() ? failed[i].Name : failed[i].Name + QStringLiteral(": ") + failed[i].Reason);
    if (failed.size() > shown)
        lines.append(QStringLiteral("and %1 more").arg(failed.size() - shown));
    return lines.join(QLatin1Char('\n'));
}
