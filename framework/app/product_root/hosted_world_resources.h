#pragma once
// The resources an application inserts into a hosted world of its own beside the host's: the run
// seed, the intents list, the fixed jobs, the world's profile and the service clock, each under
// the type name the world records for diagnostics.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/app/product_root/mount_slots.h"
#include "framework/app/world_update/fixed_jobs.h"
#include "framework/assets/asset_server.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/tick.h"
#include "framework/input/input_state.h"

namespace vesk_ecs {
class World;
}

namespace vesk_ecs::intent {

// An intent without a payload of its own: only that it happened, and when.
struct NoPayload {
  bool operator==(const NoPayload&) const = default;
};

template <class Payload>
struct Stamped {
  Payload payload{};
  Tick tick = 0;  // the world's change tick when the intent entered the world
  bool operator==(const Stamped&) const = default;
};

// The intents a hosted world has been handed and not yet consumed, oldest first.
template <class Payload = NoPayload>
struct Intents {
  std::vector<Stamped<Payload>> queue;
  bool operator==(const Intents&) const = default;
};

}  // namespace vesk_ecs::intent

namespace vesk_app {

// What kind of world this is; the scene-render systems are installed only above 2.
struct GameProfile {
  std::uint8_t value = 0;
  bool operator==(const GameProfile&) const = default;
};

// The process's asset server, where the process has one; the scene systems read the same resource.
using vesk_assets::AssetServerResource;

}  // namespace vesk_app

namespace vesk_time {

// The service clock the host advances between frames: the elapsed and the step seconds.
struct ServiceTime {
  double elapsed = 0.0;
  double delta = 0.0;
  bool operator==(const ServiceTime&) const = default;
};

}  // namespace vesk_time

template <>
struct vesk::TypeName<vesk_app::RunSeed> : vesk::NamedAs<"vesk_app::app_loop::RunSeed"> {};
template <>
struct vesk::TypeName<vesk_ecs::intent::Intents<vesk_ecs::intent::NoPayload>>
    : vesk::NamedAs<"vesk_ecs::intent::Intents<()>"> {};
template <>
struct vesk::TypeName<vesk_app::FixedJobs> : vesk::NamedAs<"vesk_app::jobs::FixedJobs"> {};
template <>
struct vesk::TypeName<vesk_input::state::InputState> : vesk::NamedAs<"vesk_input::state::InputState"> {};
template <>
struct vesk::TypeName<vesk_app::GameProfile> : vesk::NamedAs<"vesk_app::world::GameProfile"> {};
template <>
struct vesk::TypeName<vesk_time::ServiceTime> : vesk::NamedAs<"vesk_time::ServiceTime"> {};

namespace vesk_time {

// How far the frame being drawn lies between the last two fixed steps; written by the frame driver.
struct InterpolationFraction {
  double value = 0.0;
};

}  // namespace vesk_time

template <>
struct vesk::TypeName<vesk_time::InterpolationFraction> : vesk::NamedAs<"vesk_time::InterpolationFraction"> {};
