#pragma once
// The schedule each world carries: its systems in registration order, label orders, the warnings
// of skipped systems, and at most one cached plan per phase. Every change to systems, labels or
// constraints drops the cached plans and moves the revision on, so a plan is never used against
// the systems it was not built from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ecs/schedule/label.h"
#include "framework/ecs/schedule/phase.h"
#include "framework/ecs/schedule/system.h"

namespace vesk_ecs {

// In `phase`, every system bearing `before` runs before every system bearing `after`.
struct LabelOrder {
  SystemLabel before;
  SystemLabel after;
  Phase phase;
};

// Members run as one dependency graph: by system index, in wave order.
struct Batch {
  std::vector<std::size_t> members;
  // Per member, the positions of the members that wait for it.
  std::vector<std::vector<std::size_t>> dependants;
  // Per member, how many members it waits for.
  std::vector<std::uint32_t> in_degree;
};

struct PhasePlan {
  Phase phase = Phase::Input;
  // Sets of mutually compatible systems that are ready together, by system index.
  std::vector<std::vector<std::size_t>> waves;
  std::vector<Batch> batches;
};

struct Schedule {
  std::vector<System> systems;
  std::vector<LabelOrder> label_orders;
  std::vector<std::string> warnings;
  std::vector<PhasePlan> plans;
  // Reused by every step for its runnable members.
  std::vector<std::uint64_t> scratch;
  std::uint64_t revision = 0;
  // Steps in progress on this world; only a step that is not nested uses the plan cache.
  std::uint32_t step_depth = 0;

  void add_system(System system);
  // These go to the most recently registered system; with none registered, the label is dropped.
  void add_label(SystemLabel label);
  void add_before(SystemLabel label);
  void add_after(SystemLabel label);
  void add_label_order(SystemLabel before, SystemLabel after, Phase phase);

  // The cached plan of `phase`, or null.
  const PhasePlan* cached_plan(Phase phase) const;

 private:
  void invalidate();
};

}  // namespace vesk_ecs
