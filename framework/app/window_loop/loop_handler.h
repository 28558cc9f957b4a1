#pragma once
// The windowed loop's one handler: how each shell event is routed, what the application's
// resumption (its start among them), suspension, a memory warning and the loop's end do, and the
// end of the run. Main thread only.
#include <cstdint>

#include "framework/app/shell/shell.h"
#include "framework/app/window_input/input_records.h"
#include "framework/app/window_loop/windowed_loop.h"

namespace vesk_app {

// The callback the shell runs: a wake-up only ends the shell's wait (the queue it filled was
// drained before it was reported); every other event goes to `handle_host_event`.
void on_shell_event(WindowedLoop& loop, const ShellEvent& event, ShellEventLoop& event_loop);
void handle_host_event(WindowedLoop& loop, const ShellEvent& event, ShellEventLoop& event_loop);

// One Lifecycle event (`kLifecycleSuspended` and the other kinds of the host events) to the
// window's UI; a dispatch error is dropped.
void deliver_lifecycle(WindowedLoop& loop, HostWindow& window, std::uint8_t kind);

// Records the message as the run's error and asks the shell to leave the loop.
void end_loop_with_error(WindowedLoop& loop, ShellEventLoop& event_loop, std::string message);

// The end of the run, at most once: the capture of a run that names a capture path (its failure
// the run's error unless it has one), the menu-bar item and main menu, the mailbox registration,
// then every window from the last to the first (its presenter, then its UI).
void finish_run(WindowedLoop& loop);

}  // namespace vesk_app
