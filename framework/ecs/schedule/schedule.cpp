/*
 * Edits a schedule and finds its cached plans. Plans refer to systems by index, so each edit
 * clears them before touching the lists.
 */
#include "framework/ecs/schedule/schedule.h"

#include <utility>

namespace vesk_ecs {

void Schedule::invalidate() {
  plans.clear();
  ++revision;
}

void Schedule::add_system(System system) {
  invalidate();
  systems.push_back(std::move(system));
}

void Schedule::add_label(SystemLabel label) {
  invalidate();
  // Attaches to the last system added, so it must follow that system's add_system call directly.
  if (!systems.empty()) systems.back().labels.push_back(std::move(label));
}

void Schedule::add_before(SystemLabel label) {
  invalidate();
  if (!systems.empty()) systems.back().before.push_back(std::move(label));
}

void Schedule::add_after(SystemLabel label) {
  invalidate();
  if (!systems.empty()) systems.back().after.push_back(std::move(label));
}

void Schedule::add_label_order(SystemLabel before, SystemLabel after, Phase phase) {
  invalidate();
  label_orders.push_back({std::move(before), std::move(after), phase});
}

const PhasePlan* Schedule::cached_plan(Phase phase) const {
  for (const PhasePlan& plan : plans) {
    // The pointer leads into `plans` and dangles after the next edit.
    if (plan.phase == phase) return &plan;
  }
  return nullptr;
}

}  // namespace vesk_ecs
