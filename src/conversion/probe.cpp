#include "conversion/probe.h"

#include <QRegularExpression>

#include "conversion/encoderargs.h"
#include "conversion/encoderchannel.h"
#include "conversion/encoderprocess.h"

#include <QDeadlineTimer>

namespace {
// The text from its k-th character on (k counts from 1): whole below 1, empty past the end.
QString from(const QString &text, qsizetype k)
{
    if (k < 1)
        return text;
    if (k > text.size())
        return QString();
    return text.mid(k - 1);
}

// Position (from 1) of the first occurrence; 0 when there is none.
qsizetype pos(const QString &what, const QString &text) { return text.indexOf(what) + 1; }

// Position (from 1) of the first word that begins a line's text ("  Duration: ...") or
// follows a stream's tag ("  Stream #0:0(eng): Video: ..."); 0 when there is none. A
// metadata value that holds the word ("title : Short Duration Film", or a later line of a
// value, "  : Duration: ...") is not the encoder's own line.
qsizetype linePos(const QString &word, const QString &text)
{
    const QRegularExpression line(QStringLiteral("(?:^|\\n)[ \\t]*(?:Stream #[^\\n]*?: )?(")
                                  + QRegularExpression::escape(word) + QLatin1Char(')'));
    const QRegularExpressionMatch m = line.match(text);
    return m.hasMatch() ? m.capturedStart(1) + 1 : 0;
}

// Position (from 1) of the first "," outside parentheses; 0 when there is none.
qsizetype topLevelComma(const QString &text)
{
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        else if (c == QLatin1Char(',') && depth == 0)
            return i + 1;
    }
    return 0;
}
}  // namespace

QStringList ProbeArguments(const QString &path) { return {QStringLiteral("-i"), EncoderPathArg(path)}; }

QString ProbeCommandLine(const QString &path) { return QStringLiteral(" -i ") + QuotePathArg(EncoderPathArg(path)); }

QStringList BatchProbeArguments(const QStringList &paths)
{
    QStringList args;
    for (const QString &p : paths)
        args << QStringLiteral("-i") << EncoderPathArg(p);
    return args;
}

namespace {
// The end of an input's part whose header line ends at headerEnd: the start of the first
// line after it that is not indented, or the end of the output.
qsizetype partEnd(const QString &output, qsizetype headerEnd)
{
    qsizetype end = headerEnd + 1;
    while (end < output.size() && output.at(end) == QLatin1Char(' ')) {
        const qsizetype next = output.indexOf(QLatin1Char('\n'), end);
        end = next < 0 ? output.size() : next + 1;
    }
    return end;
}

// Where each input's header line begins, in order; false when a line that begins with
// "Input #" is not the header of the input whose turn it is.
bool InputHeaders(const QString &output, QList<qsizetype> &starts)
{
    const QString input = QStringLiteral("Input #");
    for (qsizetype at = 0; at < output.size();) {
        const QStringView line = QStringView(output).mid(at);
        if (line.startsWith(input)) {
            if (!line.startsWith(QStringLiteral("Input #%1, ").arg(starts.size())))
                return false;
            starts.append(at);
        }
        const qsizetype nl = output.indexOf(QLatin1Char('\n'), at);
        at = nl < 0 ? output.size() : nl + 1;
    }
    return true;
}
}  // namespace

bool BatchProbeTrusted(const QString &output)
{
    QList<qsizetype> starts;
    return InputHeaders(output, starts);
}

QString BatchProbeSection(const QString &output, int index, const QString &path)
{
    // The encoder describes its inputs in order: the lines that begin with "Input #" are
    // "Input #0, ", "Input #1, "... each once, and input k's header comes after input
    // k-1's part. Any other such line (a header twice, out of order, or inside a part) is
    // text of a file dressed up as a header, from its name or from a metadata value with
    // a line break: then no part of this output is trusted.
    QList<qsizetype> starts;
    if (!InputHeaders(output, starts) || index < 0 || index >= starts.size())
        return QString();
    const qsizetype start = starts[index];
    const qsizetype headerEnd = output.indexOf(QLatin1Char('\n'), start);
    if (headerEnd < 0)
        return QString();
    // The header names the input as it was given: "from '<path>':".
    const QString named = QStringLiteral(" from '") + EncoderPathArg(path) + QStringLiteral("':");
    const QStringView headerLine = QStringView(output).mid(start, headerEnd - start);
    if (!headerLine.endsWith(named) && !headerLine.endsWith(named + QLatin1Char('\r')))
        return QString();
    return output.mid(start, partEnd(output, headerEnd) - start);
}

ProbeResults ParseProbeOutput(const QString &output, const QString &path)
{
    ProbeResults r;
    const qsizetype p = pos(path, output);
    QString a = from(output, p == 0 ? path.size() : p + path.size());
    a = from(a, linePos(QStringLiteral("Duration"), a) + 1);
    a = from(a, pos(QStringLiteral(":"), a) + 2);
    const qsizetype c = pos(QStringLiteral(","), a);
    r.Duration = c == 0 ? QString() : a.left(c - 1);
    a = from(a, c + 1);
    a = from(a, linePos(QStringLiteral("Video"), a));
    for (int i = 0; i < 2; ++i)
        a = from(a, topLevelComma(a) + 1);
    const qsizetype f = topLevelComma(a);
    r.FrameSize = f == 0 ? QString() : a.left(f - 1);
    r.Start = QString::fromLatin1(ProbeStartText);
    r.End = r.Duration;
    return r;
}

MediaProber::MediaProber(const QString &encoderPath, int timeoutMs, EncoderChannel *channel)
    : m_encoderPath(encoderPath), m_timeoutMs(timeoutMs), m_channel(channel)
{
    if (!m_channel)
        m_channel = m_ownChannel = new EncoderChannel;
}

MediaProber::~MediaProber() { delete m_ownChannel; }

ProbeResults MediaProber::probe(const QString &path)
{
    m_lastOutput.clear();
    m_lastTimedOut = false;
    m_lastReads = 0;
    QProcess *process = m_channel->start(m_encoderPath, ProbeArguments(path));
    m_lastStarted = process != nullptr;
    if (!process)
        return ProbeResults();

    // Each read's bytes are appended once; the whole output is parsed after the end.
    QByteArray output;
    const auto take = [&] {
        const QByteArray bytes = process->readAll();
        if (!bytes.isEmpty()) {
            output += bytes;
            ++m_lastReads;
        }
    };
    const QDeadlineTimer deadline(m_timeoutMs);
    while (process->state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            m_lastTimedOut = true;
            break;
        }
        process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        take();
    }
    m_channel->TerminateEncoder();
    take();
    m_lastOutput = QString::fromUtf8(output);
    return ParseProbeOutput(m_lastOutput, path);
}
