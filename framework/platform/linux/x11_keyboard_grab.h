#pragma once
// Who holds the keyboard of an X session. Password prompts and screen lockers take an active
// grab of the whole keyboard; while one does, nothing may be typed for the user and no shortcut
// may start a recording. The shortcut listener's own chord grab is an active keyboard grab too,
// so it publishes when it holds one, and the probes leave it out.
#include <chrono>
#include <functional>

// Xlib's own header defines macros such as None and Bool; callers include it where they need it.
typedef struct _XDisplay Display;

namespace vesk_platform::x11 {

// Whether another client holds an active grab of the keyboard, asked by trying to take one from
// `display`. A grab that can be taken is given back at once, and the server has done so before
// this returns, so a prompt that grabs just after finds the keyboard free; it freezes the
// keyboard meanwhile, so keys typed in between wait in the server and then go where they would
// have gone. Must not be asked while this connection's own client holds a grab.
bool keyboard_grabbed_by_another(Display* display);

namespace own_grab {
// The shortcut listener took or let go of a chord's grab.
void held(bool on);
// While it holds one, no other client can hold the keyboard.
bool is_held();

// The application's own key events (a paste chord) sent while the listener holds a chord's grab
// would go to the listener instead of the focused window. While a Loan lives, the listener lets
// go of its grab; when the last one ends, it takes the keyboard back if the chord's key is still
// down, so that the rest of the key stays swallowed.
class Loan {
 public:
  // Waits at most `limit` for the listener to let go; without a grab held, at once. The end
  // waits as long at most for the listener to have taken the keyboard back.
  explicit Loan(std::chrono::milliseconds limit);
  ~Loan();
  Loan(const Loan&) = delete;
  Loan& operator=(const Loan&) = delete;

 private:
  std::chrono::milliseconds limit_;
};

// For the listener: how to wake its thread (empty: no listener), whether a loan is asked for,
// that it has let go for the loans asked, and that it is done with them once they ended.
void set_waker(std::function<void()> wake);
bool loan_asked();
void let_go();
void taken_back();
}  // namespace own_grab

}  // namespace vesk_platform::x11
