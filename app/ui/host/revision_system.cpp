/*
 * Carries the shared state's revision into a window's world during the input phase. prepare takes
 * the tick for the run, run compares and writes under that tick, and finish keeps it as the last
 * run.
 */
#include "app/ui/host/revision_system.h"

#include "framework/ecs/schedule/add_system.h"

namespace murmel_app::ui {

using RevisionParam = vesk_ecs::schedule::param::ResMut<Revision>;

RevisionSystem::RevisionSystem(std::string name, std::shared_ptr<state::SharedUiState> shared)
    : name_(std::move(name)), shared_(std::move(shared)), access_{{}, {vesk_ecs::resource_key<Revision>()}} {}

bool RevisionSystem::prepare(vesk_ecs::World& world) {
  (void)world.take_resource<Revision>();  // a missing one stops the run below
  // fetch_add returns the old value: a counter at 5 gives this run tick 5 and stands at 6
  // afterwards.
  this_run_ = world.change_tick_cell().fetch_add(1);
  return true;
}

void RevisionSystem::run(vesk_ecs::World& world) {
  RevisionParam revision = RevisionParam::fetch(world, {name_, {last_run_, this_run_}});
  // Read once, so the value compared is also the value stored even if a publication lands in
  // between.
  const std::uint64_t current = shared_->revision();
  // Only a moved revision is written, so a still one leaves the change tick alone.
  if (revision.get().value != current) revision.set(Revision{current});
}

std::vector<std::string> RevisionSystem::parameter_names() {
  return {vesk_ecs::detail::ParamTraits<RevisionParam>::type_name()};
}

void add_revision_system(vesk_ecs::World& world, std::string name, std::shared_ptr<state::SharedUiState> shared) {
  // `name` is copied here because the label below is made from it too.
  auto system = std::make_shared<RevisionSystem>(name, std::move(shared));
  vesk_ecs::add_system_object(world, vesk_ecs::Phase::Input, std::move(system),
                              vesk_ecs::SystemLabel::of_closure<RevisionSystem>(name));
}

}  // namespace murmel_app::ui
