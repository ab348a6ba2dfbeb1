#pragma once
// Starting the external encoder: output and error merged into one channel, standard
// input the null device (the encoder must never wait for keys), arguments passed as a
// list and never through a shell.
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

class QSocketNotifier;

void PrepareEncoderProcess(QProcess &process, const QString &encoderPath, const QStringList &arguments);

// The child runs in a process group of its own and gets SIGTERM should this program end.
void InOwnProcessGroup(QProcess &process);

// The notifier through which the process hears of its output, found among its children
// once it has started (the output pipe's is the one reading from a FIFO). Null when there
// is none to be found: the output is then read at every write.
QSocketNotifier *OutputNotifierOf(QProcess *process);

// Kills the process when it still runs and waits (at most 5 s) for its end.
void KillAndWait(QProcess &process);
// A process let go now: no more of its signals reach receiver, it is killed when still
// running, and deleted.
void EndProcessNow(QObject *receiver, QProcess *process);
// The same, deleted later (its signal may be what called), and process set to null.
void EndProcessLater(QObject *receiver, QPointer<QProcess> &process);

// A path as the shown command line writes it: in double quotes, unchanged inside.
QString QuotePathArg(const QString &path);
