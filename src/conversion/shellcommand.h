#pragma once
// Command lines for a POSIX shell (sh, dash, bash), one line each, whatever the words hold.
#include <QString>
#include <QStringList>

// The word in single quotes; a quote inside becomes '\'' (close, escaped quote, open).
QString ShellQuote(const QString &word);

// The words quoted and joined by blanks, on one line. When a word holds a line break
// (CR or LF), the quoted line would span lines, which a reader of one command a line
// (GNU parallel, "sed -n Np") cuts apart; such a line is written instead as
//   eval "$(printf '%b' '<the quoted line, with \ as \\, LF as \n and CR as \r>')"
// which gives the shell the same words.
QString ShellCommandLine(const QStringList &words);
