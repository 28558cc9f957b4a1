#pragma once
// The view layer's handle on one mounted hosted window (main thread only, shared by reference
// count): live while the window is mounted, disposed with it. While live it holds the window, the
// generation it was mounted with, a snapshot of the world taken at the world's change tick and a
// Signal that moves whenever the snapshot is replaced, so that bindings re-read the world then
// and only then.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/host/linked.h"
#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/ecs/tick.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui {

enum class RuntimeErrorKind : std::uint8_t {
  Disposed,          // "Runtime handle is disposed"
  NoLiveSnapshot,    // "Runtime handle has no live snapshot"
  RouteBusy,         // "a different Runtime input route is already active"
  StaleGeneration,   // "stale Runtime generation {}; mounted generation is {}"
  AlreadyDisposed,   // "Runtime handle already disposed"
  NoSnapshot,        // "Runtime handle holds no snapshot"
  RouteNotActive,    // "the Runtime input route is not active"
  RouteCommitted,    // "the Runtime input route is already committed"
  RouteAborted,      // "the Runtime input route is already aborted"
  BindingDisposed,   // "the Runtime Binding is disposed"
};

struct RuntimeError {
  RuntimeErrorKind kind = RuntimeErrorKind::Disposed;
  std::uint64_t given = 0;    // the stale generation
  std::uint64_t mounted = 0;  // the generation the window was mounted with
  bool operator==(const RuntimeError&) const = default;
};

std::string to_string(const RuntimeError& error);

// A shared view of the world as it was at one change tick.
struct WorldSnapshot {
  vesk_ecs::Tick tick = 0;
  bool operator==(const WorldSnapshot&) const = default;
};

enum class RouteState : std::uint8_t { Inactive, Active, Committed, Aborted };

struct RuntimeLive {
  HostedWindow window;
  std::uint64_t generation = 0;
  std::shared_ptr<const WorldSnapshot> snapshot;
};

class RuntimeHandle {
 public:
  // Takes the first snapshot and makes the snapshot Signal under the current owner.
  RuntimeHandle(HostedWindow window, std::uint64_t generation);
  RuntimeHandle(const RuntimeHandle&) = delete;
  RuntimeHandle& operator=(const RuntimeHandle&) = delete;

  bool disposed() const { return !live_.has_value(); }
  std::uint64_t mounted_generation() const { return generation_; }
  RouteState route() const { return route_; }
  // Moves each time the snapshot is replaced; bindings depend on it.
  const vesk_ui::Signal<std::uint64_t>& snapshot_signal() const { return snapshot_signal_; }

  // Intents wait here until the next pump hands them to the world.
  void queue_intent() { queued_intents_ += 1; }
  std::size_t queued_intents() const { return queued_intents_; }

  // Inserts the service clock, runs the world's service phase once and, when that phase has
  // systems, takes a new snapshot (the Signal moves only when it differs).
  std::expected<void, RuntimeError> advance_service_time(double elapsed, double delta);
  // With no route active: the queued intents enter the world stamped with its change tick, one
  // frame runs, a new snapshot is taken and the Signal moves.
  std::expected<void, RuntimeError> pump_input();
  // Whether the next pump has something to hand over: queued intents, or a shared state whose
  // revision moved past the one the world holds.
  bool wants_frame() const;
  // Clamps the world's interpolation fraction to 0..1 and returns it.
  std::expected<double, RuntimeError> interpolate();
  // The render step: the transforms blended by that fraction, then the world's render phase.
  std::expected<void, RuntimeError> render_step();

  std::expected<void, RuntimeError> begin_route();
  std::expected<void, RuntimeError> commit_route();
  std::expected<void, RuntimeError> abort_route();

  // Shared or exclusive use of the live state; an exclusive use while another use runs stops the
  // program.
  std::expected<void, RuntimeError> with_live(const std::function<void(const RuntimeLive&)>& use) const;
  std::expected<void, RuntimeError> with_live_mut(const std::function<void(RuntimeLive&)>& use);

  // Only with the generation the caller mounted with; drops the window and its snapshot.
  std::expected<void, RuntimeError> dispose(std::uint64_t generation);

 private:
  std::expected<void, RuntimeError> end_route(RouteState next);
  void replace_snapshot(bool only_when_different);

  std::optional<RuntimeLive> live_;
  std::uint64_t generation_;
  RouteState route_ = RouteState::Inactive;
  std::size_t queued_intents_ = 0;
  std::uint64_t snapshot_serial_ = 0;
  vesk_ui::Signal<std::uint64_t> snapshot_signal_;
  // Above 0 the shared uses running, -1 an exclusive one.
  mutable int borrows_ = 0;
};

// A computed value bound to the resource T of a handle's world: re-read each time the handle's
// snapshot moves.
template <class T>
class RuntimeBinding {
 public:
  explicit RuntimeBinding(const std::shared_ptr<RuntimeHandle>& handle)
      : handle_(handle),
        signal_(vesk_ui::computed([weak = std::weak_ptr<RuntimeHandle>(handle),
                                   snapshot = handle->snapshot_signal()] {
          (void)snapshot.get();
          return read_resource(weak);
        })) {}

  const vesk_ui::Signal<T>& signal() const { return signal_; }
  // The current value; stops the program once the runtime is disposed.
  T get() const {
    check_live(handle_);
    return signal_.get_untracked();
  }
  std::expected<T, RuntimeError> try_get() const {
    const auto handle = handle_.lock();
    if (!handle || handle->disposed()) return std::unexpected(RuntimeError{RuntimeErrorKind::BindingDisposed});
    return signal_.get_untracked();
  }

 private:
  static void check_live(const std::weak_ptr<RuntimeHandle>& weak) {
    const auto handle = weak.lock();
    if (!handle || handle->disposed()) vesk::fatal("Runtime Binding is disposed");
  }
  static T read_resource(const std::weak_ptr<RuntimeHandle>& weak) {
    check_live(weak);
    std::optional<T> value;
    (void)weak.lock()->with_live([&](const RuntimeLive& live) {
      if (const T* found = live.window.runner.world.get_resource<T>()) value = *found;
    });
    if (!value) vesk::fatal(fmt::format("Runtime Binding: the hosted world has no `{}`", vesk::TypeName<T>::name));
    return *value;
  }

  std::weak_ptr<RuntimeHandle> handle_;
  vesk_ui::Signal<T> signal_;
};

// The window's view as its factory built it, with the handle it was mounted under.
struct MountedWindow {
  vesk_ui::Element view;
  std::shared_ptr<RuntimeHandle> handle;
};

using WindowBuilder = std::function<HostedWindow()>;
using WindowViewFactory =
    std::function<std::expected<vesk_ui::Element, std::string>(const std::shared_ptr<RuntimeHandle>&)>;

// Builds the window, takes its first snapshot and calls the view factory inside a factory frame.
std::expected<MountedWindow, std::string> mount_under_runtime(const WindowBuilder& build,
                                                              const WindowViewFactory& factory);

}  // namespace murmel_app::ui
