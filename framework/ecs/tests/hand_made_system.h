#pragma once
// A system object made by hand for the executor's stops: it declares no access, may leave its
// resource where it is in `prepare`, and runs a body given the run's context.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ecs/schedule/param.h"
#include "framework/ecs/schedule/system.h"
#include "framework/ecs/world.h"

namespace test {

template <class Resource>
class HandMadeSystem final : public vesk_ecs::ParamSystem {
 public:
  using Body = std::function<void(vesk_ecs::World&, const vesk_ecs::SystemRunContext&)>;
  HandMadeSystem(std::string name, bool takes_resource, Body body)
      : name_(std::move(name)), takes_resource_(takes_resource), body_(std::move(body)) {}

  std::string_view name() const override { return name_; }
  const vesk_ecs::Access& access() const override { return access_; }
  bool prepare(vesk_ecs::World& world) override {
    if (takes_resource_) (void)world.take_resource<Resource>();
    this_run_ = world.change_tick_cell().fetch_add(1);
    return true;
  }
  std::vector<std::string> missing_resources(vesk_ecs::World&) override { return {}; }
  void run(vesk_ecs::World& world) override { body_(world, {name_, {last_run_, this_run_}}); }
  void finish(vesk_ecs::World&) override { last_run_ = this_run_; }
  vesk_ecs::Tick last_run_tick() const override { return last_run_; }
  void set_last_run_tick(vesk_ecs::Tick tick) override { last_run_ = tick; }
  void set_input(vesk_ecs::EntityId) override {}

 private:
  std::string name_;
  bool takes_resource_;
  Body body_;
  vesk_ecs::Access access_;
  vesk_ecs::Tick last_run_ = 0;
  vesk_ecs::Tick this_run_ = 0;
};

}  // namespace test
