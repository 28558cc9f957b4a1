// The world update's cost beside the least a hand-written loop could do for the same result.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/ui/host/linked.h"
#include "bench/common/ours_beside_reference.h"
#include "framework/app/window_input/host_input.h"
#include "framework/app/world_update/app_world_update.h"
#include "framework/app/world_update/input_fold.h"
#include "framework/ecs/interpolation.h"
#include "framework/ecs/schedule/add_system.h"

namespace {

using vesk_ecs::World;
using vesk_math::Transform3d;

std::vector<vesk_app::HostEvent> ten_events() {
  std::vector<vesk_app::HostEvent> events;
  for (int i = 0; i < 5; ++i) events.push_back(vesk_app::host_event::Pointer{float(i), float(i), vesk_app::kPointerMove});
  events.push_back(vesk_app::host_event::Key{vesk_ui::editor_key::Character{"a"}, std::nullopt, true, false});
  events.push_back(vesk_app::host_event::Key{vesk_ui::editor_key::Character{"a"}, std::nullopt, false, false});
  events.push_back(vesk_app::host_event::Wheel{0, 1, 0, 0});
  events.push_back(vesk_app::host_event::Pointer{1, 1, vesk_app::kPointerPrimaryPress});
  events.push_back(vesk_app::host_event::Pointer{1, 1, vesk_app::kPointerRelease});
  return events;
}

// The dictation window's world, its ten events handed over again before each update; the
// reference folds the same events into an input state of its own.
void BM_WindowWorldUpdate(benchmark::State& state) {
  auto shared = std::make_shared<murmel_app::state::SharedUiState>();
  murmel_app::ui::HostedWindow window = murmel_app::ui::linked({}, shared);
  const std::vector<vesk_app::HostEvent> events = ten_events();
  vesk_input::state::InputState plain;
  auto hand_over = [&] { vesk_app::host_input_resource_mut(window.runner.world)->events = events; };
  hand_over();
  murmel_app::ui::run_window_frame(window);  // plans the schedule and the queries
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        hand_over();
        murmel_app::ui::run_window_frame(window);
      },
      [&] {
        std::vector<vesk_app::HostEvent> copy = events;
        vesk_app::apply_host_events(plain, copy);
        benchmark::DoNotOptimize(plain);
      },
      bench_common::kMicroseconds);
}
BENCHMARK(BM_WindowWorldUpdate)->UseManualTime()->Iterations(20000);

// 10,000 entities with a transform, half moved by a system every update; the reference moves the
// same half in a plain array and copies current into previous and the transforms into current.
void BM_TransformHistories(benchmark::State& state) {
  constexpr std::size_t kEntities = 10000;
  vesk_app::AppWorldRunner runner = vesk_app::AppWorldRunner::over(World(), 1);
  std::vector<vesk_ecs::EntityId> moving;
  for (std::size_t i = 0; i < kEntities; ++i) {
    const vesk_ecs::EntityId e = runner.world.spawn(Transform3d{.translation = {float(i), 0, 0}});
    if (i % 2 == 0) moving.push_back(e);
  }
  vesk_ecs::add_system(runner.world, vesk_ecs::Phase::Fixed, "bench::move", [&moving](World& w) {
    for (const vesk_ecs::EntityId e : moving) w.get_mut<Transform3d>(e)->translation.y += 1.0F;
  });
  (void)vesk_app::update_app_world(runner);  // attaches the histories

  struct Plain {
    Transform3d transform, previous, current;
  };
  std::vector<Plain> plain(kEntities);
  bench_common::time_ours_beside_reference(
      state, [&] { benchmark::DoNotOptimize(vesk_app::update_app_world(runner)); },
      [&] {
        for (std::size_t i = 0; i < kEntities; i += 2) plain[i].transform.translation.y += 1.0F;
        for (Plain& p : plain) {
          if (p.previous == p.current && p.current == p.transform) continue;
          p.previous = p.current;
          p.current = p.transform;
        }
        benchmark::DoNotOptimize(plain.data());
      },
      bench_common::kMicroseconds);
}
BENCHMARK(BM_TransformHistories)->UseManualTime()->Iterations(300);

}  // namespace
