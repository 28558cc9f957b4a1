/*
 * Keeps the HostInput resource of a world: both writers fetch it, creating it when absent, change
 * it and then mark it changed.
 */
#include "framework/app/window_input/host_input.h"

#include <utility>

namespace vesk_app {
namespace {

// The second lookup is needed because inserting returns no reference to the stored value.
HostInput& host_input_of(vesk_ecs::World& world) {
  if (HostInput* found = host_input_resource_mut(world)) return *found;
  insert_host_input_resource(world);
  return *host_input_resource_mut(world);
}

void mark_changed(vesk_ecs::World& world) {
  // Stamping the entry by hand lets change detection notice the write.
  if (vesk_ecs::ResourceEntry* entry = world.resource_entry_mut(vesk::type_identity<HostInput>())) {
    entry->changed_tick = world.change_tick();
  }
}

}  // namespace

void insert_host_input_resource(vesk_ecs::World& world) { world.insert_resource(HostInput{}); }

HostInput* host_input_resource_mut(vesk_ecs::World& world) { return world.get_resource_mut<HostInput>(); }

void host_input_push_event(vesk_ecs::World& world, HostEvent event) {
  host_input_of(world).events.push_back(std::move(event));
  mark_changed(world);
}

void set_host_pointer_region(vesk_ecs::World& world, HostPointerRegion region) {
  host_input_of(world).pointer_region = region;
  mark_changed(world);
}

}  // namespace vesk_app
