/*
 * Plays the owner's side of an X11 selection transfer with answers a test can delay, withhold or
 * split. The constructor takes the CLIPBOARD and starts a thread; from then on serve() reads the
 * requests, answer() picks the scripted way, and next_piece() continues INCR transfers each time
 * the requestor deletes the property. Delayed answers wait in due_ and run on that same thread, so
 * only the byte counter is shared with the test while it runs. The destructor wakes the thread
 * through an eventfd and joins it before closing the connection.
 */
#pragma once
// Another program that owns the CLIPBOARD, scripted by a test: it offers a list of targets and
// answers each at once, late, never, or in INCR pieces that trickle in or flood, the way slow,
// hung or hostile owners on a user's desktop do. It runs on its own connection and thread.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vesk_platform::testing_owners {

struct ScriptedTarget {
  // Never gives no reply, not even a refusal. Trickle repeats its piece for as long as the
  // requestor keeps deleting the property and has no end. Flood sends pieces without delay until
  // `total` is reached, then the empty piece that ends the transfer.
  enum class Way { Whole, Never, Trickle, Flood };
  std::string target;
  Way way = Way::Whole;
  // Whole: the answer; Trickle and Flood: one piece.
  std::string data{};
  // Whole: the wait before the answer; Trickle: the wait before each piece.
  std::chrono::milliseconds delay{0};
  // Flood: the bytes sent in all before the end of the transfer.
  std::size_t total = 0;
};

class ScriptedOwner {
 public:
  using Clock = std::chrono::steady_clock;

  // `targets_delay`: how long the owner takes to say which targets it offers.
  ScriptedOwner(const std::string& display, std::vector<ScriptedTarget> targets,
                std::chrono::milliseconds targets_delay = std::chrono::milliseconds(0))
      : display_(XOpenDisplay(display.c_str())), targets_(std::move(targets)), targets_delay_(targets_delay) {
    // Never mapped: it exists to own the selection and receive its events.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    targets_atom_ = XInternAtom(display_, "TARGETS", False);
    incr_ = XInternAtom(display_, "INCR", False);
    // Same order as targets_, so one index serves both lists.
    for (const auto& t : targets_) atoms_.push_back(XInternAtom(display_, t.target.c_str(), False));
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    // Waits for the server to handle the requests, so the ownership is in place before the
    // constructor returns and a test asks for the clipboard.
    XSync(display_, False);
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    // Started last, once all that serve() reads has been set.
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedOwner() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto wrote = write(stop_fd_, &one, sizeof one);
    // The thread uses both the display and the eventfd, so neither may be closed before it has
    // ended.
    thread_.join();
    close(stop_fd_);
    XCloseDisplay(display_);
  }
  // The thread holds `this`, so the object must stay where it is.
  ScriptedOwner(const ScriptedOwner&) = delete;
  ScriptedOwner& operator=(const ScriptedOwner&) = delete;

  // The data bytes written for requestors so far.
  std::size_t bytes_served() const { return served_.load(); }

 private:
  struct Transfer {
    Window requestor;
    Atom property;
    // Index into targets_ and atoms_.
    std::size_t target;
    std::size_t sent = 0;
  };
  struct Due {
    Clock::time_point at;
    std::function<void()> action;
  };

  // Tells the requestor that its answer is in `property`, or with None that the request is
  // refused. The other fields repeat the request so that the requestor can match the reply to it.
  void notify(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }

  void put(Window window, Atom property, Atom type, const std::string& data) {
    XChangeProperty(display_, window, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    // Counts pieces and whole answers; the target list and the INCR announcement bypass put() and
    // are left out.
    served_ += data.size();
  }

  void answer(const XSelectionRequestEvent& request) {
    if (request.target == targets_atom_) {
      // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
      std::vector<long> offered;
      for (Atom a : atoms_) offered.push_back(static_cast<long>(a));
      offered.push_back(static_cast<long>(targets_atom_));
      // Captures copies: with a delay this runs after answer() has returned and the event is gone.
      later(targets_delay_, [this, request, offered] {
        XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
        notify(request, request.property);
      });
      return;
    }
    const auto found = std::find(atoms_.begin(), atoms_.end(), request.target);
    if (found == atoms_.end()) return notify(request, None);
    const std::size_t index = static_cast<std::size_t>(found - atoms_.begin());
    const ScriptedTarget& target = targets_[index];
    switch (target.way) {
      case ScriptedTarget::Way::Never:
        return;
      case ScriptedTarget::Way::Whole:
        later(target.delay, [this, request, index] {
          put(request.requestor, request.property, request.target, targets_[index].data);
          notify(request, request.property);
        });
        return;
      case ScriptedTarget::Way::Trickle:
      case ScriptedTarget::Way::Flood: {
        // Asked for before the property is written: without it the server would not report the
        // deletions that drive next_piece().
        XSelectInput(display_, request.requestor, PropertyChangeMask);
        // The size announced for the transfer, far more than a test needs to send, and a long for
        // the same reason as the target list.
        const long size = 0x7fffffff;
        XChangeProperty(display_, request.requestor, request.property, incr_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        transfers_.push_back({request.requestor, request.property, index});
        notify(request, request.property);
        return;
      }
    }
  }

  // The requestor deleted the property: it wants the next piece.
  void next_piece(Window window, Atom property) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const Transfer& t) { return t.requestor == window && t.property == property; });
    // Deletions that belong to no running INCR transfer, such as those after a whole answer, are
    // ignored.
    if (it == transfers_.end()) return;
    const ScriptedTarget& target = targets_[it->target];
    if (target.way == ScriptedTarget::Way::Trickle) {
      // Takes the index by value, since transfers_ may change before the delay is over.
      later(target.delay, [this, window, property, index = it->target] {
        put(window, property, atoms_[index], targets_[index].data);
        XFlush(display_);
      });
      return;
    }
    // Checked before sending, and pieces go out whole: with a total of 10 and pieces of 4, three
    // are sent (12 bytes) and the fourth deletion gets the empty one.
    if (it->sent >= target.total) {
      put(window, property, atoms_[it->target], "");
      transfers_.erase(it);
    } else {
      put(window, property, atoms_[it->target], target.data);
      it->sent += target.data.size();
    }
    XFlush(display_);
  }

  // Without a delay the action runs inside this call, before the next event is read; otherwise
  // serve() runs it once it is due.
  void later(std::chrono::milliseconds delay, std::function<void()> action) {
    if (delay.count() == 0) return action();
    due_.push_back({Clock::now() + delay, std::move(action)});
  }

  void serve() {
    while (true) {
      const auto now = Clock::now();
      for (std::size_t i = 0; i < due_.size();) {
        if (due_[i].at > now) {
          ++i;
          continue;
        }
        // Moved out and erased before it runs, so an action could add to due_ without disturbing
        // itself. `i` stays, as the next entry has moved into its place.
        auto action = std::move(due_[i].action);
        due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(i));
        action();
      }
      // Must be drained before poll: events Xlib has already read into its own queue no longer
      // make the socket readable.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
        if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
          next_piece(event.xproperty.window, event.xproperty.atom);
        }
      }
      XFlush(display_);
      // With nothing due, -1 lets poll wait until an event or the stop signal arrives.
      int timeout = -1;
      for (const auto& d : due_) {
        // Rounded up: 0.4 ms left as 0 would make the loop spin until the time came. An overdue
        // action gives a negative number, raised to 0 below because poll would take it as no
        // limit.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(d.at - Clock::now()).count();
        timeout = timeout < 0 ? static_cast<int>(std::max<long>(left, 0))
                              : std::min(timeout, static_cast<int>(std::max<long>(left, 0)));
      }
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      poll(fds, 2, timeout);
      // Actions still waiting in due_ are dropped.
      if (fds[1].revents & POLLIN) return;
    }
  }

  Display* display_;
  std::vector<ScriptedTarget> targets_;
  std::chrono::milliseconds targets_delay_;
  std::vector<Atom> atoms_;
  Window window_ = 0;
  Atom clipboard_ = 0, targets_atom_ = 0, incr_ = 0;
  int stop_fd_ = -1;
  // Atomic because the test reads it while the thread is adding to it.
  std::atomic<std::size_t> served_{0};
  std::vector<Transfer> transfers_;
  std::vector<Due> due_;
  std::thread thread_;
};

}  // namespace vesk_platform::testing_owners
