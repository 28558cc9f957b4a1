/*
 * Runs an event loop on a thread of its own that takes the CLIPBOARD selection and answers
 * requests for it. Callers queue an item, wake the loop through an event descriptor and wait on a
 * future; the loop applies the item at the server, then publishes it under `mutex_`, which also
 * guards the queue, the stop flag and the waits on the change count. Requests are served from that
 * item, small data at once and large data as transfers that advance when the requestor deletes a
 * property. Once started, the loop alone uses the connection, so its selection state needs no
 * lock, and it closes the connection as it ends.
 */
#include "framework/platform/linux/x11_clipboard_owner.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "framework/base/thread.h"
#include "framework/platform/linux/x11_errors.h"

namespace vesk_platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// A started thread's answer is awaited at most this long.
constexpr auto kAnswerLimit = std::chrono::seconds(5);

// What the predicate below looks for, handed through XIfEvent's untyped argument.
struct OwnProperty {
  Window window;
  Atom property;
};

// XIfEvent takes only the matching event out of the queue. Requests and notices that arrive
// meanwhile stay there for the loop.
Bool is_own_property_change(Display*, XEvent* event, XPointer argument) {
  const auto* wanted = reinterpret_cast<const OwnProperty*>(argument);
  return event->type == PropertyNotify && event->xproperty.window == wanted->window &&
         event->xproperty.atom == wanted->property;
}

// Takes the first positive process id among the answers. A failed query, or one without such an
// id, gives nullopt.
std::optional<pid_t> client_pid(Display* display, Window window) {
  XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(display, 1, &spec, &count, &ids) != Success) return std::nullopt;
  std::optional<pid_t> pid;
  for (long i = 0; i < count && !pid; ++i) {
    const pid_t found = XResGetClientPid(&ids[i]);
    if (found > 0) pid = found;
  }
  XResClientIdsDestroy(count, ids);
  return pid;
}

}  // namespace

std::expected<std::unique_ptr<ClipboardOwner>, std::string> ClipboardOwner::start(
    Display* display, const SelectionAtoms& atoms, const X11ClipboardOptions& options,
    const std::atomic<bool>& lost) {
  int fixes_event = 0, fixes_error = 0;
  if (!XFixesQueryExtension(display, &fixes_event, &fixes_error)) {
    XCloseDisplay(display);
    return std::unexpected(std::string("the X server lacks the XFixes extension"));
  }
  int res_event = 0, res_error = 0;
  const bool has_xres = XResQueryExtension(display, &res_event, &res_error);
  // Non-blocking, so that reading the counter cannot stall the event loop. Several wakes before
  // one read add up to a single wakeup.
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    XCloseDisplay(display);
    return std::unexpected(std::string("no event descriptor for the clipboard thread"));
  }
  // From here the owner holds both the connection and the descriptor; the failures above had to
  // close the connection themselves.
  std::unique_ptr<ClipboardOwner> owner(new ClipboardOwner(display, atoms, options, fixes_event, has_xres, wake, lost));
  auto thread = vesk::spawn_named("vesk-clipboard", [raw = owner.get()] { raw->run(); });
  // Returning destroys the owner. Its thread is not joinable then, so the destructor closes the
  // connection itself.
  if (!thread) return std::unexpected(thread.error());
  owner->thread_ = std::move(*thread);
  return owner;
}

ClipboardOwner::ClipboardOwner(Display* display, const SelectionAtoms& atoms, const X11ClipboardOptions& options,
                               int fixes_event, bool has_xres, int wake_fd, const std::atomic<bool>& lost)
    : display_(display),
      atoms_(atoms),
      options_(options),
      fixes_event_(fixes_event),
      has_xres_(has_xres),
      wake_fd_(wake_fd),
      lost_(lost) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
  // server_time() waits for a PropertyNotify on this window; without this mask it would never
  // come.
  XSelectInput(display_, window_, PropertyChangeMask);
  // Chosen before the first write of anyone else can happen, so none goes uncounted.
  XFixesSelectSelectionInput(display_, window_, atoms_.clipboard,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  // Pieces stay well inside the smallest request every server takes.
  const long max_request_bytes = XMaxRequestSize(display_) * 4;
  // XMaxRequestSize counts units of four bytes, and 1024 bytes are left for the request around the
  // data. A server limit of 65535 units is 262140 bytes, which gives pieces of 261116.
  piece_size_ = static_cast<std::size_t>(std::clamp<long>(max_request_bytes - 1024, 4096, 256 * 1024));
  XSync(display_, False);
}

// With a running thread, run() does the handover and closes the connection, and the join waits for
// both. The descriptor is closed last because the thread polls it until then.
ClipboardOwner::~ClipboardOwner() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wake_fd_, &one, sizeof one);
    thread_.join();
  } else {
    close_connection();
  }
  close(wake_fd_);
}

// Called from other threads: it blocks until the owner thread has applied the item. Called on the
// owner thread, as from the hook, it would wait for itself until the limit passes.
bool ClipboardOwner::set_contents(std::shared_ptr<const PasteboardItem> item) {
  if (lost_) return false;
  std::future<bool> done;
  {
    std::lock_guard lock(mutex_);
    commands_.push_back({std::move(item), {}});
    done = commands_.back().done.get_future();
  }
  // Written after the command is queued: the loop empties the counter first and looks at the queue
  // next, so a wake cannot be used up before its command is visible.
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(wake_fd_, &one, sizeof one);
  if (done.wait_for(kAnswerLimit) != std::future_status::ready) return false;
  return done.get();
}

std::shared_ptr<const PasteboardItem> ClipboardOwner::contents() const {
  std::lock_guard lock(mutex_);
  return contents_;
}

bool ClipboardOwner::wait_for_change(long above, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return change_count_.load() > above; });
}

// The hook has its own mutex and is copied before use. A call already prepared may therefore still
// reach the former hook after this returns.
void ClipboardOwner::set_hook(std::function<void(const ServedRequest&)> hook) {
  std::lock_guard lock(hook_mutex_);
  hook_ = std::move(hook);
}

void ClipboardOwner::count_change() {
  {
    // The count is atomic, yet it changes under the mutex: otherwise a waiter could test the old
    // value, miss the notification and sleep on.
    std::lock_guard lock(mutex_);
    ++change_count_;
  }
  changed_.notify_all();
}

void ClipboardOwner::run() {
  ErrorTrap trap(display_);  // a requestor that vanished mid-answer is no reason to report
  while (true) {
    handle_commands();
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      stop = stopping_;
    }
    if (stop || lost_) break;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      handle_event(event);
    }
    expire_transfers();
    wait_for_work();
  }
  if (!lost_) hand_over();
  // Whatever was asked after the connection was lost fails at once.
  std::lock_guard lock(mutex_);
  // A promise destroyed without a value would make the waiting caller's get() throw; false lets it
  // return normally.
  for (auto& command : commands_) command.done.set_value(false);
  commands_.clear();
  close_connection();
}

// On the thread that used the connection last: after a lost connection Xlib leaves the display
// to the thread that met the loss.
void ClipboardOwner::close_connection() {
  if (!lost_) XDestroyWindow(display_, window_);
  x11::close_display(display_, lost_);
}

void ClipboardOwner::handle_commands() {
  std::deque<Command> commands;
  {
    std::lock_guard lock(mutex_);
    commands.swap(commands_);
  }
  // Applied outside the lock, since apply() and count_change() take the same non-recursive mutex.
  for (auto& command : commands) command.done.set_value(apply(command.item));
}

Time ClipboardOwner::server_time() {
  // A zero-length append changes nothing but earns a PropertyNotify with the server's time.
  unsigned char nothing = 0;
  XChangeProperty(display_, window_, atoms_.time_probe, atoms_.integer, 8, PropModeAppend, &nothing, 0);
  OwnProperty wanted{window_, atoms_.time_probe};
  XEvent event;
  XIfEvent(display_, &event, is_own_property_change, reinterpret_cast<XPointer>(&wanted));
  return event.xproperty.time;
}

// The contents change only after the server has confirmed the new owner, so a write that fails
// here leaves the former item in place.
bool ClipboardOwner::apply(const std::shared_ptr<const PasteboardItem>& item) {
  if (lost_) return false;
  const Time now = server_time();
  if (lost_) return false;
  if (!item) {
    // Kept so that handle_event() can recognise the notice of this clear by its stamp and not
    // count it a second time.
    cleared_at_ = now;
    XSetSelectionOwner(display_, atoms_.clipboard, None, now);
    {
      std::lock_guard lock(mutex_);
      contents_.reset();
    }
    served_types_.clear();
    const bool cleared = XGetSelectionOwner(display_, atoms_.clipboard) == None;
    if (cleared) count_change();
    return cleared;
  }
  std::vector<Atom> types;
  for (const auto& entry : *item) {
    // An empty type gets None as a placeholder, so that an index into this list is also the index
    // of the item's entry.
    types.push_back(entry.type.empty() ? None : XInternAtom(display_, entry.type.c_str(), False));
  }
  XSetSelectionOwner(display_, atoms_.clipboard, window_, now);
  // The server ignores a change of owner with an outdated time and reports no error, so the result
  // has to be asked for.
  if (XGetSelectionOwner(display_, atoms_.clipboard) != window_) return false;
  owned_since_ = now;
  // The server's clock counts milliseconds: until it has moved on, a keystroke sent right after
  // this write would carry the same stamp as the change of owner and pass for a read of it.
  while (!lost_ && server_time() == now) std::this_thread::sleep_for(std::chrono::microseconds(200));
  // Requests that arrived since the change of owner are still queued, as this same thread handles
  // them. None can see the new atoms paired with the old item.
  served_types_ = std::move(types);
  {
    std::lock_guard lock(mutex_);
    contents_ = item;
  }
  // Counted after the item is in place, so a caller woken by the count finds the new contents.
  count_change();
  return true;
}

void ClipboardOwner::handle_event(XEvent& event) {
  // Extension events are numbered from a base known only at run time, so this one cannot be a case
  // of the switch below.
  if (event.type == fixes_event_ + XFixesSelectionNotify) {
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    if (notice.selection != atoms_.clipboard) return;
    // The application's own writes were counted when they were made; a notice of them, however
    // late, is not another writer.
    if (notice.owner == window_) return;
    // With a clear made at 7000, a notice of no owner stamped 7000 is skipped, while one stamped
    // 7350 counts. An owner whose window or connection went away has another subtype and counts
    // too.
    if (notice.owner == None && notice.subtype == XFixesSetSelectionOwnerNotify &&
        notice.selection_timestamp == cleared_at_) {
      return;
    }
    count_change();
    return;
  }
  switch (event.type) {
    case SelectionRequest:
      answer(event.xselectionrequest);
      break;
    case SelectionClear:
      // A clear that was queued before a newer write of ours must not drop that write.
      if (event.xselectionclear.selection == atoms_.clipboard &&
          XGetSelectionOwner(display_, atoms_.clipboard) != window_) {
        std::lock_guard lock(mutex_);
        // Transfers under way hold their own reference to the item and still run to their end.
        contents_.reset();
        served_types_.clear();
      }
      break;
    case PropertyNotify:
      // Only a deletion means that the requestor took the last piece. The pieces written here
      // raise PropertyNotify as well, with another state, and must not trigger the next one.
      if (event.xproperty.state == PropertyDelete) continue_transfer(event.xproperty.window, event.xproperty.atom);
      break;
    case SelectionNotify:
      // A refusal by the manager ends the wait as well; the event's property is not looked at.
      if (event.xselection.selection == atoms_.clipboard_manager) handover_answered_ = true;
      break;
    default:
      break;
  }
}

void ClipboardOwner::answer(const XSelectionRequestEvent& request) {
  // Clients from before ICCCM 2 name no property: the target is the property then.
  const Atom property = request.property == None ? request.target : request.property;
  const bool served = serve(request, property);
  // The requestor may be gone as soon as it has the answer: ask who it is first.
  auto report = served ? describe(request) : std::nullopt;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display_;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  // The data must be on the property before this event is sent, as the requestor reads it on
  // arrival. None tells it that the request was refused, which spares it waiting for its own
  // timeout.
  reply.xselection.property = served ? property : None;
  reply.xselection.time = request.time;
  XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
  XFlush(display_);
  // Called after the flush and with no lock held, so a slow hook does not delay this answer,
  // though it does delay the next request.
  if (report) report->second(report->first);
}

bool ClipboardOwner::serve(const XSelectionRequestEvent& request, Atom property) {
  std::shared_ptr<const PasteboardItem> item;
  {
    std::lock_guard lock(mutex_);
    item = contents_;
  }
  if (request.selection != atoms_.clipboard || !item) return false;
  // A request from before the selection was taken was meant for an earlier owner. With ownership
  // since 5000, a stamp of 4990 is refused and 5000 is served; CurrentTime carries no stamp and
  // passes.
  if (request.time != CurrentTime && request.time < owned_since_) return false;
  if (request.target == atoms_.targets) {
    // Xlib expects properties of format 32 as an array of long, even where long has 64 bits.
    std::vector<long> offered;
    for (Atom type : served_types_) {
      if (type != None) offered.push_back(static_cast<long>(type));
    }
    offered.push_back(static_cast<long>(atoms_.targets));
    offered.push_back(static_cast<long>(atoms_.timestamp));
    XChangeProperty(display_, request.requestor, property, atoms_.atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
    return true;
  }
  if (request.target == atoms_.timestamp) {
    const long since = static_cast<long>(owned_since_);
    XChangeProperty(display_, request.requestor, property, atoms_.integer, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&since), 1);
    return true;
  }
  const auto found = std::find(served_types_.begin(), served_types_.end(), request.target);
  // Without the test for None, such a target would match the placeholder of an entry with an empty
  // type. Of two entries with the same type, the first is served.
  if (request.target == None || found == served_types_.end()) return false;
  const auto entry = static_cast<std::size_t>(found - served_types_.begin());
  const auto& data = (*item)[entry].data;
  if (data.size() <= piece_size_) {
    XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace, data.data(),
                    static_cast<int>(data.size()));
    return true;
  }
  // Too large for one request: announce the size, then hand a piece each time the requestor
  // deletes the property.
  XSelectInput(display_, request.requestor, PropertyChangeMask);
  const long size = static_cast<long>(data.size());
  XChangeProperty(display_, request.requestor, property, atoms_.incr, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  // The transfer keeps the item alive, so a newer write cannot mix its data into this one. Nothing
  // of the data is sent yet: the first piece follows when the requestor deletes the announcement.
  transfers_.push_back(
      {request.requestor, property, request.target, item, entry, 0, Clock::now() + options_.request_limit});
  return true;
}

// With pieces of 261116 bytes, 600000 bytes go out as 261116, 261116 and 77768, then as an empty
// piece. That empty piece tells the requestor that the data is complete, and only then is the
// transfer dropped.
void ClipboardOwner::continue_transfer(Window window, Atom property) {
  auto it = std::find_if(transfers_.begin(), transfers_.end(),
                         [&](const Transfer& t) { return t.requestor == window && t.property == property; });
  if (it == transfers_.end()) return;
  const auto& data = (*it->item)[it->entry].data;
  const std::size_t piece = std::min(piece_size_, data.size() - it->offset);
  XChangeProperty(display_, window, property, it->type, 8, PropModeReplace, data.data() + it->offset,
                  static_cast<int>(piece));
  it->offset += piece;
  it->deadline = Clock::now() + options_.request_limit;
  if (piece == 0) {
    transfers_.erase(it);
    const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                  [&](const Transfer& t) { return t.requestor == window; });
    // The event mask belongs to the window, not to the property, so it stays while another
    // transfer to the same window still needs it.
    if (!more) XSelectInput(display_, window, NoEventMask);
  }
  XFlush(display_);
}

// A requestor that vanished or gave up never deletes the property, so only the deadline releases
// the item held for it. Each piece sent renews that deadline.
void ClipboardOwner::expire_transfers() {
  const auto now = Clock::now();
  std::erase_if(transfers_, [&](const Transfer& t) {
    if (t.deadline > now) return false;
    XSelectInput(display_, t.requestor, NoEventMask);
    return true;
  });
}

void ClipboardOwner::wait_for_work() {
  XFlush(display_);
  // Events that Xlib has already read into its own queue do not show on the socket; polling now
  // could leave a request waiting until something else arrives.
  if (XPending(display_) > 0) return;
  int timeout = -1;
  if (!transfers_.empty()) {
    auto first = std::min_element(transfers_.begin(), transfers_.end(), [](const Transfer& a, const Transfer& b) {
                   return a.deadline < b.deadline;
                 })->deadline;
    // Rounded up: 0.4 ms left becomes 1, where rounding down would give 0 and a busy loop until
    // the deadline. A deadline already passed is held at 0, because poll takes a negative timeout
    // as endless.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
    timeout = static_cast<int>(std::max<long>(left, 0));
  }
  pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  poll(fds, 2, timeout);
  if (fds[1].revents & POLLIN) {
    std::uint64_t count = 0;
    // Resets the counter; left unread, it would make each later poll return at once.
    [[maybe_unused]] auto got = read(wake_fd_, &count, sizeof count);
  }
}

// X11 clipboard data lives only while its owner runs. A clipboard manager that speaks
// SAVE_TARGETS copies it, so the user's clipboard outlives the application.
void ClipboardOwner::hand_over() {
  std::shared_ptr<const PasteboardItem> item;
  {
    std::lock_guard lock(mutex_);
    item = contents_;
  }
  if (!item || XGetSelectionOwner(display_, atoms_.clipboard) != window_ ||
      XGetSelectionOwner(display_, atoms_.clipboard_manager) == None) {
    return;
  }
  std::vector<long> saved;
  for (Atom type : served_types_) {
    if (type != None) saved.push_back(static_cast<long>(type));
  }
  // The list of types to save goes on this owner's own window, where the manager reads it as the
  // parameter of SAVE_TARGETS.
  XChangeProperty(display_, window_, atoms_.transfer, atoms_.atom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(saved.data()), static_cast<int>(saved.size()));
  XConvertSelection(display_, atoms_.clipboard_manager, atoms_.save_targets, atoms_.transfer, window_, CurrentTime);
  XFlush(display_);
  const auto deadline = Clock::now() + options_.handover_limit;
  // The manager fetches the data with ordinary selection requests, so events must go on being
  // handled here until its final answer or the deadline. Merely waiting would leave those requests
  // unanswered.
  while (!handover_answered_ && Clock::now() < deadline) {
    while (XPending(display_) > 0 && !handover_answered_) {
      XEvent event;
      XNextEvent(display_, &event);
      handle_event(event);
    }
    if (handover_answered_) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::max<long>(left, 0)));
  }
}

std::optional<std::pair<ServedRequest, std::function<void(const ServedRequest&)>>> ClipboardOwner::describe(
    const XSelectionRequestEvent& request) {
  std::function<void(const ServedRequest&)> hook;
  {
    std::lock_guard lock(hook_mutex_);
    hook = hook_;
  }
  // Without a hook the atom name and the process id are not looked up at all.
  if (!hook) return std::nullopt;
  ServedRequest served{atom_name(display_, request.target), request.requestor, std::nullopt,
                       request.time != CurrentTime && request.time == owned_since_};
  if (has_xres_) served.requestor_pid = client_pid(display_, request.requestor);
  return std::pair{std::move(served), std::move(hook)};
}

}  // namespace vesk_platform::x11
