/*
 * Turns a quality tier and its post switches into a list of ever cheaper settings, then applies
 * them one per call. The list is stored in the render configuration on the first call, and
 * override_step counts the rungs applied so far.
 */
#include "framework/gpu_render/memory_ladder.h"

#include "framework/gpu_render/render_config.h"

namespace vesk_render {
namespace {

constexpr std::uint32_t kShadowFloor = 256;
constexpr std::uint32_t kShadowHalvingMinimum = 512;

}  // namespace

// A shadow size of 2048, MSAA level 2 and all three effects on give seven rungs: shadow 1024, MSAA
// 1, depth of field off, ambient occlusion off, MSAA 0, bloom off, shadow 256. Settings already at
// their lowest add no rung, so the list can be empty.
std::vector<MemoryLadderStep> build_memory_ladder(const QualityTier& tier, const PostSwitches& post) {
  std::vector<MemoryLadderStep> rungs;
  MemoryLadderStep current{"", tier, post};
  const auto push = [&](std::string_view label) {
    current.label = label;
    rungs.push_back(current);
  };
  if (current.tier.shadow_map_size >= kShadowHalvingMinimum) {
    current.tier.shadow_map_size /= 2;
    push("shadow map size halved");
  }
  if (current.tier.msaa_level > 0) {
    --current.tier.msaa_level;
    push("fewer MSAA samples");
  }
  if (current.post.depth_of_field_mode != kDepthOfFieldOff) {
    current.post.depth_of_field_mode = kDepthOfFieldOff;
    push("depth of field off");
  }
  if (current.post.ambient_occlusion != 0) {
    current.post.ambient_occlusion = 0;
    push("ambient occlusion off");
  }
  while (current.tier.msaa_level > 0) {
    --current.tier.msaa_level;
    push("fewer MSAA samples");
  }
  if (current.post.bloom != 0) {
    current.post.bloom = 0;
    push("bloom off");
  }
  // Skipped when the halving already reached the floor, as 512 does; a size of 300 misses the
  // halving and drops to 256 here.
  if (current.tier.shadow_map_size > kShadowFloor) {
    current.tier.shadow_map_size = kShadowFloor;
    push("shadow map size at its floor");
  }
  return rungs;
}

bool memory_ladder_step_down(RenderConfig& config, PostSwitches& post) {
  if (!config.memory_ladder) {
    // The active tier has to be read before the override fields below are replaced, since the
    // rungs start from it. An empty ladder still counts as built.
    config.memory_ladder = build_memory_ladder(quality_active_tier(config), post);
    std::vector<QualityTier> tiers;
    tiers.reserve(config.memory_ladder->size());
    for (const MemoryLadderStep& rung : *config.memory_ladder) tiers.push_back(rung.tier);
    config.override_ladder = std::move(tiers);
    config.override_step = 0;
    config.ladder.reset();
  }
  // With the rungs used up, `post` and the step stay as they were. Otherwise the step is the index
  // of the next rung, so it is read before being incremented.
  if (config.override_step >= config.memory_ladder->size()) return false;
  post = (*config.memory_ladder)[config.override_step].post;
  ++config.override_step;
  return true;
}

}  // namespace vesk_render
