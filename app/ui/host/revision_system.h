#pragma once
// The window's one system: it copies the shared revision into the world's `Revision` when it
// moved, so that an idle window does one atomic load and one comparison per frame.
#include <memory>
#include <string>

#include "app/state/shared_ui_state.h"
#include "app/ui/host/revision.h"
#include "framework/ecs/schedule/param.h"
#include "framework/ecs/world.h"

namespace murmel_app::ui {

// Made by hand rather than from a closure: a closure's system is skipped while its resource is
// missing, but a window's world without `Revision` is a broken set-up that must stop the program.
class RevisionSystem final : public vesk_ecs::ParamSystem {
 public:
  RevisionSystem(std::string name, std::shared_ptr<state::SharedUiState> shared);

  std::string_view name() const override { return name_; }
  const vesk_ecs::Access& access() const override { return access_; }
  bool prepare(vesk_ecs::World& world) override;
  std::vector<std::string> missing_resources(vesk_ecs::World&) override { return {}; }
  void run(vesk_ecs::World& world) override;
  void finish(vesk_ecs::World&) override { last_run_ = this_run_; }
  vesk_ecs::Tick last_run_tick() const override { return last_run_; }
  void set_last_run_tick(vesk_ecs::Tick tick) override { last_run_ = tick; }
  void set_input(vesk_ecs::EntityId) override {}

  // The type texts of its parameters, in order: write access to `Revision`.
  static std::vector<std::string> parameter_names();

 private:
  std::string name_;
  std::shared_ptr<state::SharedUiState> shared_;
  vesk_ecs::Access access_;
  vesk_ecs::Tick last_run_ = 0;
  vesk_ecs::Tick this_run_ = 0;
};

// Registers the system in the per-frame input phase of `world`.
void add_revision_system(vesk_ecs::World& world, std::string name, std::shared_ptr<state::SharedUiState> shared);

}  // namespace murmel_app::ui
