#pragma once
// What orvelle-cli writes: lines on standard output, messages on standard error, and on
// a terminal one progress line that is redrawn in place.
#include <QString>

namespace CliConsole {
// Every text below is written with its control characters shown as "\u001b" and the like
// (line breaks and tabs kept where a text may have several lines), so that no name or
// encoder text can act on the terminal.
QString escapeControls(const QString &text, bool keepLineBreaks);
// True when standard output is a terminal.
bool outputIsTerminal();
// One line on standard output (a line break in text is shown escaped).
void line(const QString &text);
// Text on standard output as it stands (no line end added).
void write(const QString &text);
// "orvelle-cli: " + text on standard error.
void message(const QString &text);
// Draws the progress line (terminal only), replacing the one shown.
void showProgress(const QString &text);
// Removes the progress line shown, if any.
void clearProgress();
// With --json, standard output carries JSON lines only: line() and write() then go to
// standard error.
void sendTextToStandardError(bool toError);
// A line for other programs (JSON, shell command lines) on standard output, its bytes as
// they stand (ending in "\n"): nothing in it is changed for a terminal.
void rawLine(const QByteArray &bytes);
}  // namespace CliConsole
