// One update of a hosted world after another, with the render step's blend between them.
#include "framework/app/world_update/app_world_update.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/app/window_input/host_input.h"
#include "framework/ecs/interpolation.h"
#include "framework/ecs/schedule/add_system.h"

namespace vesk_app {
namespace {

using vesk_ecs::EntityId;
using vesk_ecs::Phase;
using vesk_ecs::World;
using vesk_ecs::interpolation::NoInterpolation;
using vesk_ecs::interpolation::SelfInterpolated;
using vesk_ecs::interpolation::Teleport;
using vesk_ecs::interpolation::TransformHistory;
using vesk_math::Transform2d;
using vesk_math::Transform3d;

// Only x varies, so the 3D tests can reason with a single number.
Transform3d at(float x) { return Transform3d{.translation = {x, 0, 0}}; }

// Holds the four resources the update looks up. The clock has a step of 0.25 and starts at elapsed
// 0 and tick 0.
AppWorldRunner runner_with_resources() {
  AppWorldRunner runner = AppWorldRunner::over(World(), 1);
  runner.world.insert_resource(FixedJobs{});
  runner.world.insert_resource(HostInput{});
  runner.world.insert_resource(vesk_input::state::InputState{});
  runner.world.insert_resource(vesk_time::Time{0.25, 0.0, 0});
  return runner;
}

// Moves the entities to x = `*x` during the Fixed phase, as a simulation would.
void move_to(World& world, std::vector<EntityId> entities, const float* x) {
  // The system keeps the pointer and reads the float on each run, so a test changes the target
  // between updates by assigning its variable. That variable must outlive the updates, and the
  // entities must all have a Transform3d.
  vesk_ecs::add_system(world, Phase::Fixed, "test::move", [entities, x](World& w) {
    for (const EntityId entity : entities) w.get_mut<Transform3d>(entity)->translation.x = *x;
  });
}

// Follows one entity through attach, capture, blend and restore, next to two entities whose
// markers keep them from getting a history.
TEST(AppWorldUpdate, HistoriesStartAtRestBlendAndComeBack) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  const EntityId moving = world.spawn(at(0));
  const EntityId fixed = world.spawn(at(5), NoInterpolation{});
  const EntityId own = world.spawn(at(6), SelfInterpolated{});
  float x = 0;
  move_to(world, {moving, fixed, own}, &x);
  // What the simulation sees at the start of each update.
  std::vector<float> seen;
  // Input runs after the restore and before the Fixed phase moves anything, so this records
  // exactly what the restore left.
  vesk_ecs::add_system(world, Phase::Input, "test::look",
                       [&](World& w) { seen.push_back(w.get<Transform3d>(moving)->translation.x); });

  x = 2;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  const auto* history = world.get<TransformHistory<Transform3d>>(moving);
  ASSERT_NE(history, nullptr) << "a transform without history gets one at the end of its first update";
  // Spawned at 0 and moved to 2 in Fixed, but the history is attached after the phases, so both
  // ends start at 2 and nothing sweeps in from 0.
  EXPECT_EQ(history->previous, at(2));
  EXPECT_EQ(history->current, at(2));
  EXPECT_EQ(world.get<TransformHistory<Transform3d>>(fixed), nullptr);
  EXPECT_EQ(world.get<TransformHistory<Transform3d>>(own), nullptr);

  x = 4;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  // The stored current value of 2 has moved to previous, and the new position 4 became current.
  EXPECT_EQ(history->previous, at(2));
  EXPECT_EQ(history->current, at(4));

  blend_transform_histories(runner, 0.5);
  // Halfway from 2 to 4.
  EXPECT_EQ(world.get<Transform3d>(moving)->translation.x, 3.0F);
  EXPECT_EQ(history->shown, at(3));
  EXPECT_EQ(world.get<Transform3d>(fixed)->translation.x, 4.0F) << "an entity without history is not blended";

  x = 4;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  // The transform still equalled the shown 3, so it was put back to 4 before the Input phase.
  EXPECT_EQ(seen.back(), 4.0F) << "the simulation sees its own value, not the blended one";
  EXPECT_EQ(history->shown, std::nullopt);
  // The entity rested at 4 for this update, so previous caught up with current.
  EXPECT_EQ(history->previous, at(4));

  // Fractions outside 0..1 (and NaN) are clamped: at 1 the current value is shown, nothing recorded.
  blend_transform_histories(runner, 7.0);
  EXPECT_EQ(history->shown, std::nullopt);
  blend_transform_histories(runner, std::numeric_limits<double>::quiet_NaN());
  // NaN counts as 0, which selects the previous value. That is 4, the same as current, so the
  // blend returns without recording anything.
  EXPECT_EQ(history->shown, std::nullopt) << "previous and current are equal now";
}

// Covers the two ways a position can change without being smoothed over: a write made after the
// blend, and a marked teleport.
TEST(AppWorldUpdate, AMoveAfterTheRenderStepStandsAndATeleportJumps) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  const EntityId entity = world.spawn(at(0));
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  world.get_mut<Transform3d>(entity)->translation.x = 10;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  blend_transform_histories(runner, 0.5);
  // The history runs from 0 to 10, so half of it shows 5.
  ASSERT_EQ(world.get<Transform3d>(entity)->translation.x, 5.0F);

  // Something moves the entity between the render step and the next update: the move stands.
  world.get_mut<Transform3d>(entity)->translation.x = 20;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  // 20 differs from the shown 5, so the restore leaves it and the capture takes it as the new
  // current value.
  EXPECT_EQ(world.get<Transform3d>(entity)->translation.x, 20.0F);

  ASSERT_TRUE(world.insert(entity, Teleport{}));
  world.get_mut<Transform3d>(entity)->translation.x = 100;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  const auto* history = world.get<TransformHistory<Transform3d>>(entity);
  // Without the marker previous would be 20, the last captured value, and the next blend would
  // slide from 20 to 100.
  EXPECT_EQ(history->previous, at(100));
  EXPECT_EQ(history->current, at(100));
  EXPECT_EQ(world.get<Teleport>(entity), nullptr) << "a teleport affects one capture";
}

// Change detection on histories should report real movement only, so the test compares the
// column's changed tick across an update at rest and one with a move.
TEST(AppWorldUpdate, AnUnchangedHistoryIsNotMarkedChanged) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  const EntityId entity = world.spawn(at(1));
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  ASSERT_EQ(update_app_world(runner), std::nullopt);  // previous takes current: the same value
  // Reads the tick from the archetype's column directly, finding the column by its place in the
  // signature. Row 0 is the right row because this entity is the only one in the world.
  const auto ticks_of_history = [&] {
    const auto& archetype = world.archetypes().archetypes()[world.entities().slots()[entity.index].archetype];
    const auto id = *world.fragment_id<TransformHistory<Transform3d>>();
    for (std::size_t c = 0; c < archetype.signature.size(); ++c) {
      if (archetype.signature[c] == id) return archetype.columns[c]->changed_ticks()[0];
    }
    // Reached only if the entity has no history; the final inequality would then fail, since both
    // readings would be 0.
    return vesk_ecs::Tick{0};
  };
  const vesk_ecs::Tick before = ticks_of_history();
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  // Previous and current were both 1 already, so the capture returned before taking write access.
  EXPECT_EQ(ticks_of_history(), before);
  world.get_mut<Transform3d>(entity)->translation.x = 2;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  // The move to 2 changes current, which forces a write.
  EXPECT_NE(ticks_of_history(), before);
}

// The same cycle for the other transform type: a quarter of the way from 0 to 8 shows 2, and the
// next update puts 8 back.
TEST(AppWorldUpdate, TwoDimensionalTransformsKeepHistoriesToo) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  const EntityId entity = world.spawn(Transform2d{.translation = {0, 0}});
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  world.get_mut<Transform2d>(entity)->translation.y = 8;
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  blend_transform_histories(runner, 0.25);
  EXPECT_EQ(world.get<Transform2d>(entity)->translation.y, 2.0F);
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  EXPECT_EQ(world.get<Transform2d>(entity)->translation.y, 8.0F);
}

// The systems are registered out of phase order on purpose, so the log proves that the phases set
// the order and not the registration.
TEST(AppWorldUpdate, PhasesRunInOrderAndSeeThisUpdatesInput) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  std::vector<std::string> log;
  vesk_ecs::Tick update_start = 0;
  vesk_ecs::add_system(world, Phase::Late, "test::late", [&](World&) { log.push_back("Late"); });
  // Its entry must not turn up in the log: an update runs Input, Fixed and Late, and leaves Render
  // alone.
  vesk_ecs::add_system(world, Phase::Render, "test::render", [&](World&) { log.push_back("Render"); });
  vesk_ecs::add_system(world, Phase::Input, "test::input", [&](World& w) {
    const auto* entry = w.resource_entry(vesk::type_identity<HostInput>());
    const auto* input = w.get_resource<vesk_input::state::InputState>();
    // HostInput is stamped during the fold, so its tick cannot lie before the one noted just ahead
    // of the update.
    log.push_back(entry->changed_tick >= update_start ? "Input sees new events" : "Input sees old events");
    if (input->keys.was_just_pressed(vesk_input::NamedKey::K)) log.push_back("K pressed");
  });
  vesk_ecs::add_system(world, Phase::Fixed, "test::fixed", [&](World&) { log.push_back("Fixed"); });
  // Sent without a physical key, so the press reaches the K key only through the logical fallback.
  host_input_push_event(world, host_event::Key{vesk_ui::editor_key::Character{"k"}, std::nullopt, true, false});
  runner.post_update = [&](World&) -> std::optional<std::string> {
    log.push_back("hook");
    return "the hook's text";
  };
  // Taken as the last step before the update, after the setup's own changes to the world. The
  // Input system reads it by reference.
  update_start = world.change_tick();
  // The hook's return value comes back unchanged as the update's result.
  EXPECT_EQ(update_app_world(runner), "the hook's text");
  EXPECT_EQ(log, (std::vector<std::string>{"Input sees new events", "K pressed", "Fixed", "Late", "hook"}));
  EXPECT_EQ(world.get_resource<HostInput>()->events.size(), 1u) << "the events stay for the systems to consume";
}

// Two jobs share key 1 and due tick 5, which checks the due time, the order of running and the
// lifetime of a result together.
TEST(AppWorldUpdate, JobsRunWhenDueAndTheirResultsLastOneUpdate) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  FixedJobs& jobs = *world.get_resource_mut<FixedJobs>();
  std::vector<std::uint64_t> ran_at;
  jobs.submit(1, 5, [&](World& w) -> std::any {
    ran_at.push_back(w.get_resource<FixedJobs>()->tick);
    return std::string("first");
  });
  jobs.submit(1, 5, [](World&) -> std::any { return std::string("second"); });
  // Four updates bring the counter to 4, one short of the due tick.
  for (int update = 1; update <= 4; ++update) ASSERT_EQ(update_app_world(runner), std::nullopt);
  EXPECT_TRUE(ran_at.empty());
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  // The job sees the counter already advanced to 5, and the exact match also shows that it ran
  // once.
  EXPECT_EQ(ran_at, std::vector<std::uint64_t>{5});
  const FixedJobs& after = *world.get_resource<FixedJobs>();
  ASSERT_NE(after.result<std::string>(1), nullptr);
  EXPECT_EQ(*after.result<std::string>(1), "second") << "the later job under one key leaves its result";
  // Asking for the wrong type gives null, just as a missing key does.
  EXPECT_EQ(after.result<int>(1), nullptr);
  EXPECT_TRUE(after.pending.empty());
  // The counter becomes 6, and the result carries due tick 5, which is below it.
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  EXPECT_EQ(after.result<std::string>(1), nullptr) << "dropped at the start of the update with counter 6";
}

// Both jobs are due in the first update, and the first one throws before the second gets its turn.
TEST(AppWorldUpdate, AThrowingJobEndsTheUpdateAndLosesNoOtherJob) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  bool later_ran = false;
  world.get_resource_mut<FixedJobs>()->submit(1, 1, [](World&) -> std::any { throw std::runtime_error("job broke"); });
  world.get_resource_mut<FixedJobs>()->submit(2, 1, [&](World&) -> std::any {
    later_ran = true;
    return 2;
  });
  // The inner catch checks the text and rethrows, so that EXPECT_THROW can check the type as well.
  EXPECT_THROW(
      {
        try {
          (void)update_app_world(runner);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "job broke");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_FALSE(later_ran);
  // Just the second job was put back. The one that threw had been stepped past before it ran and
  // is not tried again.
  ASSERT_EQ(world.get_resource<FixedJobs>()->pending.size(), 1u);
  // The failed update had already advanced the counter to 1, so this one runs at 2 and the job due
  // at 1 is still picked up.
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  EXPECT_TRUE(later_ran);
}

// Checks the world's counters and the clock, then the same update over a world that has none of
// the looked-up resources.
TEST(AppWorldUpdate, CountersAdvanceAndMissingResourcesSkipTheirStep) {
  AppWorldRunner runner = runner_with_resources();
  World& world = runner.world;
  const vesk_ecs::Tick tick = world.change_tick();
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  EXPECT_EQ(world.update_count(), 1u);
  EXPECT_GT(world.change_tick(), tick);
  const vesk_time::Time* time = world.get_resource<vesk_time::Time>();
  // One step of 0.25 from a start at 0.
  EXPECT_EQ(time->elapsed, 0.25);
  EXPECT_EQ(time->ticks, 1u);
  world.get_resource_mut<vesk_time::Time>()->ticks = std::numeric_limits<std::uint64_t>::max();
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  // The addition saturates, so the count stays at its maximum instead of wrapping to 0.
  EXPECT_EQ(time->ticks, std::numeric_limits<std::uint64_t>::max());

  // No jobs, input or clock here, so those steps return early. The entity still goes through the
  // history pass, and the update is still counted.
  AppWorldRunner bare = AppWorldRunner::over(World(), 1);
  bare.world.spawn(at(1));
  ASSERT_EQ(update_app_world(bare), std::nullopt);
  EXPECT_EQ(bare.world.update_count(), 1u);
  EXPECT_EQ(bare.world.get_resource<vesk_time::Time>(), nullptr);
}

// A registry entry that logs its frame_start call shows that the call comes ahead of the fixed
// jobs, the next step of the update.
TEST(AppWorldUpdate, RegistryEntriesHearOfEachUpdateFirst) {
  struct Counting final : vesk_ecs::TypeRegistryEntry {
    explicit Counting(std::vector<std::string>& log) : log_(log) {}
    void frame_start() override { log_.push_back("frame start"); }
    std::vector<std::string>& log_;
  };
  AppWorldRunner runner = runner_with_resources();
  std::vector<std::string> log;
  runner.world.type_registry().entry(vesk::type_identity<int>(), [&] { return std::make_unique<Counting>(log); });
  // Due at 0, which the counter has passed once the first update raises it to 1, so the job runs
  // in that update.
  runner.world.get_resource_mut<FixedJobs>()->submit(0, 0, [&](World&) -> std::any {
    log.push_back("job");
    return {};
  });
  ASSERT_EQ(update_app_world(runner), std::nullopt);
  EXPECT_EQ(log, (std::vector<std::string>{"frame start", "job"}));
}

}  // namespace
}  // namespace vesk_app
