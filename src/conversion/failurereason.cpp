#include "conversion/failurereason.h"

#include "shell/strconv.h"
#include "tasks/timevalues.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// How the encoder's messages begin when the output cannot be written.
const QLatin1String WriteFailureStarts[] = {QLatin1String("Error writing trailer of "),
                                            QLatin1String("Error closing file "),
                                            QLatin1String("av_interleaved_write_frame()")};

// The lines that say nothing of the cause, one alternative a kind:
// - a progress report: "frame=  50 fps=...", "size=  3kB time=...", or one line of the
//   "key=value" progress blocks ("out_time=...", "speed=5.1x");
// - the lines ffmpeg ends every failure (or every run) with;
// - what ffmpeg prints about its inputs and outputs, and the run log's own marker: the
//   heads of the stream lists ("Input #0, avi, from 'a.avi':", "Stream mapping:"), the
//   banner, repeats, and "[... N bytes left out ...]".
bool IsPassedOverLine(const QString &line)
{
    static const QRegularExpression passedOver(QStringLiteral(
        "^(frame|size|Lsize)=|^[a-z_0-9]+=\\S*$"
        "|^(Conversion failed!|Error splitting the argument list:.*|Exiting normally, received signal.*"
        "|Received > 3 system signals, hard exiting\\.?|\\[q\\] command received\\. Exiting\\.?"
        "|Press \\[q\\] to stop.*|video:\\S+ audio:\\S+ .*)$"
        "|^((Input|Output) #\\d+, .*|Stream mapping:|ffmpeg version .*|built with .*|configuration: .*"
        "|\\s*Last message repeated \\d+ times?|\\[\\.\\.\\. \\d+ bytes left out \\.\\.\\.\\]"
        "|Guessed Channel Layout .*|encoded \\d+ frames in .*|x265 \\[info\\]: .*)$"));
    return passedOver.match(line).hasMatch();
}

// The statistics and summaries an encoder or muxer prints when it closes, or when it
// opens ("[libx264 @ 0x...] using cpu capabilities: ..."), after its component tag.
bool IsComponentReport(const QString &message)
{
    static const QRegularExpression report(QStringLiteral(
        "^(Qavg: .*|\\d+ frames left in the queue on closing|frame [IPB]:.*|mb [IPB] .*|8x8 transform .*"
        "|coded y,.*|i16 v,.*|i8 v,.*|i4 v,.*|i8c dc,.*|Weighted P-Frames:.*|ref [PB] L[01]:.*|kb/s:.*"
        "|direct mvs:.*|consecutive B-frames:.*|final ratefactor:.*|SSIM .*|PSNR .*|using cpu capabilities:.*"
        "|profile .*, level .*|\\d+ - core \\d+.*|using SAR=.*|New \\S+ stream .* at pos:.*)$"));
    return report.match(message).hasMatch();
}

// Wording of a line that states an error, as opposed to an informative one.
bool SaysError(const QString &message)
{
    static const QRegularExpression error(
        QStringLiteral("error|invalid|\\bnot\\b|cannot|can't|could ?n[o']t|unable|fail|unknown|unrecogni[sz]ed"
                       "|unsupported|no such|denied|no space|is a directory|does ?n[o']t|must|divisible"
                       "|only possible|incorrect|too (large|small|many|big|long)|missing|impossible|mismatch"
                       "|corrupt|broken|exceed|illegal|refus|forbidden|no .*(found|stream)"),
        QRegularExpression::CaseInsensitiveOption);
    return error.match(message).hasMatch();
}

const QRegularExpression &ComponentTag()
{
    static const QRegularExpression tag(QStringLiteral("^\\[[^\\]]* @ (0x)?[0-9a-fA-F]+\\] *"));
    return tag;
}

// One line of the output, as the reason is picked from it.
struct OutputLine
{
    QString text;     // trimmed, the component tag left out
    bool tagged;      // it came from a component ("[libx264 @ 0x...] ")
    bool candidate;   // it may be the reason: not a listing, progress, closing or report line
};

QList<OutputLine> ReadLines(const QString &output)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    QList<OutputLine> lines;
    for (const QString &raw : WithoutControlCharacters(output, true).split(breaks, Qt::SkipEmptyParts)) {
        OutputLine l;
        l.text = raw.trimmed();
        if (l.text.isEmpty())
            continue;
        // ffmpeg indents what it lists of inputs and outputs (streams, metadata such as
        // "encoder : Lavc59.37.100 aac", side data); it never indents a message.
        const bool indented = raw.front().isSpace();
        l.tagged = ComponentTag().match(l.text).hasMatch();
        l.text.remove(ComponentTag());
        l.candidate = !indented && !l.text.isEmpty() && !IsPassedOverLine(l.text)
                      && !(l.tagged && IsComponentReport(l.text));
        lines.append(l);
    }
    return lines;
}

// "Could not write header for output file #0 (incorrect codec parameters ?): CAUSE". With
// "Invalid argument" the muxer told why just before; any other cause is the file's own
// ("No space left on device").
const QRegularExpression &HeaderFailure()
{
    static const QRegularExpression header(
        QStringLiteral("^Could not write header for output file #\\d+ \\(incorrect codec parameters \\?\\): (.+)$"));
    return header;
}

bool IsHeaderWrapper(const QString &message)
{
    const QRegularExpressionMatch m = HeaderFailure().match(message);
    return m.hasMatch() && m.captured(1) == QLatin1String("Invalid argument");
}

// Messages that only wrap the cause, which a component told just before.
bool IsWrapper(const QString &message)
{
    return IsHeaderWrapper(message) || message.startsWith(QLatin1String("Error while opening encoder for output stream"))
           || message.startsWith(QLatin1String("Error while opening decoder for input stream"))
           || message.startsWith(QLatin1String("Error initializing complex filters"))
           || message.startsWith(QLatin1String("Error reinitializing filters"))
           || message.startsWith(QLatin1String("Error while filtering"))
           || message.startsWith(QLatin1String("Failed to inject frame into filter network"))
           || message.startsWith(QLatin1String("Error while processing the decoded data for stream"))
           || message.startsWith(QLatin1String("Error initializing filter '"));
}

}  // namespace

QString WithoutControlCharacters(const QString &text, bool keepLineBreaks)
{
    // Terminal sequences go whole (ESC [ ... final byte; ESC ] ... BEL or ESC \), so that
    // no "[2J" is left where a clear-screen stood.
    static const QRegularExpression sequences(
        QStringLiteral("\x1b\\[[0-?]*[ -/]*[@-~]|\x1b\\][^\x07\x1b]*(\x07|\x1b\\\\)?|\x1b[@-_]?"));
    QString out = text;
    out.remove(sequences);
    QString kept;
    kept.reserve(out.size());
    for (const QChar c : std::as_const(out)) {
        const char16_t u = c.unicode();
        if (keepLineBreaks && (u == '\n' || u == '\r'))
            kept.append(c);
        else if (u == '\t')
            kept.append(QLatin1Char(' '));
        else if (u >= 0x20 && u != 0x7f && !(u >= 0x80 && u < 0xa0))
            kept.append(c);
    }
    return kept;
}

namespace {
// A name as a reason shows it: its line breaks written out ("\u000a"), so that the
// reason stays one line and keeps the whole name.
QString LineBreaksEscaped(QString name)
{
    name.replace(QLatin1Char('\n'), QLatin1String("\\u000a"));
    name.replace(QLatin1Char('\r'), QLatin1String("\\u000d"));
    return name;
}

// The path as the encoder prints it: most control characters of a name become "?".
QString PathAsPrinted(QString path)
{
    for (QChar &c : path) {
        if (c.unicode() < 0x08 || (c.unicode() > 0x0d && c.unicode() < 0x20))
            c = QLatin1Char('?');
    }
    return path;
}
}  // namespace

QString FailureReason(const QString &output, const QString &inputPath)
{
    const QString printed = PathAsPrinted(inputPath);
    QString text = output;
    for (const QString &path : {inputPath, printed}) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            text.replace(path, LineBreaksEscaped(path));
    }
    const QList<OutputLine> lines = ReadLines(text);
    // An encoder that a signal ended says so; that is why it ended.
    static const QRegularExpression signal(QStringLiteral("^Exiting normally, received signal (\\d+)\\.?$"));
    for (const OutputLine &l : lines) {
        const QRegularExpressionMatch m = signal.match(l.text);
        if (m.hasMatch())
            return SignalReason(m.captured(1).toInt());
    }
    // The last line that states an error; failing that, the last line that says anything.
    int at = -1;
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0 && at < 0; --i) {
        if (lines[i].candidate && SaysError(lines[i].text))
            at = i;
    }
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0 && at < 0; --i) {
        if (lines[i].candidate)
            at = i;
    }
    if (at < 0)
        return QString();
    QString reason = lines[at].text;
    // "Error initializing output stream 0:1 -- <the cause>".
    static const QRegularExpression initializing(QStringLiteral("^Error initializing output stream [0-9:]+ --( |$)"));
    reason.remove(initializing);
    // Nothing after "--": the cause is the error told just before it.
    if (reason.isEmpty()) {
        reason = lines[at].text;
        for (int i = at - 1; i >= 0; --i) {
            if (lines[i].candidate && SaysError(lines[i].text)) {
                reason = lines[i].text;
                at = i;
                break;
            }
        }
    }
    // A message that only wraps the cause gives way to the component's error before it
    // ("[libx264 @ 0x...] height not divisible by 2 (160x121)").
    // A wrapper may stand on another ("Error while processing the decoded data" on "Error
    // initializing filter 'subtitles'" on the subtitle decoder's "Invalid UTF-8 in decoded
    // subtitles text"); an error the encoder went past ("... (ignored)") is not the cause.
    if (IsWrapper(reason)) {
        for (int i = at - 1; i >= 0; --i) {
            if (lines[i].candidate && lines[i].tagged && SaysError(lines[i].text) && !IsWrapper(lines[i].text)
                && !lines[i].text.endsWith(QLatin1String("(ignored)"))) {
                reason = lines[i].text;
                break;
            }
        }
    } else if (const QRegularExpressionMatch m = HeaderFailure().match(reason); m.hasMatch()) {
        // A full disk met at the first write.
        return QStringLiteral("cannot write the output: ") + m.captured(1);
    } else if (!lines[at].tagged && reason.contains(QStringLiteral(": ")) && at > 0 && lines[at - 1].tagged
               && lines[at - 1].candidate) {
        // A file named with a general message: the component's detail just before it follows.
        reason += QStringLiteral(" (") + lines[at - 1].text + QLatin1Char(')');
    }
    // The output cannot be written ("Error writing trailer of /out/.clip.tmp.mp4: No space
    // left on device"): the hidden file's name would only puzzle.
    static const QRegularExpression writing = [] {
        QStringList starts;
        for (const QLatin1String start : WriteFailureStarts)
            starts << QRegularExpression::escape(start) + (start.endsWith(QLatin1Char(' ')) ? QStringLiteral(".*") : QString());
        return QRegularExpression(QStringLiteral("^(") + starts.join(QLatin1Char('|')) + QStringLiteral("): (.+)$"));
    }();
    if (const QRegularExpressionMatch m = writing.match(reason); m.hasMatch())
        return QStringLiteral("cannot write the output: ") + m.captured(2);
    for (const QString &path : {inputPath, printed}) {
        const QString named = WithoutControlCharacters(LineBreaksEscaped(path)) + QStringLiteral(": ");
        if (!inputPath.isEmpty() && reason.startsWith(named) && reason.size() > named.size()) {
            reason.remove(0, named.size());
            break;
        }
    }
    return reason;
}

QString SignalReason(int signal) { return QStringLiteral("the encoder was stopped by signal %1").arg(signal); }

QString EncoderFailure(const QString &output, const QString &inputPath, int exitCode, bool crashed, bool emptyOutput)
{
    if (crashed)
        return SignalReason(exitCode);
    const QString empty = emptyOutput ? QStringLiteral("The output is empty: nothing was encoded.") : QString();
    // A clean exit fails only when the output could not be written; most tasks end so,
    // and their whole text need not be read line by line.
    if (exitCode == 0
        && std::none_of(std::begin(WriteFailureStarts), std::end(WriteFailureStarts),
                        [&](QLatin1String start) { return output.contains(start); }))
        return empty;
    const QString reason = FailureReason(output, inputPath);
    if (exitCode != 0)
        return reason.isEmpty() ? QStringLiteral("the encoder ended with code %1").arg(exitCode) : reason;
    if (reason.startsWith(QLatin1String("cannot write the output: ")))
        return reason;
    return empty;
}

void EmptyOutputSign::feed(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            takeLine();
            m_line.clear();
        } else if (m_line.size() < 1024) {
            m_line += c;
        }
    }
    takeLine();  // a line whose end has not come yet
}

void EmptyOutputSign::takeLine()
{
    if (!m_line.startsWith(' ')
        && (m_line.contains("muxing overhead: unknown") || m_line.contains("Output file is empty")))
        m_seen = true;
}
