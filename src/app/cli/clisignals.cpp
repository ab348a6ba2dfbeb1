/*
 * Turns termination, suspend and continue signals into bytes on two socket pairs, which the event
 * loop drains. A flag lets the termination handler end the program at once instead. The handlers
 * use only sig_atomic_t flags, write and _exit. watch and watchSuspend put a QSocketNotifier on
 * the read ends and call the given functions outside signal context. install has to run before
 * watch, since watch reads g_fds[0].
 */
#include "app/cli/clisignals.h"

#include "shell/signalpipe.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Holds the number of the last termination signal; it is zero until one comes.
volatile sig_atomic_t g_signal = 0;
int g_fds[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler
int g_suspendFds[2] = {-1, -1};  // the same for SIGTSTP ('T') and SIGCONT ('C')

void OnSuspendSignal(int sig)
{
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const char byte = sig == SIGTSTP ? 'T' : 'C';
    // One byte per signal: 'T' for SIGTSTP and 'C' for any other, which here can only be SIGCONT.
    [[maybe_unused]] const ssize_t n = ::write(g_suspendFds[1], &byte, 1);
    errno = saved;
}

volatile sig_atomic_t g_exitAtOnce = 0;

const char InterruptedText[] = "orvelle-cli: interrupted.\n";

[[noreturn]] void ExitInterrupted()
{
    // Only write and _exit are used, both allowed inside a signal handler. The length leaves out
    // the terminating null.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, InterruptedText, sizeof InterruptedText - 1);
    ::_exit(130);
}

void OnSignal(int sig)
{
    // Inside an ExitAtOnce scope no event loop reads the pair, so the handler ends the program
    // itself.
    if (g_exitAtOnce)
        ExitInterrupted();
    const int saved = errno;
    g_signal = sig;
    const char byte = 1;
    // Non-blocking: when the pair is full, the program has been told already.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[1], &byte, 1);
    errno = saved;
}
}  // namespace

bool CliSignals::install()
{
    return MakeSignalPipe(g_fds) && SetEndSignalHandler(OnSignal);
}

bool CliSignals::interrupted() { return g_signal != 0; }

QSocketNotifier *CliSignals::watch(QObject *parent, std::function<void()> onSignal)
{
    auto *notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [onSignal = std::move(onSignal)] {
        char buffer[64];
        // The pair is read until empty, so several signals between two notifications give a single
        // onSignal call.
        while (::read(g_fds[0], buffer, sizeof buffer) > 0) {
        }
        onSignal();
    });
    return notifier;
}

QSocketNotifier *CliSignals::watchSuspend(QObject *parent, std::function<void()> onSuspend,
                                          std::function<void()> onContinue)
{
    // The suspend pair is made once and kept. Later calls only install the handlers and create a
    // new notifier.
    if (g_suspendFds[0] < 0
        && !MakeSignalPipe(g_suspendFds))
        return nullptr;
    if (!SetSignalHandler(SIGTSTP, OnSuspendSignal) || !SetSignalHandler(SIGCONT, OnSuspendSignal))
        return nullptr;
    auto *notifier = new QSocketNotifier(g_suspendFds[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent,
                     [onSuspend = std::move(onSuspend), onContinue = std::move(onContinue)] {
                         char buffer[64];
                         ssize_t n;
                         while ((n = ::read(g_suspendFds[0], buffer, sizeof buffer)) > 0) {
                             for (ssize_t i = 0; i < n; ++i) {
                                 // Bytes are handled in arrival order: a 'C' calls onContinue, and
                                 // a 'T' suspends.
                                 if (buffer[i] != 'T') {
                                     onContinue();
                                     continue;
                                 }
                                 onSuspend();
                                 // Stop here, as the terminal asked; SIGCONT goes on from here.
                                 SetSignalHandler(SIGTSTP, SIG_DFL);
                                 ::raise(SIGTSTP);
                                 SetSignalHandler(SIGTSTP, OnSuspendSignal);
                                 onContinue();
                             }
                         }
                     });
    return notifier;
}

void CliSignals::unwatchSuspend()
{
    SetSignalHandler(SIGTSTP, SIG_DFL);
    SetSignalHandler(SIGCONT, SIG_DFL);
}

CliSignals::ExitAtOnce::ExitAtOnce()
{
    // The flag is set before g_signal is checked. A signal arriving after the set exits in the
    // handler, and one that came before is caught by the check.
    g_exitAtOnce = 1;
    if (g_signal != 0)
        ExitInterrupted();
}

CliSignals::ExitAtOnce::~ExitAtOnce() { g_exitAtOnce = 0; }
