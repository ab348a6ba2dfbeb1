/*
 * Installs signal handlers through sigaction and makes the socket pair they write to. Each
 * function reports only success or failure, not which call failed.
 */
#include "shell/signalpipe.h"

#include <csignal>
#include <initializer_list>
#include <sys/socket.h>

bool SetSignalHandler(int sig, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // With SA_RESTART, slow system calls that the signal interrupts resume instead of failing with
    // EINTR; the empty mask blocks no other signal while the handler runs.
    sa.sa_flags = SA_RESTART;
    return ::sigaction(sig, &sa, nullptr) == 0;
}

bool SetEndSignalHandler(void (*handler)(int))
{
    // Stops at the first signal that cannot be set; handlers already installed for earlier signals
    // stay in place.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        if (!SetSignalHandler(sig, handler))
            return false;
    }
    return true;
}

bool MakeSignalPipe(int fds[2])
{
    return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) == 0;
}
