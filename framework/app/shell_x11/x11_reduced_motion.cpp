/*
 * Reads the desktop's animation setting from the XSETTINGS manager over an X connection of its own
 * and notifies a callback when the answer may have changed. Opening interns the atoms and finds
 * the manager; reading fetches the manager's property and parses it; a watcher thread turns X
 * events into notifications that carry no value, so the listener reads again. One mutex guards the
 * manager window, the callback and the X calls that reading and event draining make, while the
 * thread waits in poll without it.
 */
#include "framework/app/shell_x11/x11_reduced_motion.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

#include "framework/platform/linux/x11_property.h"
#include "framework/platform/linux/x11_errors.h"

namespace vesk_app {
namespace {

// A cursor over the property's bytes. Its reads check nothing themselves, so the parser calls
// has() before it moves on.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}
  // Subtracting avoids an overflow of at_ + count, but holds only while at_ is not past the end.
  bool has(std::size_t count) const { return bytes_.size() - at_ >= count; }
  std::uint32_t u32() {
    const std::uint8_t* p = bytes_.data() + at_;
    at_ += 4;
    return big_ ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
                : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
  }
  std::uint16_t u16() {
    const std::uint8_t* p = bytes_.data() + at_;
    at_ += 2;
    return static_cast<std::uint16_t>(big_ ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
  }
  std::uint8_t u8() { return bytes_[at_++]; }
  std::string text(std::size_t length) {
    std::string value(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return value;
  }
  void skip(std::size_t count) { at_ += count; }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_;
  std::size_t at_ = 0;
};

// Rounds up to a multiple of four, as XSETTINGS pads names and strings: 5 becomes 8, and 8 stays
// 8.
constexpr std::size_t padded(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

}  // namespace

std::optional<std::map<std::string, std::int32_t>> parse_xsettings_integers(std::span<const std::uint8_t> bytes) {
  // The header takes 12 bytes: byte order and padding (4), serial (4) and count (4). This one
  // check covers the reads up to the loop.
  if (bytes.size() < 12) return std::nullopt;
  Reader reader(bytes, bytes[0] == 1);
  reader.skip(4);
  (void)reader.u32();  // serial
  const std::uint32_t count = reader.u32();
  std::map<std::string, std::int32_t> integers;
  // The count comes from the property, so it sizes no allocation; a count too large for the data
  // ends at a failed has().
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!reader.has(4)) return std::nullopt;
    const std::uint8_t type = reader.u8();
    reader.skip(1);
    const std::uint16_t name_length = reader.u16();
    // Covers the padded name and the serial after it. For "Gtk/EnableAnimations", 20 letters, that
    // is 20 + 4 = 24 bytes.
    if (!reader.has(padded(name_length) + 4)) return std::nullopt;
    std::string name = reader.text(name_length);
    reader.skip(padded(name_length) - name_length);
    (void)reader.u32();  // last change serial
    switch (type) {
      case 0:
        if (!reader.has(4)) return std::nullopt;
        // An integer; a name that occurs twice keeps its last value.
        integers[std::move(name)] = static_cast<std::int32_t>(reader.u32());
        break;
      // A string: its length, then its padded bytes. It is stepped over so that the next entry
      // starts at the right offset.
      case 1: {
        if (!reader.has(4)) return std::nullopt;
        const std::uint32_t length = reader.u32();
        if (!reader.has(padded(length))) return std::nullopt;
        reader.skip(padded(length));
        break;
      }
      // A colour: four 16-bit channels, 8 bytes, also stepped over.
      case 2:
        if (!reader.has(8)) return std::nullopt;
        reader.skip(8);
        break;
      // An unknown type has no known length, so the entries after it cannot be found and the whole
      // value is rejected.
      default: return std::nullopt;
    }
  }
  return integers;
}

bool reduce_motion_of(const std::map<std::string, std::int32_t>& integers) {
  for (const char* name : {"Gtk/EnableAnimations", "Net/EnableAnimations"}) {
    // The first name present decides, even against the second: Gtk 1 with Net 0 gives false.
    if (const auto found = integers.find(name); found != integers.end()) return found->second == 0;
  }
  return false;
}

std::expected<std::shared_ptr<X11ReducedMotionSource>, std::string> X11ReducedMotionSource::open(
    const std::string& display_name) {
  vesk_platform::x11::install_error_handlers();
  std::shared_ptr<X11ReducedMotionSource> source(new X11ReducedMotionSource());
  source->display_ = vesk_platform::x11::open_display(display_name, source->lost_);
  if (source->display_ == nullptr) return std::unexpected("cannot open display \"" + display_name + "\"");
  Display* display = source->display_;
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
  source->selection_ = XInternAtom(display, selection.c_str(), False);
  source->settings_atom_ = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
  source->manager_atom_ = XInternAtom(display, "MANAGER", False);
  // A new manager announces itself with a MANAGER client message to the root window.
  XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
  source->stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // follow_manager expects the mutex to be held, here too, although no watcher runs yet.
  std::lock_guard lock(source->mutex_);
  source->follow_manager();
  return source;
}

X11ReducedMotionSource::~X11ReducedMotionSource() {
  // The thread polls the eventfd and uses the display, so it is woken and joined before either is
  // closed.
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_fd_, &one, sizeof one);
    watcher_.join();
  }
  if (stop_fd_ >= 0) ::close(stop_fd_);
  vesk_platform::x11::close_display(display_, lost_);
}

unsigned long X11ReducedMotionSource::follow_manager() {
  // The grab keeps other clients from acting between the owner query and the event selection.
  // Otherwise a manager could leave in that gap and its DestroyNotify would be missed.
  XGrabServer(display_);
  const Window owner = XGetSelectionOwner(display_, selection_);
  if (owner != 0 && owner != manager_window_) {
    vesk_platform::x11::ErrorTrap trap(display_);
    // The manager's window going away ends it; its property changes are new values.
    XSelectInput(display_, owner, StructureNotifyMask | PropertyChangeMask);
    (void)trap.sync_and_take();
  }
  XUngrabServer(display_);
  // Sends the ungrab now; left in Xlib's buffer, it would keep the other clients blocked.
  XFlush(display_);
  manager_window_ = owner;
  return owner;
}

bool X11ReducedMotionSource::read() {
  std::lock_guard lock(mutex_);
  // Looks the owner up again, so a read is right even before the watcher has handled a change of
  // manager.
  follow_manager();
  if (manager_window_ == 0) return false;
  // The manager may have gone since; its window is then missing.
  vesk_platform::x11::ErrorTrap trap(display_);
  const auto settings = vesk_platform::read_window_property(display_, manager_window_, settings_atom_, settings_atom_, 1 << 20);
  (void)trap.sync_and_take();
  if (!settings) return false;
  const std::vector<std::uint8_t>& bytes = settings->bytes;
  const auto integers = parse_xsettings_integers(bytes);
  return integers ? reduce_motion_of(*integers) : false;
}

void X11ReducedMotionSource::watch(std::function<void()> changed) {
  {
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
  }
  // The thread starts once; a later call only replaces the callback.
  if (!watcher_.joinable()) watcher_ = std::thread([this] { watch_loop(); });
}

void X11ReducedMotionSource::watch_loop() {
  for (;;) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is tried again.
    if (::poll(fds, 2, -1) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0 || lost_) return;
    bool notify = false;
    std::function<void()> changed;
    {
      std::lock_guard lock(mutex_);
      // Drains the whole queue, since poll sees only the socket and not events Xlib has already
      // read. Several changes in one batch give one notification.
      while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == settings_atom_) notify = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == manager_window_) {
          // Forgotten first, so that follow_manager selects events on the next owner even if the
          // server reuses the window id.
          manager_window_ = 0;
          notify = true;
        }
        // A MANAGER message carries the selection atom in data.l[1]; managers of other selections
        // are ignored.
        if (event.type == ClientMessage && event.xclient.message_type == manager_atom_ &&
            static_cast<Atom>(event.xclient.data.l[1]) == selection_) {
          notify = true;
        }
      }
      if (notify) follow_manager();
      changed = changed_;
    }
    // Called on a copy and outside the lock, so the callback may call read() or watch(), which
    // take the same mutex.
    if (notify && changed) changed();
  }
}

}  // namespace vesk_app
