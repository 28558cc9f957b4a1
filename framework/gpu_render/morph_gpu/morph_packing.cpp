/*
 * Validates a mesh's morph targets, packs their deltas into texels and uploads them as the mesh's
 * morph record. Packing runs on the CPU first, so a refused set or a texture that is too tall ends
 * the call before GPU work starts. The record enters the map as the last step, complete with
 * texture, uniform block and bind groups. Later frames append their data behind the deltas, using
 * the CPU copy when the texture has to grow.
 */
#include "framework/gpu_render/morph_gpu/morph_packing.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "framework/gpu_render/scene_pass/scene_utilities.h"

namespace vesk_render {

namespace morph_packing_detail {

namespace c = vesk_gpu::c;
using MorphStream = std::vector<std::array<float, 3>>;

constexpr std::string_view kContext = "pack_morph_targets";

RenderError morph_refused(const MorphTargetError& error) {
  return Backend{kContext, fmt::format("morph targets refused: {}", to_string(error))};
}

// The streams of a target in the order the packed texels and the messages name them.
std::array<std::pair<const MorphStream*, std::string_view>, 3> morph_streams_of(const scene::MorphTarget& target) {
  return {{{&target.positions, "positions"}, {&target.normals, "normals"}, {&target.tangents, "tangents"}}};
}

// Returns the first fault in target order, then stream order, or nothing for a usable set. The
// packing loop relies on the length check: a longer stream would write into the texels of the next
// target or past the end.
std::optional<MorphTargetError> morph_set_fault(const scene::MorphTargetSet& set, std::uint32_t vertex_count) {
  if (set.targets.empty()) return morph_target_error::Empty{};
  if (set.targets.size() > morph_targets_max) {
    return morph_target_error::TooMany{set.targets.size(), morph_targets_max};
  }
  for (std::size_t t = 0; t < set.targets.size(); ++t) {
    for (const auto& [stream, name] : morph_streams_of(set.targets[t])) {
      // An empty stream means the target leaves that attribute alone; its texels keep the zeros
      // they were created with.
      if (stream->empty()) continue;
      if (stream->size() != vertex_count) {
        return morph_target_error::StreamLength{t, name, stream->size(), vertex_count};
      }
      for (const auto& delta : *stream) {
        if (!std::isfinite(delta[0]) || !std::isfinite(delta[1]) || !std::isfinite(delta[2])) {
          return morph_target_error::NonFinite{t, name};
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace morph_packing_detail

using namespace morph_packing_detail;

// The count is a highest position, not a tally, because the streams have fixed places. A set with
// only positions and tangents still gives 3, and its normal texels stay zero.
std::uint32_t morph_stream_count(const scene::MorphTargetSet& set) {
  bool normals = false;
  for (const scene::MorphTarget& target : set.targets) {
    if (!target.tangents.empty()) return 3;
    normals = normals || !target.normals.empty();
  }
  return normals ? 2 : 1;
}

std::expected<PackedMorphTargets, RenderError> pack_morph_texels(const scene::MorphTargetSet& set,
                                                                 std::uint32_t vertex_count, std::uint32_t max_rows) {
  if (auto fault = morph_set_fault(set, vertex_count)) return std::unexpected(morph_refused(*fault));
  const auto targets = static_cast<std::uint32_t>(set.targets.size());
  const std::uint32_t streams = morph_stream_count(set);
  // In 64 bits: a set of empty streams over a huge mesh would wrap a 32-bit count to a texture of
  // one row while the shader addresses billions of texels.
  const std::uint64_t texel_count = std::uint64_t{streams} * targets * vertex_count;
  // Rounds up to whole rows, and a mesh without vertices still gets one row, so the texture never
  // has a height of 0.
  const std::uint64_t rows = std::max<std::uint64_t>((texel_count + data_texture_width - 1) / data_texture_width, 1);
  // Comes before the allocation below, so an oversized set does not first claim its memory, and
  // the row count fits 32 bits afterwards.
  if (rows > max_rows) {
    return std::unexpected(RenderError{Backend{
        kContext, fmt::format("{} morph targets of {} vertices need {} texture rows; this device allows {}: use "
                              "fewer targets or split the mesh",
                              targets, vertex_count, rows, max_rows)}});
  }
  PackedMorphTargets packed{std::vector<MorphTexel>(rows * data_texture_width, MorphTexel{}), targets, vertex_count,
                            streams, static_cast<std::uint32_t>(rows)};
  for (std::uint32_t t = 0; t < targets; ++t) {
    const auto target_streams = morph_streams_of(set.targets[t]);
    // Streams past the count are empty in every target, so stopping there drops no deltas.
    for (std::uint32_t s = 0; s < streams; ++s) {
      const MorphStream& stream = *target_streams[s].first;
      for (std::uint32_t v = 0; v < stream.size(); ++v) {
        // With 100 vertices and 2 streams, the normal (s = 1) of vertex 5 in target 1 lies at (1 x
        // 100 + 5) x 2 + 1 = 211. The streams of one vertex are neighbours, and targets follow one
        // another.
        const std::uint64_t texel = (std::uint64_t{t} * vertex_count + v) * streams + s;
        packed.texels[texel] = {stream[v][0], stream[v][1], stream[v][2], 0.0f};
      }
    }
  }
  return packed;
}

std::expected<void, RenderError> pack_morph_targets(MorphRecords& records, const vesk_gpu::Device& device,
                                                    const vesk_gpu::Limits& limits, const Group1Sources& group1,
                                                    bool skinned, std::uint32_t mesh_index,
                                                    const scene::MorphTargetSet& set, std::uint32_t base_vertex,
                                                    std::uint32_t vertex_count) {
  auto packed = pack_morph_texels(set, vertex_count, limits.max_texture_dimension_2d);
  if (!packed) return std::unexpected(packed.error());
  TextureWithView deltas = create_data_texture(device, "morph-deltas", c::WGPUTextureFormat::RGBA32Float, packed->rows);
  device.write_texture_at(deltas.texture, 0, 0, 0, 0, std::as_bytes(std::span(packed->texels)),
                          static_cast<std::uint32_t>(morph_row_bytes), packed->rows, data_texture_width, packed->rows);
  // Only the base vertex is known here; the three offsets stay 0 until the first frame write
  // replaces the whole block.
  const std::array<std::uint32_t, 4> block{base_vertex, 0, 0, 0};
  auto mesh_block = create_buffer_with_data(device, "morph-base-vertex", c::buffer_usage::Uniform,
                                            std::as_bytes(std::span(block)));
  if (!mesh_block) return std::unexpected(RenderError{Backend{kContext, mesh_block.error()}});
  MorphRecord record{.packed = std::move(*packed),
                     .frame_tail = {},
                     .deformation = std::move(deltas),
                     .mesh_block = std::move(*mesh_block),
                     .base_vertex = base_vertex,
                     .texture_rows = 0,
                     .groups = {}};
  // Read from the record because `packed` has been moved from. The texture has exactly the delta
  // rows, so the first frame with a non-empty tail always makes it grow.
  record.texture_rows = record.packed.rows;
  // Needs the record's own texture view and buffer, so it follows their move into the record.
  record.groups = morph_group1_sets(device, group1, skinned, {record.deformation.view, record.mesh_block});
  // Replaces an earlier record of the same mesh, which stayed untouched through each error return
  // above.
  records.insert_or_assign(mesh_index, std::move(record));
  return {};
}

}  // namespace vesk_render
