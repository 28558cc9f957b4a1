#pragma once
// The application's own key events (text insertion's keystrokes and paste chords) go to X through
// XTest, and the shortcut listener must neither react to them nor swallow them. XTest events carry
// nothing that says who sent them, so every own event goes through `send_own_key_event`, which
// counts it before sending; the listener takes each count off when the event comes back to it from
// the XTest device. Events from a physical keyboard are never taken for own events.
//
// Counts are kept only while a listener runs in this process (one that never sees the events
// would leave them behind), and they are forgotten when it stops.
// Xlib's own header defines macros such as None and Bool; callers include it where they need it.
typedef struct _XDisplay Display;

namespace vesk_platform::x11 {

// Sends one key transition of X key code `keycode` through XTest on `display`, marked as the
// application's own, and flushes it. False when the server has no XTest.
bool send_own_key_event(Display* display, unsigned int keycode, bool press);

// For the listener.
namespace own_events {
// A listener starts or stops watching; the last one to stop forgets every count.
void listening(bool on);
// An event from the XTest device came in: true, and one count less, when it was one of ours.
bool take(unsigned int keycode, bool press);
// The own events sent and not yet seen by the listener.
unsigned int pending();
}  // namespace own_events

}  // namespace vesk_platform::x11
