/*
 * Packs one scene instance into the compact row and table entry used for drawing, and holds the
 * tint packing and skinned bounds helpers. `gather_instance` resolves the material, the texture
 * and the morph weights in turn, returning an error at the first that does not fit. Appending
 * weights and interning the entry come after these checks, so a failed instance adds nothing to
 * the instance table, though its material may already be stamped as used.
 */
#include "framework/gpu_render/scene_draws/gather.h"

#include <bit>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "framework/math/binary16.h"
#include "framework/math/transform.h"

namespace vesk_render {

namespace gather_detail {

Backend row_of_error(std::string message) { return Backend{"row_of", std::move(message)}; }

}  // namespace gather_detail

std::expected<GatheredInstance, RenderError> gather_instance(InstanceTable& table, std::span<const float> frame_weights,
                                                             const scene::Instance& instance, std::uint32_t mesh_id,
                                                             GatherResources& resources,
                                                             const PreviousWeightMap& previous_weights) {
  // 1-3: the material's row, its use stamp and its feature word.
  std::uint32_t material_row = 0;
  // Without a material the instance uses row 0, which still has to pass the checks below.
  if (instance.material != kNoAsset) {
    const auto found = resources.materials.rows.find(instance.material);
    if (found == resources.materials.rows.end()) {
      return std::unexpected(gather_detail::row_of_error(
          fmt::format("instance draws material {}, which is not uploaded; upsert it with upsert_material first",
                      to_string(instance.material))));
    }
    material_row = found->second;
  }
  MaterialTable& materials = resources.table;
  // A row without a record is merely not stamped, whereas a row without a feature word is an
  // error.
  if (material_row < materials.records.size()) {
    materials.records[material_row].held = 1;
    materials.records[material_row].last_use_frame = materials.current_frame;
  }
  if (material_row >= materials.words.size()) {
    return std::unexpected(gather_detail::row_of_error(
        fmt::format("instance draws material {}, which is not uploaded; upsert it with upsert_material first",
                    to_string(instance.material))));
  }
  const std::uint32_t features = materials.words[material_row];

  // 4: the instance's own texture.
  std::uint32_t texture_slot = 0;
  if (instance.texture != kNoAsset) {
    const auto found = resources.textures.find(instance.texture);
    if (found == resources.textures.end()) return std::unexpected(TextureNotUploaded{instance.texture});
    texture_slot = found->second;
  }

  // 5-6: the entry without its morph words.
  const PackedTint tint = pack_linear_tint(instance.tint);
  InstanceTableEntry entry;
  // Floats are stored as their exact bits. Words 4 to 6 stay zero for a mesh without morph
  // targets, and word 7 carries the scale that the packed tint was divided by.
  entry.words = {material_row,
                 texture_slot,
                 std::bit_cast<std::uint32_t>(instance.uv_scroll[0]),
                 std::bit_cast<std::uint32_t>(instance.uv_scroll[1]),
                 0,
                 0,
                 0,
                 std::bit_cast<std::uint32_t>(tint.scale)};

  // 7: morph weights, checked in full before anything is appended.
  const std::uint32_t first = instance.morph.first;
  const std::uint32_t count = instance.morph.count;
  const auto shape = resources.morph_shapes.find(mesh_id);
  if (shape == resources.morph_shapes.end()) {
    if (count != 0) {
      return std::unexpected(gather_detail::row_of_error(
          fmt::format("instance morphs mesh {}, which has no morph targets; register them with "
                      "register_morph_targets or leave Instance::morph empty",
                      mesh_id)));
    }
  } else {
    const MorphShape& s = shape->second;
    const std::uint64_t end = std::uint64_t{first} + count;
    // A count of zero is accepted for a mesh with targets: the entry then records the shape and no
    // weights. Any other count must equal the target count and lie wholly inside the frame's
    // weights.
    if (count != 0 && (count != s.targets || end > frame_weights.size())) {
      return std::unexpected(gather_detail::row_of_error(
          fmt::format("instance morphs mesh {} with weights {}..{} of {}, but the mesh has {} targets; push one "
                      "weight per target with FrameDrawList::push_morph_weights",
                      mesh_id, first, end, frame_weights.size(), s.targets)));
    }
    // The offset must be taken before the inserts. With 10 floats in the table and 3 weights, word
    // 4 is 10, the current weights fill 10 to 12 and the previous ones 13 to 15, so a reader finds
    // the second block at offset plus count.
    entry.words[4] = static_cast<std::uint32_t>(table.morph_weights.size());
    entry.words[5] = count;
    // The low two bits hold the streams, which must stay below 4 or they would run into the vertex
    // count: 100 vertices with streams 3 give 403.
    entry.words[6] = (s.vertices << 2) | s.streams;
    if (count != 0) {
      const std::span<const float> current = frame_weights.subspan(first, count);
      std::span<const float> previous = current;
      if (instance.pick_id != 0) {
        const auto stored = previous_weights.find(instance.pick_id);
        // Stored weights of another length are ignored, as they cannot be paired with the current
        // ones; the current weights then serve as both and show no morph motion.
        if (stored != previous_weights.end() && stored->second.size() == count) previous = stored->second;
      }
      // The source spans must not point into `table.morph_weights`, because a vector cannot insert
      // a range of itself.
      table.morph_weights.insert(table.morph_weights.end(), current.begin(), current.end());
      table.morph_weights.insert(table.morph_weights.end(), previous.begin(), previous.end());
    }
  }

  // 8-11: the row.
  GatheredInstance out;
  out.features = features;
  out.row.table_row = table.intern(entry);
  const vesk_math::Mat4 model = vesk_math::transform3d_to_mat4(instance.transform);
  for (std::size_t row = 0; row < 3; ++row) {
    // `at` takes column then row, so this writes the top three rows in row-major order, with the
    // translation at indices 3, 7 and 11.
    for (std::size_t column = 0; column < 4; ++column) out.row.affine[row * 4 + column] = model.at(column, row);
  }
  for (std::size_t i = 0; i < 4; ++i) out.row.atlas[i] = vesk_math::f32_to_binary16(instance.uv_rect[i]);
  out.row.tint = tint.packed;
  return out;
}

PackedTint pack_instance_tint(vesk_math::Srgba colour) {
  const vesk_math::LinearRgba linear = vesk_math::srgba_to_linear(colour);
  return pack_linear_tint(linear);
}

// The scale is at least 1, so colours within 0 to 1 are not divided down. A tint of (4, 2, 1) gets
// scale 4 and encodes 1, 0.5 and 0.25; decoding and multiplying by the scale restores it. Alpha is
// neither scaled nor encoded.
PackedTint pack_linear_tint(vesk_math::LinearRgba colour) {
  // fmax drops a NaN operand, so a NaN channel takes no part in the scale.
  const float scale = std::fmax(1.0f, std::fmax(colour.r, std::fmax(colour.g, colour.b)));
  const auto encoded = [scale](float c) {
    const float q = c / scale;
    // Negative channels also become 0. An infinite channel makes the scale infinite, and each
    // quotient is then 0, NaN or negative, so the whole colour packs as black.
    const float unit = q > 0.0f ? (q < 1.0f ? q : 1.0f) : 0.0f;  // NaN becomes 0
    return vesk_math::linear_to_srgb(unit);
  };
  // pack_rgba8 clamps each channel to 0..1 and rounds x 255 half away from zero.
  const std::uint32_t packed =
      vesk_math::pack_rgba8(encoded(colour.r), encoded(colour.g), encoded(colour.b), colour.a);
  return {packed, scale};
}

vesk_math::Aabb skinned_draw_bounds(std::span<const JointBox> boxes, std::span<const vesk_math::Mat4> palette,
                                    std::uint32_t joint_count, std::uint32_t first) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Starts inverted so that the first box replaces both corners.
  vesk_math::Aabb total{{inf, inf, inf}, {-inf, -inf, -inf}};
  bool any = false;
  for (const JointBox& box : boxes) {
    if (box.joint >= joint_count) continue;
    const std::uint64_t index = std::uint64_t{first} + box.joint;
    // Joints outside the draw's count or past the palette are left out of the bounds rather than
    // reported; the 64-bit index keeps a large `first` from wrapping back into range.
    if (index >= palette.size()) continue;
    const vesk_math::Aabb moved = vesk_math::transform_aabb(box.box, palette[index]);
    // `fmin` and `fmax` drop a NaN operand, so a NaN in one joint's box leaves the bounds gathered
    // so far intact.
    total.min = {std::fmin(total.min.x, moved.min.x), std::fmin(total.min.y, moved.min.y),
                 std::fmin(total.min.z, moved.min.z)};
    total.max = {std::fmax(total.max.x, moved.max.x), std::fmax(total.max.y, moved.max.y),
                 std::fmax(total.max.z, moved.max.z)};
    any = true;
  }
  // Without this return a draw with no usable box would hand out the inverted infinities as its
  // bounds.
  if (!any || total.empty()) return {};
  return total;
}

}  // namespace vesk_render
