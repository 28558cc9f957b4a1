#pragma once
// A system quit request (SIGTERM, SIGINT, SIGHUP) as a quit-request command instead of the end of
// the process, while a windowed run has its sink registered.
//
// The signal handler only writes to an eventfd: nothing else is async-signal-safe. The loop polls
// that descriptor and calls `answer_quit_requests` on the main thread, which posts the command. With
// no sink registered the handler restores the default disposition and raises the signal again, so
// the process ends as it would have without the hook.
//
// A signal that already has a handler, or that the calling thread blocks (a signalfd reader), is
// left alone: the line "vesk: the app delegate already answers applicationShouldTerminate:; system
// quits end the app without a quit request" is printed once to standard error.

namespace vesk_app {

// Installs the hook once per process; later calls do nothing.
void install_terminate_hook();

// The eventfd the handler writes to, or -1 before the hook is installed.
int terminate_hook_fd();

// Reads the pending requests; when any were pending and a sink is registered, posts one quit
// request to it. Returns whether any request was pending.
bool answer_quit_requests();

}  // namespace vesk_app
