#include "app/cli/cliconsole.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
int g_progressWidth = 0;  // characters of the progress line shown; 0 when none
std::FILE *g_textStream = nullptr;  // where line() and write() go; nullptr: standard output

std::FILE *textStream() { return g_textStream ? g_textStream : stdout; }

void put(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}
}  // namespace

namespace CliConsole {

QString escapeControls(const QString &text, bool keepLineBreaks)
{
    // C0 controls, DEL and the C1 controls: ESC and CSI sequences in a file name (or an
    // encoder's text) would otherwise retitle, recolour or clear the user's terminal.
    const auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); };
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!isControl(u) || (keepLineBreaks && (u == '\n' || u == '\t')))
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

bool outputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void clearProgress()
{
    if (g_progressWidth == 0)
        return;
    put(stdout, QLatin1Char('\r') + QString(g_progressWidth, QLatin1Char(' ')) + QLatin1Char('\r'));
    g_progressWidth = 0;
}

void line(const QString &text)
{
    clearProgress();
    put(textStream(), escapeControls(text, false) + QLatin1Char('\n'));
}

void write(const QString &text)
{
    clearProgress();
    put(textStream(), escapeControls(text, true));
}

void sendTextToStandardError(bool toError) { g_textStream = toError ? stderr : nullptr; }

void rawLine(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void message(const QString &text)
{
    clearProgress();
    put(stderr, QStringLiteral("orvelle-cli: ") + escapeControls(text, true) + QLatin1Char('\n'));
}

void showProgress(const QString &shownLine)
{
    const QString text = escapeControls(shownLine, false);
    static QString shownText;
    if (g_progressWidth > 0 && text == shownText)
        return;
    shownText = text;
    // Padded to the width of the line it replaces, so nothing of that one stays visible.
    QString shown = QLatin1Char('\r') + text;
    if (text.size() < g_progressWidth)
        shown += QString(g_progressWidth - text.size(), QLatin1Char(' '));
    put(stdout, shown);
    g_progressWidth = std::max(static_cast<int>(text.size()), g_progressWidth);
}

}  // namespace CliConsole
