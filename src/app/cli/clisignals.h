#pragma once
// SIGINT, SIGTERM and SIGHUP for orvelle-cli. The handler only records the signal and
// writes one byte to a socket pair; the program reads the other end through the event
// loop (a QSocketNotifier) or polls interrupted() where it blocks, and stops cleanly.
#include <QObject>
#include <functional>

class QSocketNotifier;

class CliSignals
{
public:
    // Installs the handlers; false (with errno set) when the socket pair cannot be made.
    static bool install();
    // True once one of the signals has come.
    static bool interrupted();
    // Calls onSignal from the event loop each time signals have come. The returned
    // notifier belongs to parent.
    static QSocketNotifier *watch(QObject *parent, std::function<void()> onSignal);

    // Ctrl-Z and fg during a run: from now on SIGTSTP calls onSuspend from the event loop,
    // and this program then stops itself as SIGTSTP would have (the encoder, in a group
    // of its own, does not get the terminal's SIGTSTP: onSuspend pauses it). When the
    // program goes on, onContinue is called. The returned notifier belongs to parent;
    // false-y (nullptr) when the handlers cannot be installed.
    static QSocketNotifier *watchSuspend(QObject *parent, std::function<void()> onSuspend,
                                         std::function<void()> onContinue);
    // Gives SIGTSTP and SIGCONT their default actions again.
    static void unwatchSuspend();
    // While one lives, a signal ends the program at once with "interrupted." and exit
    // code 130: for steps that run without the event loop and start no process. A signal
    // that came before it is made ends the program the same way.
    class ExitAtOnce
    {
    public:
        ExitAtOnce();
        ~ExitAtOnce();
        ExitAtOnce(const ExitAtOnce &) = delete;
        ExitAtOnce &operator=(const ExitAtOnce &) = delete;
    };
};
