#pragma once
// The memory-pressure ladder: when the GPU runs out of memory while drawing a frame, 3D quality is
// lowered one rung at a time and the frame tried again. Each rung records the tier and post
// switches after its change, so the rungs are cumulative. The ladder is built once, from the tier
// and switches in force at the first failure, and walked forward only; a reconfigure of the
// compositor makes a new render configuration and so discards it.
//
// Its tiers are the render configuration's override ladder and the rung in force is the override
// step, so the active tier follows the rung.
#include <optional>
#include <string_view>
#include <vector>

#include "framework/gpu_render/post_switches.h"
#include "framework/gpu_render/quality_tier.h"

namespace vesk_render {

struct RenderConfig;

struct MemoryLadderStep {
  std::string_view label;
  QualityTier tier;
  PostSwitches post;
  bool operator==(const MemoryLadderStep&) const = default;
};

std::vector<MemoryLadderStep> build_memory_ladder(const QualityTier& tier, const PostSwitches& post);

// After an out-of-memory failure: builds the ladder when there is none yet (dropping the adaptive
// tier list, so that only the ladder decides from then on) and puts the next rung in force,
// copying its switches into `post`. False when every rung is already in force.
bool memory_ladder_step_down(RenderConfig& config, PostSwitches& post);

}  // namespace vesk_render
