#pragma once
// The baked animation sets a scene pass keeps: per set its clips and joint count, and every set's
// frames back to back in one matrix list, which the joint palette holds ahead of the frame's own
// joints. A skinned draw posed by a baked set names it by key and plays one of its clips; the
// frames are sampled on the CPU, so the draw list carries no matrices for it. Registering or
// dropping a set marks the list dirty, and the next skinned frame uploads it once.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/joint_palette/skin_frame_data.h"
#include "framework/math/vector.h"
#include "framework/render/error.h"

namespace vesk_render {

struct BakedSkins {
  BakedSets sets;
  std::vector<vesk_math::Mat4> matrices;
  bool dirty = false;
};

// A set as it is registered: `frames` holds `joint_count` model-space skinning matrices per frame
// (joint model matrix x inverse bind matrix, as a palette draw pushes them), frame after frame;
// each clip names a run of those frames.
struct BakedSetFrames {
  std::vector<BakedClip> clips;
  std::uint32_t joint_count = 0;
  std::span<const vesk_math::Mat4> frames;
};

// Registers the set under `key`, replacing a set registered under it before. Refused, with
// nothing changed: no joints, no frames, a matrix count that is not whole frames, a clip without frames or
// one reaching past the frames given.
std::expected<void, RenderError> register_baked_set(BakedSkins& skins, IdPair key, const BakedSetFrames& set);
// Removes the set under `key` (the later sets' frames move down); an unknown key changes nothing.
void drop_baked_set(BakedSkins& skins, IdPair key);

}  // namespace vesk_render
