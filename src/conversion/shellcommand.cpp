#include "conversion/shellcommand.h"

QString ShellQuote(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ShellCommandLine(const QStringList &words)
{
    QStringList quoted;
    for (const QString &w : words)
        quoted.append(ShellQuote(w));
    const QString line = quoted.join(QLatin1Char(' '));
    if (!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')))
        return line;
    // printf's %b turns the escapes back into the characters; the command substitution
    // takes off trailing line breaks only, and the line ends in a quote.
    QString escaped = line;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QStringLiteral("eval \"$(printf '%b' ") + ShellQuote(escaped) + QStringLiteral(")\"");
}
