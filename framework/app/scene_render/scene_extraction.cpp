/*
 * Each run gathers the fixed step into a total, lets the rate cap decide whether to go on, and
 * then moves the revision, publishes the statistics and replaces or removes the scene frame. The
 * total and the run count live in the caller's state, so that same state must be passed on every
 * run. The statistics are read before the new frame is extracted, so they describe earlier
 * drawing.
 */
#include "framework/app/scene_render/scene_extraction.h"

#include <algorithm>
#include <memory>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/scene_layers/scene_layers.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/render/scene/frame.h"

namespace vesk_app::scene_render {

using vesk_render::scene::SceneDrawStats;

SceneDrawStats published_draw_stats(const vesk_render::scene::SceneStatsRecord& record) {
  SceneDrawStats stats = record.report;
  // Without a non-zero fourth counter the culling record is left out. With one, 1000 reported and
  // 70 culled triangles publish 1070.
  if (record.culling.present && stats.preparation[3] != 0) {
    stats.triangles += record.culling.culled_triangles;
    stats.preparation[1] += record.culling.culled_instances;
    stats.preparation[5] += record.culling.culled_instances;
  }
  return stats;
}

namespace {

bool extraction_held_back(const vesk_ecs::World& world, const ExtractionState& state) {
  const SceneRenderRate* rate = world.get_resource<SceneRenderRate>();
  if (rate == nullptr || rate->set == 0 || state.runs == 0) return false;
  // With a cap of 30 and steps of 1/60 s, one step gives 0.5 and waits, two give 1.0 and run.
  const double allowed = state.accumulated_seconds * std::max(static_cast<double>(rate->max_per_second), 0.0);
  return allowed < 1.0;
}

}  // namespace

void scene_extraction_system(vesk_ecs::World& world, ExtractionState& state) {
  if (const vesk_time::Time* time = world.get_resource<vesk_time::Time>()) state.accumulated_seconds += time->fixed_step;
  if (extraction_held_back(world, state)) return;

  state.accumulated_seconds = 0.0;
  ++state.runs;
  world.insert_resource(SceneRevision{state.runs});

  if (!state.queries) state.queries = vesk_render::scene::ExtractionQueries::create(world);
  world.insert_resource(published_draw_stats(state.queries->stats->read()));

  const vesk_assets::AssetServerResource* assets = world.get_resource<vesk_assets::AssetServerResource>();
  // Leaves the earlier frame in place, although the revision and the statistics have already
  // moved.
  if (assets == nullptr || assets->server == nullptr) return;
  // Held for the call: the frame may outlive a server the world lets go of meanwhile.
  const std::shared_ptr<vesk_assets::AssetServer> server = assets->server;
  std::optional<vesk_render::scene::SceneFrame> frame =
      vesk_render::scene::extract_scene_frame(*state.queries, world, *server);
  if (frame) {
    world.insert_resource(std::move(*frame));
  } else {
    (void)world.remove_resource<vesk_render::scene::SceneFrame>();
  }
}

}  // namespace vesk_app::scene_render
