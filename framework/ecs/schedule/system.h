#pragma once
// A registered system: an exclusive body on the whole world, or a parameterised system object
// whose declared access lets the scheduler run it beside others.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/ecs/access.h"
#include "framework/ecs/hooks.h"
#include "framework/ecs/schedule/label.h"
#include "framework/ecs/schedule/phase.h"
#include "framework/ecs/tick.h"

namespace vesk_ecs {

class World;

// A system built from parameters. The step calls `prepare` and `finish` on the stepping thread
// while it holds the world alone; `run` may run on any thread of the pool beside the other
// members of its batch.
class ParamSystem : public HookSystem {
 public:
  virtual std::string_view name() const = 0;
  virtual const Access& access() const = 0;
  // Takes each written resource into the world's resource slots, then the run ticks (this-run =
  // the change tick, which then advances by one). False when a resource is missing.
  bool prepare(World& world) override = 0;
  // The type names of the resources that are missing.
  virtual std::vector<std::string> missing_resources(World& world) = 0;
  void run(World& world) override = 0;
  // Stores this-run as the last-run tick.
  void finish(World& world) override = 0;
  virtual Tick last_run_tick() const = 0;
  virtual void set_last_run_tick(Tick tick) = 0;
  // The fragment hooks pass the entity here before `prepare`; the scheduler does not.
  void set_input(EntityId entity) override = 0;
};

struct ExclusiveSystem {
  std::function<void(World&)> body;
};

using SystemBody = std::variant<ExclusiveSystem, std::shared_ptr<ParamSystem>>;

struct System {
  SystemBody body;
  // Filled the first time the system is skipped.
  std::vector<std::string> missing_resources;
  // Its own type label first.
  std::vector<SystemLabel> labels;
  // Runs before every system of its phase that bears one of these.
  std::vector<SystemLabel> before;
  // Runs after every system of its phase that bears one of these.
  std::vector<SystemLabel> after;
  std::string name;
  std::uint64_t skip_count = 0;
  Phase phase = Phase::Input;

  bool is_exclusive() const { return std::holds_alternative<ExclusiveSystem>(body); }
  // The system object; null for an exclusive system.
  ParamSystem* object() const;

  static System exclusive(std::string name, SystemLabel own, Phase phase, std::function<void(World&)> body);
  static System parameterised(std::shared_ptr<ParamSystem> object, SystemLabel own, Phase phase);
};

}  // namespace vesk_ecs
