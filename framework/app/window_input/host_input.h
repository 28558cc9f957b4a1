#pragma once
// The world resource through which a hosted application sees its input: the host appends events
// in arrival order and writes the pointer region; the application's own systems empty the events.
#include <cstdint>
#include <vector>

#include "framework/app/window_input/input_records.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/world.h"

namespace vesk_app::host_event {

// The rectangle of the Runtime View element under the pointer, or the whole document's bounds
// when none holds the point; logical pixels.
struct HostPointerRegion {
  std::uint32_t present = 0;
  float x0 = 0.0F;
  float y0 = 0.0F;
  float x1 = 0.0F;
  float y1 = 0.0F;
  bool operator==(const HostPointerRegion&) const = default;
};

struct HostInput {
  std::vector<HostEvent> events;
  HostPointerRegion pointer_region;
  bool operator==(const HostInput&) const = default;
};

}  // namespace vesk_app::host_event

template <>
struct vesk::TypeName<vesk_app::host_event::HostInput> : vesk::NamedAs<"vesk_app::host_event::HostInput"> {};

namespace vesk_app {

using host_event::HostInput;
using host_event::HostPointerRegion;

// An empty HostInput in the world, replacing one it held.
void insert_host_input_resource(vesk_ecs::World& world);
// The world's HostInput; null when it has none.
HostInput* host_input_resource_mut(vesk_ecs::World& world);

// Appends the event (inserting an empty HostInput first when the world has none) and marks the
// resource changed at the world's current tick.
void host_input_push_event(vesk_ecs::World& world, HostEvent event);
// The same get-or-insert, then the region overwritten and the change marked alike, so that an
// application system that reads only changed input sees a new region too.
void set_host_pointer_region(vesk_ecs::World& world, HostPointerRegion region);

}  // namespace vesk_app
