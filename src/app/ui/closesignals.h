#pragma once
// SIGTERM, SIGHUP and SIGINT for the window program: a session that ends, `kill`, or
// Ctrl-C in the terminal close the main window as its title bar's close button does, so
// the preferences are written on the way out. The handler only writes one byte to a
// socket pair; the event loop reads the other end.
class QWidget;

namespace CloseSignals {
// Installs the handlers; each signal then closes window from the event loop. False (with
// errno set) when the socket pair or a handler cannot be made; the program runs without.
bool closeOnSignal(QWidget *window);
}  // namespace CloseSignals
