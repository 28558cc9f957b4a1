#pragma once
// What the application asked for since the loop's last iteration: the menu activations and
// menu-bar item clicks the mailbox collected, and the queued window commands. Main thread only.
#include "framework/app/shell/shell.h"
#include "framework/app/window_loop/windowed_loop.h"

namespace vesk_app {

// Tray clicks become tray notices; an activation id is looked up in the menu-bar item's table
// ("vesk.tray" ids) or the main menu's ("vesk.bar" ids); "vesk.quit" asks the application to quit,
// an id found posts its action, any other is dropped.
void handle_mailbox_messages(WindowedLoop& loop);

// Applies the whole command queue in order. A command naming no window does nothing. An error of a
// show or of the menu-bar item's icon or tooltip ends the run through `fail_loop`, drops the
// commands after it and returns false.
bool apply_window_commands(WindowedLoop& loop, ShellEventLoop& event_loop);

}  // namespace vesk_app
