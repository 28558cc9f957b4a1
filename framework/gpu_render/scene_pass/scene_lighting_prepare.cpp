/*
 * Turns a frame's lights, decals and reflection probes into the byte layouts the shaders read.
 * Lights and decals become one row list, lights first, which prepare_clustered_lights sends either
 * to a fixed-size uniform array or to a storage buffer beside a froxel grid and a view uniform.
 * The grid is cached in ClusterLightingState and rebuilt when the projection changes. That
 * preparation has to run before the cluster pass is recorded, because it can replace the bind
 * group the pass uses. Probes take a separate path: ids are checked into placements, then packed
 * into the frame block.
 */
#include "framework/gpu_render/scene_pass/scene_lighting_prepare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/math/colour.h"
#include "framework/math/transform.h"

namespace vesk_render {

namespace scene_lighting_prepare_detail {

using vesk_math::Mat4;
using vesk_math::Vec3;

// The full 4 × 4 determinant by 2 × 2 minors of the first two and last two rows.
double lighting_determinant(const Mat4& m) {
  // The matrix accessor takes the column first, so this lambda swaps the arguments to let the
  // minors read as row, column. Working in double keeps small products from losing precision
  // before the singularity test.
  const auto a = [&](int row, int column) { return static_cast<double>(m.at(column, row)); };
  const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// Measures how far the matrix stretches one axis; the fourth component of the column is ignored.
float lighting_column_length(const Mat4& m, std::size_t column) {
  const float x = m.at(column, 0), y = m.at(column, 1), z = m.at(column, 2);
  return std::sqrt(x * x + y * y + z * z);
}

// Collects one component from each of the four columns, so a dot product with (x, y, z, 1) gives
// that coordinate of the transformed point.
std::array<float, 4> lighting_row(const Mat4& m, std::size_t row) {
  return {m.at(0, row), m.at(1, row), m.at(2, row), m.at(3, row)};
}

// Multiplies by the matrix and divides by the resulting w, which must not be zero.
Vec3 lighting_project(const Mat4& m, float x, float y, float z, float w) {
  float out[4];
  for (std::size_t r = 0; r < 4; ++r) out[r] = m.at(0, r) * x + m.at(1, r) * y + m.at(2, r) * z + m.at(3, r) * w;
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// Copies the object representation, so T has to be trivially copyable and the destination must
// have sizeof(T) bytes left.
template <class T>
void lighting_put(std::byte* at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
}

std::unexpected<RenderError> decal_failure(DecalError error) { return std::unexpected(RenderError{Decal{error}}); }

}  // namespace scene_lighting_prepare_detail

namespace slp_fns = scene_lighting_prepare_detail;

// Nothing is checked here; the result keeps only a span, so the light list must outlive it.
ClusterLightValidation validate_cluster_lights(std::span<const scene::ClusterLight> lights) {
  return ClusterLightValidation(lights);
}

// Builds the list in the order the shader-side counts rely on: row i is light i, and decal i takes
// rows lights + 2i and lights + 2i + 1. With 3 lights, decal 1 sits in rows 5 and 6.
std::expected<std::vector<scene::ClusterLightGpu>, RenderError> build_cluster_rows(
    std::span<const scene::ClusterLight> lights, std::span<const scene::Decal> decals,
    std::span<const LocalShadow> local_shadows, const TextureHandleMap& textures) {
  auto light_rows = scene::cluster_lights_to_gpu(lights);
  if (!light_rows) return std::unexpected(std::move(light_rows.error()));
  std::vector<scene::ClusterLightGpu> rows = *std::move(light_rows);
  rows.reserve(lights.size() + 2 * decals.size());
  // Adding one keeps slot 0 distinct from a stored zero: slot 0 becomes 1 and slot 3 becomes 4.
  for (const LocalShadow& shadow : local_shadows) {
    // The shadows come from the same light list, so the index is always a row.
    rows.at(shadow.light).outer_kind[2] = static_cast<float>(shadow.slot) + 1.0f;
  }
  for (std::size_t i = 0; i < decals.size(); ++i) {
    const scene::Decal& decal = decals[i];
    const vesk_math::Mat4& m = decal.transform;
    const double det = slp_fns::lighting_determinant(m);
    const bool finite = std::all_of(m.m.begin(), m.m.end(), [](float v) { return std::isfinite(v); });
    // The inverse is needed below, so a nearly singular transform is refused. A uniform scale of
    // 0.001 has determinant 1e-9 and passes; 0.00005 has 1.25e-13 and fails.
    if (!finite || !std::isfinite(det) || std::fabs(det) < 1e-12) return slp_fns::decal_failure(decal_error::Transform{i});
    const bool colour_ok = std::all_of(decal.color.begin(), decal.color.end(), [](float v) { return std::isfinite(v); });
    // A threshold of exactly 1 is refused, while negative finite values pass.
    if (!colour_ok || !std::isfinite(decal.facing_threshold) || !(decal.facing_threshold < 1.0f)) {
      return slp_fns::decal_failure(decal_error::ColorOrThreshold{i});
    }
    const auto handle = textures.find(decal.texture);
    if (handle == textures.end()) return std::unexpected(RenderError{TextureNotUploaded{decal.texture}});

    const vesk_math::Mat4 inverse = vesk_math::mat4_inverse(m);
    // Half the sum of the axis lengths bounds a transformed unit cube centred on the origin, even
    // under shear. For scales 2, 4 and 1 it gives 3.5, against a true half diagonal of about 2.29.
    const float radius =
        0.5f * (slp_fns::lighting_column_length(m, 0) + slp_fns::lighting_column_length(m, 1) + slp_fns::lighting_column_length(m, 2));
    scene::ClusterLightGpu first;
    first.position_range = {m.at(3, 0), m.at(3, 1), m.at(3, 2), radius};
    // These three rows of the inverse take a world position into decal space. The fourth is not
    // stored; for an affine transform it is (0, 0, 0, 1).
    first.color_intensity = slp_fns::lighting_row(inverse, 0);
    first.direction_inner = slp_fns::lighting_row(inverse, 1);
    first.outer_kind = slp_fns::lighting_row(inverse, 2);
    scene::ClusterLightGpu second;
    // The texture handle travels as a float, which represents whole numbers exactly up to
    // 16777216.
    second.position_range = {static_cast<float>(handle->second), decal.facing_threshold, 0.0f, 0.0f};
    const vesk_math::LinearRgba linear =
        vesk_math::srgba_to_linear({decal.color[0], decal.color[1], decal.color[2], decal.color[3]});
    second.color_intensity = {linear.r, linear.g, linear.b, linear.a};
    rows.push_back(first);
    rows.push_back(second);
  }
  return rows;
}

std::expected<std::vector<std::byte>, RenderError> uniform_light_array(std::span<const scene::ClusterLightGpu> rows,
                                                                       std::uint32_t lights, std::uint32_t decals) {
  // The limit applies to rows, not objects: 40 lights and 12 decals make 64 rows and fit, and one
  // more light fails.
  if (rows.size() > cluster_uniform_rows) {
    return std::unexpected(
        RenderError{ClusteredLights{cluster_light_error::TooMany{rows.size(), cluster_uniform_rows}}});
  }
  // The vector starts zeroed, so rows past the supplied ones read as zero.
  std::vector<std::byte> bytes(uniform_lights_size);
  if (!rows.empty()) std::memcpy(bytes.data(), rows.data(), rows.size_bytes());
  const std::array<std::uint32_t, 4> counts{lights, decals, 0, 0};
  // The counts follow the full 64-row area, at byte 4096, wherever the used rows end; their 16
  // bytes complete the 4112.
  slp_fns::lighting_put(bytes.data() + cluster_uniform_rows * cluster_light_row_size, counts);
  return bytes;
}

// Chooses scale and bias so that near maps to slice 0 and far to slice 24. In perspective, near
// 0.1 and far 100 give scale 24 / ln 1000 ≈ 3.474 and bias ≈ 8, so depth 1 falls at slice 8 and
// depth 10 at slice 16.
ClusterSlicing cluster_slicing(const camera::FrameCamera& camera) {
  ClusterSlicing s;
  s.orthographic = !std::holds_alternative<camera::PerspectiveProjection>(camera.projection);
  const float slices = static_cast<float>(cluster_grid_slices);
  if (!s.orthographic) {
    // The logarithm needs a positive near, and far has to exceed near or the division below would
    // be by zero.
    s.near = std::max(camera.near, 0.0001f);
    s.far = std::max(camera.far, 1.001f * s.near);
    s.scale = slices / std::log(s.far / s.near);
    s.bias = -std::log(s.near) * s.scale;
  } else {
    s.near = camera.near;
    // An orthographic near may be zero or negative, so it is kept as given and only far is lifted.
    // Near 0 and far 0 become a range of 0.001.
    const float lifted = camera.near + 0.001f;
    // std::max returns its first argument when that is NaN, so the NaN case picks the camera's far
    // explicitly.
    s.far = std::isnan(lifted) ? camera.far : std::max(lifted, camera.far);
    s.scale = slices / (s.far - s.near);
    s.bias = -s.near * s.scale;
  }
  return s;
}

std::vector<FroxelBounds> build_froxel_boxes(const vesk_math::Mat4& projection, const ClusterSlicing& slicing) {
  const vesk_math::Mat4 inverse = vesk_math::mat4_inverse(projection);
  std::vector<FroxelBounds> boxes;
  boxes.reserve(std::size_t{cluster_grid_columns} * cluster_grid_rows * cluster_grid_slices);
  // Inverts the slice mapping to find the depth of boundary k. With near 0.1 and far 100, k = 8
  // gives exp(0) = 1. Neighbouring slices evaluate the same boundary, so they meet without a gap.
  const auto depth_of = [&](float k) {
    const float f = (k - slicing.bias) / slicing.scale;
    return slicing.orthographic ? f : std::exp(f);
  };
  const float cols = static_cast<float>(cluster_grid_columns);
  const float rows = static_cast<float>(cluster_grid_rows);
  for (std::uint32_t k = 0; k < cluster_grid_slices; ++k) {
    const float depths[2] = {depth_of(static_cast<float>(k)), depth_of(static_cast<float>(k + 1))};
    for (std::uint32_t r = 0; r < cluster_grid_rows; ++r) {
      for (std::uint32_t c = 0; c < cluster_grid_columns; ++c) {
        const float x0 = 2.0f * static_cast<float>(c) / cols - 1.0f;
        const float x1 = 2.0f * static_cast<float>(c + 1) / cols - 1.0f;
        // Normalised y points up while rows count downwards, hence the subtraction: row 0 spans 1
        // to about 0.778.
        const float y_top = 1.0f - 2.0f * static_cast<float>(r) / rows;
        const float y_bottom = 1.0f - 2.0f * static_cast<float>(r + 1) / rows;
        FroxelBounds box{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
        for (const auto& [x, y] : {std::pair{x0, y_top}, {x1, y_top}, {x0, y_bottom}, {x1, y_bottom}}) {
          // One unprojected point per corner is enough. In perspective it fixes the ray through
          // the corner, which is then scaled to either depth; in orthographic projection x and y
          // do not vary with depth.
          const vesk_math::Vec3 p = slp_fns::lighting_project(inverse, x, y, 1.0f, 1.0f);
          for (const float d : depths) {
            // The camera looks along negative z, so depth d lies at z = -d. A point (2, 1, -4)
            // scaled to depth 2 is multiplied by 0.5 and becomes (1, 0.5, -2).
            vesk_math::Vec3 q = slicing.orthographic ? vesk_math::Vec3{p.x, p.y, -d}
                                                     : vesk_math::Vec3{p.x * (d / -p.z), p.y * (d / -p.z), p.z * (d / -p.z)};
            // The box grows over eight points, four corners at two depths; the infinite starting
            // values let the first point set both ends.
            box.min = {std::min(box.min.x, q.x), std::min(box.min.y, q.y), std::min(box.min.z, q.z)};
            box.max = {std::max(box.max.x, q.x), std::max(box.max.y, q.y), std::max(box.max.z, q.z)};
          }
        }
        // The nesting of the loops fixes the index, so their order must not change: slice 1, row
        // 2, column 3 lands at (9 + 2) × 16 + 3 = 179.
        boxes.push_back(box);
      }
    }
  }
  return boxes;
}

// Packs the matrix at byte 0, the grid dimensions and total row count at 64, the slicing at 80 and
// the screen size at 96. The decal start shares the float vector with the slicing, so it is
// converted to float.
std::array<std::byte, 112> cluster_view_bytes(const camera::FrameCamera& camera, const ClusterSlicing& slicing,
                                              std::uint32_t rows, std::uint32_t first_decal_row,
                                              std::uint32_t width, std::uint32_t height) {
  std::array<std::byte, 112> bytes{};
  const vesk_math::Mat4 view = vesk_math::mat4_look_at(camera.eye, camera.target, camera.up);
  slp_fns::lighting_put(bytes.data(), view.m);
  const std::array<std::uint32_t, 4> dims{cluster_grid_columns, cluster_grid_rows, cluster_grid_slices, rows};
  slp_fns::lighting_put(bytes.data() + 64, dims);
  const std::array<float, 4> slice{slicing.scale, slicing.bias, slicing.orthographic ? 1.0f : 0.0f,
                                   static_cast<float>(first_decal_row)};
  slp_fns::lighting_put(bytes.data() + 80, slice);
  // A zero width or height is raised to 1, so a shader dividing by it gets a finite result.
  const std::array<float, 4> screen{static_cast<float>(std::max<std::uint32_t>(width, 1)),
                                    static_cast<float>(std::max<std::uint32_t>(height, 1)), 0.0f, 0.0f};
  slp_fns::lighting_put(bytes.data() + 96, screen);
  return bytes;
}

std::expected<ClusterLightOutcome, RenderError> prepare_clustered_lights(ClusterLightingState& state,
                                                                         SceneLightBuffers& buffers,
                                                                         const vesk_gpu::Device& device,
                                                                         const vesk_gpu::Limits& limits,
                                                                         const ClusterLightInputs& in) {
  // A null texture map acts as an empty one: lights still work, but any otherwise valid decal
  // fails with TextureNotUploaded.
  static const TextureHandleMap no_textures;
  auto rows = build_cluster_rows(in.lights, in.decals, in.local_shadows, in.textures ? *in.textures : no_textures);
  if (!rows) return std::unexpected(std::move(rows.error()));
  const std::span<const std::byte> row_bytes = std::as_bytes(std::span(*rows));
  const auto lights = static_cast<std::uint32_t>(in.lights.size());
  const auto decals = static_cast<std::uint32_t>(in.decals.size());
  ClusterLightOutcome outcome;
  outcome.rows = static_cast<std::uint32_t>(rows->size());

  auto* clusters = std::get_if<ClusterAssignment>(&buffers.lights);
  if (clusters == nullptr) {
    // The size check can still fail, so it runs before the staged rows or the buffer are touched.
    auto array = uniform_light_array(*rows, lights, decals);
    if (!array) return std::unexpected(std::move(array.error()));
    state.staged_rows.assign(row_bytes.begin(), row_bytes.end());
    device.write_buffer(std::get<vesk_gpu::BufferHandle>(buffers.lights), 0, *array);
    return outcome;
  }
  state.staged_rows.assign(row_bytes.begin(), row_bytes.end());

  const vesk_math::Mat4 projection = camera::camera_projection(in.camera);
  // Exact comparison: a NaN entry always differs, so such a grid is rebuilt every frame.
  const bool same = state.grid && std::equal(projection.m.begin(), projection.m.end(), state.grid->projection.m.begin());
  if (!same) {
    ClusterGrid grid{projection, cluster_slicing(in.camera), {}};
    grid.boxes = build_froxel_boxes(projection, grid.slicing);
    std::vector<std::byte> box_bytes(grid.boxes.size() * froxel_box_size);
    for (std::size_t i = 0; i < grid.boxes.size(); ++i) {
      const FroxelBounds& b = grid.boxes[i];
      // Each corner is padded to four floats, making 32 bytes a box.
      const std::array<float, 8> words{b.min.x, b.min.y, b.min.z, 0.0f, b.max.x, b.max.y, b.max.z, 0.0f};
      slp_fns::lighting_put(box_bytes.data() + i * froxel_box_size, words);
    }
    device.write_buffer(clusters->boxes, 0, box_bytes);
    state.grid = std::move(grid);
    outcome.grid_rebuilt = true;
  }

  // With no rows the storage buffer keeps its old contents; the zero row count written to the view
  // uniform below tells the shader how many are valid.
  if (!state.staged_rows.empty()) {
    outcome.rows_recreated = clusters->light_rows.write(device, limits, 0, state.staged_rows);
  }
  // A bind group refers to a particular buffer, so after a recreation the old group would still
  // point at the previous one.
  if (outcome.rows_recreated) {
    clusters->bind_group = cluster_assign_bind_group(device, clusters->layout.handle, clusters->view,
                                                     clusters->light_rows.buffer(), clusters->boxes, clusters->records);
  }
  // Written even when the grid is reused, since the camera can move without its projection
  // changing. It reads state.grid, so it must follow the rebuild. The light count doubles as the
  // first decal row because decals follow the lights.
  device.write_buffer(clusters->view, 0,
                      cluster_view_bytes(in.camera, state.grid->slicing, outcome.rows, lights, in.width, in.height));
  return outcome;
}

// Keeps the order of the ids and does not merge duplicates, so a repeated id yields two placements
// and counts twice towards the limit.
std::expected<std::vector<ProbePlacement>, RenderError> gather_probe_placements(
    std::span<const ReflectionProbeEntry> table, std::span<const std::uint32_t> ids) {
  if (ids.size() > probes_per_frame) {
    return std::unexpected(RenderError{Backend{
        "placements", fmt::format("{} reflection probes in one frame; at most {}", ids.size(), probes_per_frame)}});
  }
  std::vector<ProbePlacement> placements;
  placements.reserve(ids.size());
  for (const std::uint32_t id : ids) {
    // The bounds test comes first, so an unknown id is reported as not baked instead of indexing
    // past the table.
    if (id >= table.size() || table[id].state == 0 || table[id].state == 2) {
      return std::unexpected(RenderError{
          Backend{"placements", fmt::format("reflection probe {} is not baked on this presenter; bake it with "
                                            "bake_reflection_probe",
                                            id)}});
    }
    const ReflectionProbeEntry& e = table[id];
    placements.push_back({e.position, e.box_min, e.box_max, e.blend_distance, id});
  }
  return placements;
}

void write_probe_block(std::array<FrameVec4, frame_layout::probe_vectors>& block,
                       std::span<const ProbePlacement> placements) {
  // Clearing first removes probes left from an earlier frame when fewer are placed now.
  block.fill(FrameVec4{});
  // The block has room for 16 probes of three vectors, so extra placements from a caller that
  // skipped gather_probe_placements are dropped.
  const std::size_t count = std::min<std::size_t>(placements.size(), probes_per_frame);
  for (std::size_t k = 0; k < count; ++k) {
    const ProbePlacement& p = placements[k];
    // The spare fourth components carry the scalars: probe 2 fills vectors 6, 7 and 8, with its
    // blend distance in 6 and its map layer, as a float, in 7.
    block[3 * k] = {p.position.x, p.position.y, p.position.z, p.blend_distance};
    block[3 * k + 1] = {p.box_min.x, p.box_min.y, p.box_min.z, static_cast<float>(p.map_layer)};
    block[3 * k + 2] = {p.box_max.x, p.box_max.y, p.box_max.z, 0.0f};
  }
}

}  // namespace vesk_render
