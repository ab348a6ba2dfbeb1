#pragma once
// SIGTERM, SIGHUP and SIGINT for the window program: a session that ends, `kill`, or
// Ctrl-C in the terminal close the main window, so the preferences are written on the way
// out. The handler only writes one byte to a socket pair; the event loop reads the other end.
#include <functional>

class QWidget;

namespace CloseSignals {
// Installs the handlers; each signal then closes the message boxes and dialogs that wait
// for an answer, and then window, from the event loop: by calling close when it is given
// (the window's own way of closing without a question), otherwise as its title bar's
// close button does. False (with errno set) when the socket pair or a handler cannot be
// made; the program runs without.
bool closeOnSignal(QWidget *window, std::function<void()> close = {});
}  // namespace CloseSignals
