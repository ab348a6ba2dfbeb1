#include "app/ui/closesignals.h"

#include "shell/signalpipe.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: when the pair is full, the window has been told already.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[1], &byte, 1);
    errno = saved;
}
}  // namespace

bool CloseSignals::closeOnSignal(QWidget *window, std::function<void()> close)
{
    if (g_fds[0] < 0 && !MakeSignalPipe(g_fds))
        return false;
    auto *notifier = new QSocketNotifier(g_fds[0], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target, close] {
        char buffer[64];
        while (::read(g_fds[0], buffer, sizeof buffer) > 0) {
        }
        if (!target)
            return;
        // A message box or dialog waiting for an answer is closed first (as its close
        // button would), so the window's own closing is not held up behind it.
        for (int guard = 0; guard < 16; ++guard) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == target)
                break;
            modal->close();
        }
        if (close)
            close();
        else
            target->close();
    });
    return SetEndSignalHandler(OnSignal);
}
