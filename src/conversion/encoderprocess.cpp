/*
 * Sets up the encoder's QProcess before it starts and ties the child to this program's life in a
 * process group of its own. A process is let go by cutting its signals from the receiver, killing
 * it when it still runs, and deleting it.
 */
#include "conversion/encoderprocess.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

void PrepareEncoderProcess(QProcess &process, const QString &encoderPath, const QStringList &arguments)
{
    process.setProgram(encoderPath);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
}

QString QuotePathArg(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

void InOwnProcessGroup(QProcess &process)
{
    // The pid is read in the parent before fork. If the parent ended before prctl took effect, the
    // child's parent is already another process, and the check below catches it.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)  // this program ended before the line above
            ::_exit(127);
    });
}

QSocketNotifier *OutputNotifierOf(QProcess *process)
{
    for (QSocketNotifier *n : process->findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly)) {
        struct stat st{};
        if (n->type() == QSocketNotifier::Read && n->isValid() && ::fstat(static_cast<int>(n->socket()), &st) == 0
            && S_ISFIFO(st.st_mode))
            return n;
    }
    return nullptr;
}

void KillAndWait(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // This blocks the calling thread for up to 5 s.
        process.waitForFinished(5000);
    }
}

void EndProcessNow(QObject *receiver, QProcess *process)
{
    if (!process)
        return;
    // The process is disconnected first, so that the signals the kill raises no longer reach
    // receiver.
    QObject::disconnect(process, nullptr, receiver, nullptr);
    KillAndWait(*process);
    delete process;
}

void EndProcessLater(QObject *receiver, QPointer<QProcess> &process)
{
    if (QProcess *p = process) {
        QObject::disconnect(p, nullptr, receiver, nullptr);
        KillAndWait(*p);
        p->deleteLater();
        process = nullptr;
    }
}
