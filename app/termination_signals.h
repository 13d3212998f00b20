#pragma once
// Termination signals (SIGTERM from a shutdown or a service manager, SIGHUP when the
// terminal goes, SIGINT) close the main window as its own close does, so a working press is
// returned before the program ends. The handler only writes a byte into a pipe; the main
// thread reads it through the event loop and closes the window there.
namespace app {

class TMainForm;

// Installs the handlers for the life of the process; the window must outlive the event loop.
void closeOnTerminationSignals(TMainForm& window);

}  // namespace app
