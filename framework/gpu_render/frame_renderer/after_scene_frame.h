#pragma once
// The after-scene state a frame renderer keeps across frames (after_scene_passes.h fills it and
// adds the passes from it). Kept apart from the passes so that the frame renderer's record can
// hold one without including the frame encode.
#include <cstdint>
#include <vector>

#include "framework/gpu_render/frame_renderer/after_scene_rows.h"
#include "framework/gpu_render/light_shaft_pass/light_shaft_pipeline.h"
#include "framework/gpu_render/particle_pass/particle_pipelines.h"

namespace vesk_render {

// The row lists (reused, so a steady scene allocates nothing), this frame's batches and counts,
// and how many bytes the frame renderer's instance buffers hold (they start at their construction
// size and only grow). A fresh record with an already grown buffer only replaces it once more.
struct AfterSceneFrame {
  std::vector<SpriteRow> sprite_rows;
  std::vector<SpriteBatch> sprite_batches;
  std::vector<SoftParticleRow> soft_rows;
  std::uint32_t soft_count = 0;  // soft-particle rows drawn this frame
  std::vector<ShaftRow> shaft_rows;
  std::uint32_t shaft_count = 0;  // shafts drawn this frame
  std::uint64_t sprite_capacity = particle_initial_instances * sprite_instance_size;
  std::uint64_t soft_capacity = particle_initial_instances * particle_instance_size;
  std::uint64_t shaft_capacity = shaft_initial_instances * shaft_instance_size;

  // The graph adds "particles" when sprite or soft-particle rows were written this frame.
  bool particles_drawn() const { return !sprite_batches.empty() || soft_count > 0; }
  // The graph adds "light-shafts" when at least one shaft was written this frame.
  bool shafts_drawn() const { return shaft_count > 0; }
};

}  // namespace vesk_render
