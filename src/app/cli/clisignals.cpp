#include "app/cli/clisignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t g_signal = 0;
int g_fds[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler
int g_suspendFds[2] = {-1, -1};  // the same for SIGTSTP ('T') and SIGCONT ('C')

void OnSuspendSignal(int sig)
{
    const int saved = errno;
    const char byte = sig == SIGTSTP ? 'T' : 'C';
    [[maybe_unused]] const ssize_t n = ::write(g_suspendFds[1], &byte, 1);
    errno = saved;
}

bool SetHandler(int sig, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(sig, &sa, nullptr) == 0;
}

volatile sig_atomic_t g_exitAtOnce = 0;

const char InterruptedText[] = "orvelle-cli: interrupted.\n";

[[noreturn]] void ExitInterrupted()
{
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, InterruptedText, sizeof InterruptedText - 1);
    ::_exit(130);
}

void OnSignal(int sig)
{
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
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return false;
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(sig, &sa, nullptr) != 0)
            return false;
    }
    return true;
}

bool CliSignals::interrupted() { return g_signal != 0; }

QSocketNotifier *CliSignals::watch(QObject *parent, std::function<void()> onSignal)
{
    auto *notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [onSignal = std::move(onSignal)] {
        char buffer[64];
        while (::read(g_fds[0], buffer, sizeof buffer) > 0) {
        }
        onSignal();
    });
    return notifier;
}

QSocketNotifier *CliSignals::watchSuspend(QObject *parent, std::function<void()> onSuspend,
                                          std::function<void()> onContinue)
{
    if (g_suspendFds[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_suspendFds) != 0)
        return nullptr;
    if (!SetHandler(SIGTSTP, OnSuspendSignal) || !SetHandler(SIGCONT, OnSuspendSignal))
        return nullptr;
    auto *notifier = new QSocketNotifier(g_suspendFds[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent,
                     [onSuspend = std::move(onSuspend), onContinue = std::move(onContinue)] {
                         char buffer[64];
                         ssize_t n;
                         while ((n = ::read(g_suspendFds[0], buffer, sizeof buffer)) > 0) {
                             for (ssize_t i = 0; i < n; ++i) {
                                 if (buffer[i] != 'T') {
                                     onContinue();
                                     continue;
                                 }
                                 onSuspend();
                                 // Stop here, as the terminal asked; SIGCONT goes on from here.
                                 SetHandler(SIGTSTP, SIG_DFL);
                                 ::raise(SIGTSTP);
                                 SetHandler(SIGTSTP, OnSuspendSignal);
                                 onContinue();
                             }
                         }
                     });
    return notifier;
}

void CliSignals::unwatchSuspend()
{
    SetHandler(SIGTSTP, SIG_DFL);
    SetHandler(SIGCONT, SIG_DFL);
}

CliSignals::ExitAtOnce::ExitAtOnce()
{
    g_exitAtOnce = 1;
    if (g_signal != 0)
        ExitInterrupted();
}

CliSignals::ExitAtOnce::~ExitAtOnce() { g_exitAtOnce = 0; }
