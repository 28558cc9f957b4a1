#pragma once
// Planning of one phase: an ordering graph from the before/after constraints and label orders,
// plus edges that serialise conflicting systems in registration order; then waves of mutually
// compatible systems (Kahn-style), and batches of waves that run as one dependency graph.
#include <cstdint>
#include <vector>

#include "framework/ecs/schedule/phase.h"
#include "framework/ecs/schedule/schedule.h"
#include "framework/ecs/schedule/system.h"

namespace vesk_ecs {

// Stops with the cycle message when the constraints of the phase form a cycle.
PhasePlan build_phase_plan(const std::vector<System>& systems, Phase phase, const std::vector<LabelOrder>& label_orders);

// How many plans were built in this process; tests tell a cached plan from a new one by it.
std::uint64_t phase_plan_builds();

}  // namespace vesk_ecs
