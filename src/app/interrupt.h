#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP (the terminal closed) end a run as
// closing the window does, with the normal shutdown, but with an exit code of
// their own (130, 143 and 129, as a shell reports a program ended by them), so
// that a script can tell an
// interrupted run from a finished one. The handler only notes the signal;
// the main loop, the freezes of the test scripts, the headless runs and the
// watch over the first-run dialogs look at it.
namespace vorblix::app {

// Installs the handler for the three signals. Before SDL starts: SDL then keeps
// it instead of its own.
void catch_interrupts();

// Ignores SIGPIPE and SIGXFSZ (POSIX), so that a log reader that goes away
// (the end of "| head") or a file-size limit (ulimit -f) ends nothing: the
// write fails instead, as on a full disk, and is handled as such (the line
// dropped, the old file kept), and the run saves its records and exits as
// it would have.
void ignore_failing_write_signals();

// The signal that asked the run to end, 0 when none came.
int interrupt_signal();

// True once the run is asked to stop: a signal came that the shutdown has
// not taken as its start (take_stop_signals), or the window was closed (a
// quit event waiting in SDL's queue). What waits on the main thread (a test
// freeze, a file lock) ends at once then.
bool stop_requested();
// The shutdown begins: the signals come so far are the run's normal end
// from here on, as the window's close is once its event is handled, so the
// shutdown's wait for the records is given its time; only a further signal
// (or close) ends that wait.
void take_stop_signals();

// A run's exit code: exit_code as it stands when it is not 0 or no signal
// came, else 130 after SIGINT, 143 after SIGTERM and 129 after SIGHUP.
int interrupted_exit_code(int exit_code);

}  // namespace vorblix::app
