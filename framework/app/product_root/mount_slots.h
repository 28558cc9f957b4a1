#pragma once
// The per-thread values a frame makes visible to the UI code that runs inside a mount: the run
// seed, the surface the tree mounts on and, while the root element is resolved, the viewport.
// Each is set by a scope object and put back when the scope ends, also when an exception leaves it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "framework/ui/environment/surface_environment.h"

namespace vesk_app {

// The viewport as the resolution sees it: the four safe-area insets in the order fourth, first,
// second, third, then the logical width and height.
struct ViewportSlotValue {
  std::array<float, 4> insets{};
  float width = 0.0F;
  float height = 0.0F;
  bool operator==(const ViewportSlotValue&) const = default;
};

template <class Value>
class ThreadSlot {
 public:
  static std::optional<Value>& value() {
    thread_local std::optional<Value> slot;
    return slot;
  }
};

template <class Value>
class ThreadSlotScope {
 public:
  explicit ThreadSlotScope(Value value) : previous_(std::exchange(ThreadSlot<Value>::value(), std::move(value))) {}
  ~ThreadSlotScope() { ThreadSlot<Value>::value() = std::move(previous_); }
  ThreadSlotScope(const ThreadSlotScope&) = delete;
  ThreadSlotScope& operator=(const ThreadSlotScope&) = delete;

 private:
  std::optional<Value> previous_;
};

struct RunSeed {
  std::uint64_t value = 0;
  bool operator==(const RunSeed&) const = default;
};
struct CurrentSurface {
  std::shared_ptr<vesk_ui::SurfaceEnvironmentCell> environment;
  bool operator==(const CurrentSurface&) const = default;
};

inline std::optional<RunSeed> current_run_seed() { return ThreadSlot<RunSeed>::value(); }
inline std::optional<ViewportSlotValue> current_viewport() { return ThreadSlot<ViewportSlotValue>::value(); }
inline std::optional<CurrentSurface> current_surface() { return ThreadSlot<CurrentSurface>::value(); }

}  // namespace vesk_app
