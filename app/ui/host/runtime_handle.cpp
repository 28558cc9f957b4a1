/*
 * Drives one mounted window on behalf of the view layer. Operations on the live window first check
 * for disposal and report a RuntimeError instead of touching the world. pump_input hands queued
 * intents over, runs a frame and replaces the snapshot, and the moved Signal makes bindings read
 * the world again. An active input route holds pumps back until it is committed or aborted.
 * dispose empties live_, which ends all of this.
 */
#include "app/ui/host/runtime_handle.h"

#include <algorithm>
#include <cmath>

#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/ui/factory_build.h"

namespace murmel_app::ui {
namespace {

constexpr std::string_view kBorrowConflict =
    "Runtime handle: the live state was borrowed exclusively while another borrow of it is held";

std::unexpected<RuntimeError> fail(RuntimeErrorKind kind) { return std::unexpected(RuntimeError{kind}); }

bool phase_has_systems(const vesk_ecs::World& world, vesk_ecs::Phase phase) {
  return std::ranges::any_of(world.schedule().systems,
                             [phase](const vesk_ecs::System& system) { return system.phase == phase; });
}

// Ends the factory frame on every way out of the view factory.
class FactoryFrame {
 public:
  FactoryFrame() { vesk_ui::push_factory_build(); }
  ~FactoryFrame() { vesk_ui::end_factory_build(); }
  FactoryFrame(const FactoryFrame&) = delete;
  FactoryFrame& operator=(const FactoryFrame&) = delete;
};

// Counted per thread; the first mount raises it from 0 to 1.
std::uint64_t& mount_generations() {
  thread_local std::uint64_t generations = 0;
  return generations;
}

}  // namespace

std::string to_string(const RuntimeError& error) {
  switch (error.kind) {
    case RuntimeErrorKind::Disposed: return "Runtime handle is disposed";
    case RuntimeErrorKind::NoLiveSnapshot: return "Runtime handle has no live snapshot";
    case RuntimeErrorKind::RouteBusy: return "a different Runtime input route is already active";
    case RuntimeErrorKind::StaleGeneration:
      return fmt::format("stale Runtime generation {}; mounted generation is {}", error.given, error.mounted);
    case RuntimeErrorKind::AlreadyDisposed: return "Runtime handle already disposed";
    case RuntimeErrorKind::NoSnapshot: return "Runtime handle holds no snapshot";
    case RuntimeErrorKind::RouteNotActive: return "the Runtime input route is not active";
    case RuntimeErrorKind::RouteCommitted: return "the Runtime input route is already committed";
    case RuntimeErrorKind::RouteAborted: return "the Runtime input route is already aborted";
    case RuntimeErrorKind::BindingDisposed: return "the Runtime Binding is disposed";
  }
  // Reached only by a value outside the enumeration, since the switch returns for every named
  // kind.
  return "Runtime handle error";
}

// The snapshot starts null and is filled in the body, because its tick is read from the window
// that has just been moved into live_.
RuntimeHandle::RuntimeHandle(HostedWindow window, std::uint64_t generation)
    : live_(RuntimeLive{std::move(window), generation, nullptr}), generation_(generation), snapshot_signal_(0) {
  live_->snapshot = std::make_shared<const WorldSnapshot>(WorldSnapshot{live_->window.runner.world.change_tick()});
}

// The stored snapshot is replaced in either case; the flag decides only about the Signal. With the
// tick still at 12, `true` leaves the Signal alone, while `false` moves it, say from 3 to 4.
void RuntimeHandle::replace_snapshot(bool only_when_different) {
  auto next = std::make_shared<const WorldSnapshot>(WorldSnapshot{live_->window.runner.world.change_tick()});
  // Compared before the move below, which leaves `next` empty.
  const bool differs = !live_->snapshot || *live_->snapshot != *next;
  live_->snapshot = std::move(next);
  if (only_when_different && !differs) return;
  snapshot_signal_.set(++snapshot_serial_);
}

std::expected<void, RuntimeError> RuntimeHandle::advance_service_time(double elapsed, double delta) {
  if (disposed()) return fail(RuntimeErrorKind::Disposed);
  if (!live_->snapshot) return fail(RuntimeErrorKind::NoLiveSnapshot);
  vesk_ecs::World& world = live_->window.runner.world;
  // Inserted before the phase runs, so that service systems read this step's clock.
  world.insert_resource(vesk_time::ServiceTime{elapsed, delta});
  vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Service);
  if (phase_has_systems(world, vesk_ecs::Phase::Service)) replace_snapshot(true);
  return {};
}

std::expected<void, RuntimeError> RuntimeHandle::pump_input() {
  if (disposed()) return fail(RuntimeErrorKind::Disposed);
  // Refused before the queue is touched, so waiting intents survive for a later pump. A committed
  // or aborted route does not block.
  if (route_ == RouteState::Active) return fail(RuntimeErrorKind::RouteBusy);
  vesk_ecs::World& world = live_->window.runner.world;
  if (queued_intents_ > 0) {
    auto* intents = world.get_resource_mut<vesk_ecs::intent::Intents<>>();
    if (intents == nullptr) {
      world.insert_resource(vesk_ecs::intent::Intents<>{});
      intents = world.get_resource_mut<vesk_ecs::intent::Intents<>>();
    }
    // All intents of one pump share this tick: three queued ones become three entries with the
    // same stamp.
    const vesk_ecs::Tick now = world.change_tick();
    for (std::size_t i = 0; i < queued_intents_; ++i) intents->queue.push_back({{}, now});
    queued_intents_ = 0;
  }
  run_window_frame(live_->window);
  // Moves the Signal even if the tick stood still, so bindings re-read after each pump.
  replace_snapshot(false);
  return {};
}

std::expected<void, RuntimeError> RuntimeHandle::render_step() {
  // interpolate also makes the disposal check, so live_ may be used once it has succeeded.
  std::expected<double, RuntimeError> fraction = interpolate();
  if (!fraction) return std::unexpected(fraction.error());
  vesk_app::blend_transform_histories(live_->window.runner, *fraction);
  vesk_ecs::run_schedule_step(live_->window.runner.world, vesk_ecs::Phase::Render);
  return {};
}

bool RuntimeHandle::wants_frame() const {
  if (disposed()) return false;
  if (queued_intents_ > 0) return true;
  const HostedWindow& window = live_->window;
  const auto* seen = window.runner.world.get_resource<Revision>();
  // A world without a Revision counts as behind. With no shared state, only queued intents ask for
  // a frame.
  return window.shared && (seen == nullptr || seen->value != window.shared->revision());
}

std::expected<double, RuntimeError> RuntimeHandle::interpolate() {
  if (disposed()) return fail(RuntimeErrorKind::Disposed);
  const auto* fraction = live_->window.runner.world.get_resource<vesk_time::InterpolationFraction>();
  // NaN is caught here because std::clamp would let it through. A missing fraction also gives 0,
  // and 1.3 becomes 1.
  const double value = fraction == nullptr || std::isnan(fraction->value) ? 0.0 : fraction->value;
  return std::clamp(value, 0.0, 1.0);
}

// A new route may follow a committed or aborted one; only an active one stands in the way.
std::expected<void, RuntimeError> RuntimeHandle::begin_route() {
  if (disposed()) return fail(RuntimeErrorKind::Disposed);
  if (route_ == RouteState::Active) return fail(RuntimeErrorKind::RouteBusy);
  route_ = RouteState::Active;
  return {};
}

// Only an active route can end. Afterwards the error names how it ended: aborting a committed
// route reports RouteCommitted, until begin_route starts another.
std::expected<void, RuntimeError> RuntimeHandle::end_route(RouteState next) {
  if (disposed()) return fail(RuntimeErrorKind::Disposed);
  switch (route_) {
    case RouteState::Inactive: return fail(RuntimeErrorKind::RouteNotActive);
    case RouteState::Committed: return fail(RuntimeErrorKind::RouteCommitted);
    case RouteState::Aborted: return fail(RuntimeErrorKind::RouteAborted);
    case RouteState::Active: break;
  }
  route_ = next;
  return {};
}

std::expected<void, RuntimeError> RuntimeHandle::commit_route() { return end_route(RouteState::Committed); }
std::expected<void, RuntimeError> RuntimeHandle::abort_route() { return end_route(RouteState::Aborted); }

// Shared uses may nest, each adding one to borrows_. The count drops in a destructor, so it is
// also restored when `use` throws.
std::expected<void, RuntimeError> RuntimeHandle::with_live(const std::function<void(const RuntimeLive&)>& use) const {
  if (disposed()) return fail(RuntimeErrorKind::Disposed);
  if (borrows_ < 0) vesk::fatal(kBorrowConflict);
  ++borrows_;
  struct Release {
    int& borrows;
    ~Release() { --borrows; }
  } release{borrows_};
  use(*live_);
  return {};
}

std::expected<void, RuntimeError> RuntimeHandle::with_live_mut(const std::function<void(RuntimeLive&)>& use) {
  if (disposed()) return fail(RuntimeErrorKind::Disposed);
  // Any other use conflicts, shared (above 0) or exclusive (-1), so an exclusive use cannot nest.
  if (borrows_ != 0) vesk::fatal(kBorrowConflict);
  borrows_ = -1;
  struct Release {
    int& borrows;
    ~Release() { borrows = 0; }
  } release{borrows_};
  use(*live_);
  return {};
}

std::expected<void, RuntimeError> RuntimeHandle::dispose(std::uint64_t generation) {
  if (disposed()) return fail(RuntimeErrorKind::AlreadyDisposed);
  // Checked before anything changes: with generation 4 mounted, a call with 3 gets StaleGeneration
  // and the window stays live.
  if (generation != generation_) {
    return std::unexpected(RuntimeError{RuntimeErrorKind::StaleGeneration, generation, generation_});
  }
  route_ = RouteState::Inactive;
  // Noted before the reset destroys it. The window is dropped even when the answer is NoSnapshot.
  const bool had_snapshot = live_->snapshot != nullptr;
  live_.reset();
  if (!had_snapshot) return fail(RuntimeErrorKind::NoSnapshot);
  return {};
}

// The generation is used up even when the factory fails. The window and its handle are made before
// the factory frame opens, so only the view is built inside it. On failure the local handle is
// released, and the window goes with it unless the factory kept a reference.
std::expected<MountedWindow, std::string> mount_under_runtime(const WindowBuilder& build,
                                                              const WindowViewFactory& factory) {
  const std::uint64_t generation = ++mount_generations();
  auto handle = std::make_shared<RuntimeHandle>(build(), generation);
  FactoryFrame frame;
  std::expected<vesk_ui::Element, std::string> view = factory(handle);
  if (!view) return std::unexpected(std::move(view.error()));
  return MountedWindow{std::move(*view), std::move(handle)};
}

}  // namespace murmel_app::ui
