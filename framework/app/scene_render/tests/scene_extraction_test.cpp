// The extraction system's publishing: when the rate cap holds a run back, what the revision
// counts, how the renderer's statistics are published, and when the frame is replaced or removed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/scene_layers/scene_layers.h"
#include "framework/app/scene_render/scene_extraction.h"
#include "framework/app/scene_render/tests/scene_render_fixture.h"

namespace scene_extraction_test {
namespace {

using namespace scene_render_fixture;
using vesk_app::SceneRevision;
using vesk_app::scene_render::ExtractionState;
using vesk_app::scene_render::SceneRenderRate;
using vesk_app::scene_render::scene_extraction_system;
using vesk_render::scene::SceneDrawStats;
using vesk_render::scene::SceneFrame;

// The first run publishes 1, so 0 can stand for a missing revision without being mistaken for a
// real one.
std::uint64_t revision_of(const vesk_ecs::World& world) {
  const SceneRevision* revision = world.get_resource<SceneRevision>();
  return revision != nullptr ? revision->value : 0;
}

// Calls the system directly with a state of its own, so each call is exactly one run and no
// schedule takes part.
TEST(SceneExtraction, TheRateCapDecidesWhichRunsExtract) {
  struct Case {
    std::string name;
    std::optional<SceneRenderRate> rate;
    bool with_time;
    std::vector<std::uint64_t> revisions;  // after each run
  };
  // The first run passes under any rate because no run has been counted yet. Without time the
  // total stays 0, and 0 times 1000 is still below 1, so even a high rate lets nothing more
  // through.
  const std::vector<Case> cases = {
      {"no rate: every run", std::nullopt, true, {1, 2, 3}},
      {"a rate whose tag is 0 is not set", SceneRenderRate{0, 0.0f}, true, {1, 2, 3}},
      {"rate 0: the first run only", SceneRenderRate{1, 0.0f}, true, {1, 1, 1, 1}},
      {"a negative rate: the first run only", SceneRenderRate{1, -5.0f}, true, {1, 1, 1}},
      {"rate 30 at 60 steps a second: every second run", SceneRenderRate{1, 30.0f}, true, {1, 1, 2, 2, 3, 3}},
      {"rate 60 at 60 steps a second: every run", SceneRenderRate{1, 60.0f}, true, {1, 2, 3}},
      {"no time with a positive rate: the first run only", SceneRenderRate{1, 1000.0f}, false, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneWorld scene;
    scene.camera(Mat4::identity());
    if (c.rate) scene.world.insert_resource(*c.rate);
    if (c.with_time) scene.world.insert_resource(vesk_time::Time{1.0 / 60.0, 0.0, 0});
    // New for each case. A state carried over would already have counted runs, and a capped case
    // would then be held back on its first call.
    ExtractionState state;
    std::vector<std::uint64_t> seen;
    for (std::size_t run = 0; run < c.revisions.size(); ++run) {
      scene_extraction_system(scene.world, state);
      seen.push_back(revision_of(scene.world));
      // Also checked after runs that were held back, which must leave the earlier frame and
      // statistics where they are. The camera above is needed for there to be a frame at all.
      ASSERT_NE(scene.world.get_resource<SceneFrame>(), nullptr);
      ASSERT_NE(scene.world.get_resource<SceneDrawStats>(), nullptr);
    }
    EXPECT_EQ(seen, c.revisions);
  }
}

TEST(SceneExtraction, AHeldBackRunLeavesAllThreeResourcesUntouched) {
  SceneWorld scene;
  scene.camera(Mat4::identity());
  // A cap of 0 lets the first run publish and holds back the second, whatever time has passed.
  scene.world.insert_resource(SceneRenderRate{1, 0.0f});
  ExtractionState state;
  scene_extraction_system(scene.world, state);
  // Collects the change ticks of the three published resources. Equal values would not be enough,
  // since rewriting a resource with the same content would still wake readers of changes.
  const auto ticks = [&] {
    return std::vector<vesk_ecs::Tick>{
        scene.world.resource_entry(vesk::type_identity<SceneRevision>())->changed_tick,
        scene.world.resource_entry(vesk::type_identity<SceneDrawStats>())->changed_tick,
        scene.world.resource_entry(vesk::type_identity<SceneFrame>())->changed_tick};
  };
  const std::vector<vesk_ecs::Tick> published = ticks();
  // Without this step a write by the second run could carry the same tick as the first and go
  // unnoticed.
  scene.world.increment_change_tick();
  scene_extraction_system(scene.world, state);
  EXPECT_EQ(ticks(), published);
}

// Gives the fields values that differ from one another, so a field left out or copied into the
// wrong place shows up in the comparison.
SceneDrawStats report_with(std::uint64_t triangles, std::uint32_t fourth_counter) {
  SceneDrawStats report;
  report.triangles = triangles;
  report.skinned_bytes_uploaded = 11;
  report.bytes_uploaded = 12;
  for (std::uint32_t i = 0; i < report.preparation.size(); ++i) report.preparation[i] = 100 + i;
  // Overwrites the 103 set by the loop, because this counter decides whether the culling is added.
  report.preparation[3] = fourth_counter;
  report.bundle_executions = 21;
  report.bundles_built = 22;
  report.missing_baked_draws = 23;
  return report;
}

TEST(SceneExtraction, PublishesTheRenderersLastReportWithTheCullingAdded) {
  struct Case {
    std::string name;
    std::optional<SceneDrawStats> report;
    bool culling_before_report;  // the culling lands, then the report
    bool culling_after_report;
    SceneDrawStats expected;
  };
  // The expected sums are 1070 triangles, 108 in the second counter (101 + 7) and 112 in the sixth
  // (105 + 7). Everything else stays as reported.
  SceneDrawStats culled = report_with(1000, 5);
  culled.triangles += 70;
  culled.preparation[1] += 7;
  culled.preparation[5] += 7;
  const std::vector<Case> cases = {
      {"nothing drawn yet: all zero", std::nullopt, false, false, SceneDrawStats{}},
      {"a report alone is copied field by field", report_with(1000, 5), false, false, report_with(1000, 5)},
      {"a culling contribution adds to a report that drew through it", report_with(1000, 5), false, true, culled},
      {"a report whose fourth counter is 0 drops a pending contribution", report_with(1000, 0), true, false,
       report_with(1000, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneWorld scene;
    scene.camera(Mat4::identity());
    ExtractionState state;
    // The statistics cell does not exist until a first run has made the queries, so this run comes
    // before anything can be stored.
    scene_extraction_system(scene.world, state);
    ASSERT_TRUE(state.queries.has_value());
    // The same cell the system reads, so the calls below take the renderer's place.
    vesk_render::scene::SceneStatsCell& cell = *state.queries->stats;
    // The instances come first and the triangles second, matching the 7 and 70 in the expected
    // report.
    if (c.culling_before_report) cell.store_culling(7, 70);
    if (c.report) cell.store_report(*c.report);
    if (c.culling_after_report) cell.store_culling(7, 70);
    // No rate is set, so this run cannot be held back, and it publishes what was stored since the
    // first one.
    scene_extraction_system(scene.world, state);
    const SceneDrawStats* published = scene.world.get_resource<SceneDrawStats>();
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(*published, c.expected);
  }
}

// Tells apart the two ways of having no new frame: without a server the old one stays, while with
// a server but no camera it is taken away so that it is not drawn again.
TEST(SceneExtraction, TheFrameIsReplacedKeptOrRemoved) {
  struct Case {
    std::string name;
    bool with_server;
    bool with_camera;
    bool frame_after;
  };
  const std::vector<Case> cases = {
      {"a camera and a server publish the frame", true, true, true},
      {"no server leaves the earlier frame", false, true, true},
      {"no usable camera removes the frame", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneWorld scene(c.with_server);
    if (c.with_camera) scene.camera(Mat4::identity());
    // An earlier frame, told apart from a new one by its change tick.
    scene.world.insert_resource(SceneFrame{});
    const vesk_ecs::Tick earlier_tick = scene.world.resource_entry(vesk::type_identity<SceneFrame>())->changed_tick;
    // Moves the world's tick on, so a frame inserted by the run below cannot share the earlier
    // frame's tick.
    scene.world.increment_change_tick();

    ExtractionState state;
    scene_extraction_system(scene.world, state);
    // The revision is 1 in every case, so it counts runs that went ahead and does not promise a
    // new frame.
    EXPECT_EQ(revision_of(scene.world), 1u);
    EXPECT_NE(scene.world.get_resource<SceneDrawStats>(), nullptr);
    const vesk_ecs::ResourceEntry* frame = scene.world.resource_entry(vesk::type_identity<SceneFrame>());
    EXPECT_EQ(frame != nullptr, c.frame_after);
    if (frame != nullptr) {
      // With a server the tick must differ, which shows that the frame was replaced and not just
      // left there. The case that removes the frame does not get here.
      EXPECT_EQ(frame->changed_tick == earlier_tick, !c.with_server);
    }
  }
}

}  // namespace
}  // namespace scene_extraction_test
