#pragma once
// The last scene-render step of a frame: publishes the renderer's statistics of the last frame it
// drew and the scene frame it is to draw next, with a revision that moves exactly when a new
// extraction happens, so readers can skip a frame they have already seen.
#include <cstdint>
#include <optional>

#include "framework/base/type_identity.h"
#include "framework/ecs/world.h"
#include "framework/render/scene/extract.h"
#include "framework/render/scene/scene_stats.h"

namespace vesk_app::scene_render {

// Holds extraction below the frame rate while `set` is non-zero: at most `max_per_second` runs a
// second, and none after the first when that is 0 or below. Nothing here writes it; an application
// inserts it.
struct SceneRenderRate {
  std::uint32_t set = 0;
  float max_per_second = 0.0F;
};

// The run counter and the time gathered since the last run live from installation; the queries and
// the statistics cell are made on the first run that is not held back.
struct ExtractionState {
  std::optional<vesk_render::scene::ExtractionQueries> queries;
  std::uint64_t runs = 0;
  double accumulated_seconds = 0.0;
};

// The published statistics: the last report, with what the GPU culling drew added when that report
// drew through it (its fourth preparation counter is non-zero).
vesk_render::scene::SceneDrawStats published_draw_stats(const vesk_render::scene::SceneStatsRecord& record);

void scene_extraction_system(vesk_ecs::World& world, ExtractionState& state);

}  // namespace vesk_app::scene_render

template <>
struct vesk::TypeName<vesk_app::scene_render::SceneRenderRate>
    : vesk::NamedAs<"vesk_app::scene_render::SceneRenderRate"> {};
