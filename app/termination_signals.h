#pragma once
// Termination signals (SIGTERM from a shutdown or a service manager, SIGHUP when the
// terminal goes, SIGINT) return a working press and close the main window without a
// question, whatever the window is doing: a question or any other box or dialog open, a
// journal being written.
//
// The handler only writes a byte into a pipe. A thread of its own reads it and, holding the
// station, performs Return at once, so the exchange carries it to the controller at its next
// pass even while the window's thread is busy; then it asks the window's thread to close the
// window, which closes whatever box is open first. Should the window's thread not end the
// program within `kLongestCloseSeconds`, that thread ends the process itself, the return
// having gone out.
namespace app {

class TMainForm;

constexpr int kLongestCloseSeconds = 15;

// Sends the termination signals to `window` from now on (one window at a time); a window
// being destroyed is forgotten by its destructor.
void closeOnTerminationSignals(TMainForm& window);
// Forgets `window` if it is the one the signals go to.
void forgetTerminationWindow(const TMainForm* window);
// The window has run its close sequence (the signals' thread stops waiting for it).
void terminationWindowClosed();

}  // namespace app
