#pragma once
// Work an application hands its world to run at a later update: each job is due at a tick of the
// jobs' own counter, which the world update advances once per update; a job's result stays
// readable under its key for the rest of the update it ran in.
#include <any>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

// Complete here: g++ 12's move_only_function sizes its parameter types when the job type is named.
#include "framework/ecs/world.h"

namespace vesk_app {

struct FixedJobs {
  using Job = std::move_only_function<std::any(vesk_ecs::World&)>;
  struct Result {
    std::any value;
    std::uint64_t tick = 0;  // the due tick of the job that made it
  };
  struct Pending {
    Job job;
    std::uint64_t key = 0;
    std::uint64_t due_tick = 0;
  };

  std::uint64_t tick = 0;
  std::unordered_map<std::uint64_t, Result> results;
  std::vector<Pending> pending;  // in the order submitted

  // Runs `job` in the update whose counter reaches `due_tick` (the next update when that has
  // passed already).
  void submit(std::uint64_t key, std::uint64_t due_tick, Job job) {
    pending.push_back(Pending{std::move(job), key, due_tick});
  }

  // The result stored under `key`, when it is a T.
  template <class T>
  const T* result(std::uint64_t key) const {
    const auto found = results.find(key);
    return found == results.end() ? nullptr : std::any_cast<T>(&found->second.value);
  }
};

// The jobs' part of an update: the counter advanced, the results of earlier updates dropped, and
// the jobs now due run in the order submitted with their results stored. A job that throws ends
// the update with its exception; the due jobs after it go back to the front of the pending list
// rather than being lost.
void run_fixed_jobs(vesk_ecs::World& world);

}  // namespace vesk_app
