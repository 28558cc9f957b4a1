#pragma once
// Gathering: one instance of the frame's draw list becomes its 64-byte `GpuInstance` and a row of
// the frame's instance table, after a check that everything it names is resident. The checks run
// in the order material, material row, texture, morph, and nothing is added to the table or the
// weight list before the first failure; only the material's use stamp is written as soon as the
// lease resolves, so a material an instance asked for is kept alive even when that instance fails
// later.
//
// The draw list keeps tints linear (`Instance::tint`), so gathering packs them from linear light;
// `pack_instance_tint` is the same packing for an sRGB-encoded colour. The instance's previous-frame
// morph weights are looked up under its stable id, `Instance::pick_id` (0: none), the key the frame
// history stores them under. An instance without a material draws with row 0, the table's default
// material; one without a texture gets texture slot 0, none.
#include <cstdint>
#include <expected>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/gpu_render/instance_table/instance_rows.h"
#include "framework/gpu_render/joint_palette/joint_boxes.h"
#include "framework/gpu_render/material_table/material_table.h"
#include "framework/math/colour.h"
#include "framework/math/spatial.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// A mesh's registered morph targets: target count, vertex count and stream count (1 to 3).
struct MorphShape {
  std::uint32_t targets = 0;
  std::uint32_t vertices = 0;
  std::uint32_t streams = 0;
};
using MorphShapeMap = std::unordered_map<std::uint32_t, MorphShape>;
// Last frame's weights by stable instance id.
using PreviousWeightMap = std::unordered_map<std::uint32_t, std::vector<float>>;

// The scene resources gathering reads; the material table also takes the use stamps.
struct GatherResources {
  const MaterialRowMaps& materials;
  MaterialTable& table;
  const TextureHandleMap& textures;
  const MorphShapeMap& morph_shapes;
};

struct GatheredInstance {
  GpuInstance row;
  std::uint32_t features = 0;
};

struct PackedTint {
  std::uint32_t packed = 0;
  float scale = 1.0f;
};

// `frame_weights` are the draw list's morph weights (FrameDrawList::push_morph_weights).
std::expected<GatheredInstance, RenderError> gather_instance(InstanceTable& table, std::span<const float> frame_weights,
                                                             const scene::Instance& instance, std::uint32_t mesh_id,
                                                             GatherResources& resources,
                                                             const PreviousWeightMap& previous_weights);
// The scene renderer's other name for the same step.
inline std::expected<GatheredInstance, RenderError> gather_draw(InstanceTable& table,
                                                                std::span<const float> frame_weights,
                                                                const scene::Instance& instance,
                                                                std::uint32_t mesh_id, GatherResources& resources,
                                                                const PreviousWeightMap& previous_weights) {
  return gather_instance(table, frame_weights, instance, mesh_id, resources, previous_weights);
}

// An sRGB-encoded colour: made linear, then packed as pack_linear_tint does.
PackedTint pack_instance_tint(vesk_math::Srgba colour);
// Scale = max(1, largest of r, g, b; a NaN channel takes no part); rgb stored as the sRGB encoding
// of clamp(c / scale, 0, 1), alpha as clamp(a, 0, 1), each x 255 rounded half away from zero. The
// shader multiplies the scale back in, so an HDR tint survives the 8-bit row.
PackedTint pack_linear_tint(vesk_math::LinearRgba colour);

// The union of the boxes carried by their joints' palette matrices (palette[first + joint]); a
// box whose joint is not below `joint_count`, or whose matrix lies past the palette, is skipped.
// Nothing contributing, or an inverted result, gives the all-zero box.
vesk_math::Aabb skinned_draw_bounds(std::span<const JointBox> boxes, std::span<const vesk_math::Mat4> palette,
                                    std::uint32_t joint_count, std::uint32_t first);

}  // namespace vesk_render
