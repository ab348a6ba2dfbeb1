#pragma once
// Signals turned into events: a handler writes a byte into a socket pair, and the event
// loop reads the other end through a QSocketNotifier. orvelle-cli and the window both
// end this way on SIGINT, SIGTERM and SIGHUP.

// Installs handler for sig (interrupted calls restart); false when it cannot.
bool SetSignalHandler(int sig, void (*handler)(int));
// The same for each of the signals that end the program: SIGINT, SIGTERM and SIGHUP.
bool SetEndSignalHandler(void (*handler)(int));
// A non-blocking, close-on-exec socket pair: fds[1] for the handler, fds[0] for the
// event loop; false when it cannot be made.
bool MakeSignalPipe(int fds[2]);
