#include "conversion/outputcheck.h"

#include "conversion/encoderargs.h"
#include "conversion/failurereason.h"
#include "tasks/timevalues.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
// What ffmpeg's demuxers and decoders say of damaged input. A whole source says none of
// them (a recording that begins between two key frames gives start-up notes such as
// "non-existing PPS 0 referenced" and "no frame!", which are not here), so one is enough
// for a warning: a transport stream or AVI cut in the middle of a packet shows only its
// damaged last frame.
const char *const DamageMessages[] = {
    "corrupt decoded frame",
    "corrupt input packet",
    "Invalid NAL unit size",
    "error while decoding MB",
    "Error while decoding stream",
    "Packet corrupt",
    "missing picture in access unit",
    "partial file",
    "ac-tex damaged",
    // Matroska and WebM: a stretch of the file that holds no element (zeroed or lost).
    "invalid as first byte of an EBML number",
};
// "concealing 280 DC, 280 AC, 280 MV errors in P frame"
const QRegularExpression &ConcealingPattern()
{
    static const QRegularExpression re(QStringLiteral("concealing \\d+ DC, \\d+ AC, \\d+ MV errors"));
    return re;
}
const QRegularExpression &RepeatedPattern()
{
    static const QRegularExpression re(QStringLiteral("Last message repeated (\\d+) times"));
    return re;
}

bool TellsOfDamage(const QByteArray &line)
{
    for (const char *message : DamageMessages) {
        if (line.contains(message))
            return true;
    }
    return line.contains("concealing ") && ConcealingPattern().match(QString::fromLatin1(line)).hasMatch();
}

// Options of a profile that end the output before the source ends.
bool EndsOutputItself(const QString &word)
{
    static const QStringList limits = {QStringLiteral("-t"),        QStringLiteral("-to"),
                                       QStringLiteral("-ss"),       QStringLiteral("-sseof"),
                                       QStringLiteral("-fs"),       QStringLiteral("-shortest"),
                                       QStringLiteral("-vframes"),  QStringLiteral("-aframes"),
                                       QStringLiteral("-frames")};
    if (limits.contains(word))
        return true;
    return word.startsWith(QLatin1String("-frames:")) || word.startsWith(QLatin1String("-t:"));
}
}  // namespace

double ShortfallTolerance(double expectedSeconds) { return std::max(0.5, 0.02 * expectedSeconds); }

double LastProgressSeconds(const QString &encoderOutput)
{
    // Progress lines end with CR, not LF: every "time=" is looked at, the last with a time wins.
    const QLatin1String key("time=");
    qsizetype at = encoderOutput.lastIndexOf(key);
    while (at >= 0) {
        const qsizetype from = at + key.size();
        qsizetype end = from;
        while (end < encoderOutput.size() && !encoderOutput.at(end).isSpace())
            ++end;
        const double seconds = TimeToSeconds(encoderOutput.mid(from, end - from));
        if (seconds >= 0)
            return seconds;
        if (at == 0)
            break;
        at = encoderOutput.lastIndexOf(key, at - 1);
    }
    return -1;
}

int CountDecodingErrors(const QString &encoderOutput)
{
    DamageCounter counter;
    counter.feed(encoderOutput.toUtf8());
    return counter.count();
}

void DamageCounter::feed(const QByteArray &bytes)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        if (m_partial.isEmpty()) {
            takeLine(bytes.mid(start, i - start));
        } else {
            takeLine(m_partial + bytes.mid(start, i - start));
            m_partial.clear();
        }
        start = i + 1;
    }
    // A line without its end waits for it; an endless one is cut (no message is that long).
    if (start < bytes.size() && m_partial.size() < 4096)
        m_partial += bytes.mid(start, 4096 - m_partial.size());
}

bool DamageCounter::endedEarly() const
{
    DamageCounter last = *this;
    if (!last.m_partial.isEmpty())
        last.takeLine(last.m_partial);
    return last.m_endedEarly;
}

int DamageCounter::count() const
{
    DamageCounter last = *this;
    if (!last.m_partial.isEmpty())
        last.takeLine(last.m_partial);
    return last.m_count;
}

void DamageCounter::takeLine(const QByteArray &line)
{
    if (line.isEmpty())
        return;
    // ffmpeg indents what it lists of its inputs and outputs (a title or a description
    // that holds such words) and never a message, but for its repetition count below.
    const bool listed = line.startsWith(' ') && !line.contains("Last message repeated");
    // Matroska and WebM: the file ends inside an element, as a half-copied one does. Its
    // length is read from its header, but the file may lose less than the check allows.
    if (!listed && line.contains("File ended prematurely")) {
        m_endedEarly = true;
        m_lastWasDamage = false;
        return;
    }
    if (!listed && TellsOfDamage(line)) {
        ++m_count;
        m_lastWasDamage = true;
        return;
    }
    if (line.contains("Last message repeated")) {
        const QRegularExpressionMatch repeated = RepeatedPattern().match(QString::fromLatin1(line));
        if (repeated.hasMatch() && m_lastWasDamage)
            m_count += repeated.captured(1).toInt();
        return;
    }
    // A progress line between a message and its repetition count does not part them.
    if (!line.startsWith("frame=") && !line.startsWith("size="))
        m_lastWasDamage = false;
}

QString UntrustedLengthReason(const OutputCheckInput &input)
{
    if (input.ExpectedSeconds <= 0)
        return QStringLiteral("the source's length is not known");
    if (input.EncoderOutput.contains(QLatin1String("Estimating duration from bitrate")))
        return QStringLiteral("the source's length is only estimated from its bit rate");
    if (std::any_of(input.ProfileWords.begin(), input.ProfileWords.end(), EndsOutputItself))
        return QStringLiteral("the profile sets the output's length itself");
    if (input.PictureLeftOut)
        return QStringLiteral("the output leaves out the picture, whose length may not be the sound's");
    if (input.SoundLeftOut)
        return QStringLiteral("the output leaves out the sound, whose length may not be the picture's");
    return QString();
}

QString TimeWithTenth(double seconds)
{
    QString text = SecondsToTime(seconds);
    if (!text.isEmpty() && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString EarlyEndWarning(double convertedSeconds, double expectedSeconds)
{
    return QStringLiteral("the source ends early: %1 of %2 converted (the file may be damaged or incomplete)")
        .arg(TimeWithTenth(convertedSeconds), TimeWithTenth(expectedSeconds));
}

bool OggEndMissing(const QByteArray &head, const QByteArray &tail)
{
    if (!head.startsWith("OggS"))
        return false;
    // The last page that runs exactly to the file's end: its header is "OggS", version 0,
    // the header type (0x04: end of stream), ..., the segment count at 26, then the table
    // of segment sizes and the segments.
    const auto byte = [&tail](qsizetype i) { return uchar(tail.at(i)); };
    for (qsizetype at = tail.lastIndexOf("OggS"); at >= 0; at = at > 0 ? tail.lastIndexOf("OggS", at - 1) : -1) {
        if (at + 27 > tail.size() || byte(at + 4) != 0)
            continue;
        const int segments = byte(at + 26);
        if (at + 27 + segments > tail.size())
            continue;
        qsizetype size = 27 + segments;
        for (int i = 0; i < segments; ++i)
            size += byte(at + 27 + i);
        if (at + size == tail.size())
            return (byte(at + 5) & 0x04) == 0;
    }
    return true;
}

bool TransportStreamEndMissing(const QByteArray &head, qint64 size)
{
    const auto syncEvery = [&head](int offset, int packet) {
        for (int i = 0; i < 3; ++i) {
            const qsizetype at = offset + qsizetype(i) * packet;
            if (at >= head.size() || uchar(head.at(at)) != 0x47)
                return false;
        }
        return true;
    };
    if (syncEvery(0, 188))
        return size % 188 != 0;
    if (syncEvery(4, 192))
        return size % 192 != 0;
    return false;
}

bool AviEndMissing(qint64 size, const std::function<QByteArray(qint64)> &chunkAt)
{
    const auto le32 = [](const QByteArray &b, int at) {
        return quint32(uchar(b.at(at))) | quint32(uchar(b.at(at + 1))) << 8 | quint32(uchar(b.at(at + 2))) << 16
               | quint32(uchar(b.at(at + 3))) << 24;
    };
    // Each RIFF chunk ("AVI " first, "AVIX" after it in a file over 1 GB): its lists one
    // after the other, up to its "movi" list.
    qint64 riff = 0;
    while (riff + 12 <= size) {
        const QByteArray head = chunkAt(riff);
        if (head.size() < 12 || !head.startsWith("RIFF")
            || (head.mid(8, 4) != "AVI " && head.mid(8, 4) != "AVIX"))
            return false;
        const qint64 riffEnd = riff + 8 + le32(head, 4);
        qint64 at = riff + 12;
        for (int chunks = 0; chunks < 1000 && at + 12 <= size; ++chunks) {
            const QByteArray chunk = chunkAt(at);
            if (chunk.size() < 12)
                return false;
            const qint64 end = at + 8 + le32(chunk, 4);
            if (chunk.startsWith("LIST") && chunk.mid(8, 4) == "movi") {
                if (end > size)
                    return true;
                break;
            }
            at = end + (end & 1);
        }
        riff = riffEnd + (riffEnd & 1);
    }
    return false;
}

QString MissingEndWarning()
{
    return QStringLiteral("the source ends early: its end is missing (the file may be damaged or incomplete)");
}

QString DamageWarning(int errors)
{
    return errors == 1 ? QStringLiteral("1 decoding error in the source: the output may show a glitch")
                       : QStringLiteral("%1 decoding errors in the source: the output may show glitches").arg(errors);
}

OutputCheck CheckOutput(const OutputCheckInput &input)
{
    OutputCheck check;
    check.Converted = LastProgressSeconds(input.EncoderOutput);
    const QString untrusted = UntrustedLengthReason(input);
    if (!untrusted.isEmpty()) {
        check.LogLines << QStringLiteral("Check: length not compared: ") + untrusted;
    } else if (check.Converted < 0) {
        check.LogLines << QStringLiteral("Check: length not compared: the encoder did not tell how far it came");
    } else {
        check.Expected = input.ExpectedSeconds;
        const double tolerance = ShortfallTolerance(check.Expected);
        check.EndedEarly = check.Expected - check.Converted > tolerance;
        check.LogLines << QStringLiteral("Check: converted %1 of %2 (a shortfall up to %3 s is allowed): %4")
                              .arg(TimeWithTenth(check.Converted), TimeWithTenth(check.Expected))
                              .arg(tolerance, 0, 'f', 1)
                              .arg(check.EndedEarly ? QStringLiteral("ends early") : QStringLiteral("whole"));
        if (check.EndedEarly)
            check.Warnings << EarlyEndWarning(check.Converted, check.Expected);
    }
    if (input.SourceEndMissing) {
        check.LogLines << QStringLiteral("Check: the source's file stops before its end");
        if (!check.EndedEarly)
            check.Warnings << MissingEndWarning();
    }
    check.DecodingErrors =
        input.DecodingErrors >= 0 ? input.DecodingErrors : CountDecodingErrors(input.EncoderOutput);
    check.LogLines << QStringLiteral("Check: %1 decoding error(s) in the source").arg(check.DecodingErrors);
    if (check.DecodingErrors > 0)
        check.Warnings << DamageWarning(check.DecodingErrors);
    return check;
}

QStringList VerifyArguments(const QString &outputPath)
{
    return {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-v"), QStringLiteral("error"),
            QStringLiteral("-i"),       EncoderPathArg(outputPath),     QStringLiteral("-map"), QStringLiteral("0:v?"),
            QStringLiteral("-map"),     QStringLiteral("0:a?"),         QStringLiteral("-f"), QStringLiteral("null"),
            QStringLiteral("-")};
}

QString VerifyFailure(const QString &decoderOutput, int exitCode, bool crashed)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    QString first;
    for (const QString &line : decoderOutput.split(lineBreaks, Qt::SkipEmptyParts)) {
        first = WithoutControlCharacters(line).trimmed();
        if (!first.isEmpty())
            break;
    }
    if (!first.isEmpty())
        return QStringLiteral("the output does not decode: ") + first;
    if (crashed)
        return QStringLiteral("the output could not be checked: the decoder was stopped by signal %1").arg(exitCode);
    if (exitCode != 0)
        return QStringLiteral("the output does not decode (the decoder ended with code %1)").arg(exitCode);
    return QString();
}
