/*
 * Filters, sorts and packs draw-list entries into the float layouts that the shaders read. The row
 * builders append to the caller's lists, so those have to be cleared between frames: sprite
 * batches index into the whole list, and the shaft cap counts the rows already there. The three
 * frame blocks share one pair of camera helpers, so floats 0 to 31 mean the same in each and only
 * the tail differs. The position of each word is a contract with the shaders and can only be
 * changed on both sides.
 */
#include "framework/gpu_render/frame_renderer/after_scene_rows.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "framework/gpu_render/particle_pass/particle_order.h"
#include "framework/gpu_render/scene_draws/float_order.h"
#include "framework/math/transform.h"

namespace vesk_render {
namespace after_scene_rows_detail {

// One NaN or infinite component is enough to reject the whole vector.
bool finite3(vesk_math::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The camera's view and its view-projection with the projection kind: shared by all three blocks.
struct CameraMatrices {
  vesk_math::Mat4 view_proj;
  vesk_math::Mat4 view;
  bool orthographic = false;
};

// Any projection alternative other than index 1 counts as orthographic, so reordering the
// alternatives would silently flip the flag in all three blocks.
CameraMatrices camera_matrices(const camera::FrameCamera& camera) {
  return {camera::camera_view_proj(camera), vesk_math::mat4_look_at(camera.eye, camera.target, camera.up),
          camera.projection.index() != 1};
}

// A unit vector along `v`, or zero when its length is zero or not finite (a degenerate view).
vesk_math::Vec3 unit_or_zero(vesk_math::Vec3 v) {
  const float length = std::sqrt(vesk_math::dot(v, v));
  // The test is a negated greater-than so that a NaN length fails it too; a plain `length <= 0`
  // would let NaN through to the division.
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  return {v.x / length, v.y / length, v.z / length};
}

// Takes floats 0 to 15 for the view-projection and 16 to 31 for the view, so N must be at least 32
// and each caller's tail starts at 32.
template <std::size_t N>
void put_matrices(std::array<float, N>& block, const CameraMatrices& m) {
  std::copy(m.view_proj.m.begin(), m.view_proj.m.end(), block.begin());
  std::copy(m.view.m.begin(), m.view.m.end(), block.begin() + 16);
}

// The shortest rotation that carries +Y onto the unit vector `to`; straight down turns half a
// turn about X (every axis across Y is as short).
vesk_math::Quat rotation_from_up(vesk_math::Vec3 to) {
  const float d = to.y;
  // At straight down both the cross product and 1 + d are zero, and normalising would divide by
  // zero. The value returned, in x, y, z, w order, is the half turn about X.
  if (d < -0.999999f) return {1.0f, 0.0f, 0.0f, 0.0f};
  // cross(+Y, to) and 1 + dot(+Y, to), normalised: the half-angle quaternion.
  vesk_math::Quat q{to.z, 0.0f, -to.x, 1.0f + d};
  // For `to` = +X, q is (0, 0, -1, 1) with length 1.414, giving about (0, 0, -0.707, 0.707): a
  // quarter turn about Z that takes +Y to +X.
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

}  // namespace after_scene_rows_detail

std::array<float, 4> sprite_sheet_rect(std::uint32_t columns, std::uint32_t rows, std::uint32_t frame) {
  const std::uint64_t c = std::max(columns, 1u);
  const std::uint64_t r = std::max(rows, 1u);
  // Frames run along a row first. On a 4 by 2 sheet, frame 13 wraps to 5, which is column 1 of row
  // 1, so the rectangle is 0.25, 0.5, 0.5, 1. The counts raised to at least 1 keep the modulus
  // from dividing by zero.
  const std::uint64_t f = frame % (c * r);
  const float u0 = static_cast<float>(f % c) / static_cast<float>(c);
  const float v0 = static_cast<float>(f / c) / static_cast<float>(r);
  return {u0, v0, u0 + 1.0f / static_cast<float>(c), v0 + 1.0f / static_cast<float>(r)};
}

void build_sprite_rows(std::span<const scene::ParticleDraw> effects, const TextureHandleMap& textures,
                       vesk_math::Vec3 eye, std::vector<SpriteRow>& rows, std::vector<SpriteBatch>& batches) {
  std::vector<std::uint64_t> order;
  for (const scene::ParticleDraw& effect : effects) {
    const auto handle = textures.find(effect.texture);
    if (handle == textures.end()) continue;
    // The index list is shared by all effects; resizing and renumbering it replaces whatever order
    // the previous effect's sort left.
    order.resize(effect.sprites.size());
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    sort_particles_back_to_front(order, effect.sprites, eye);
    // Counted over the whole list, not per effect: effects adding 3 and then 2 sprites get the
    // ranges [0, 3) and [3, 5).
    const auto first = static_cast<std::uint32_t>(rows.size());
    // The layer travels as a float because the row is all floats; whole numbers up to 2^24 stay
    // exact.
    const float layer = static_cast<float>(handle->second);
    const float soft = std::max(effect.soft_distance, 0.0f);
    for (const std::uint64_t index : order) {
      const scene::ParticleSprite& p = effect.sprites[index];
      const std::array<float, 4> rect = sprite_sheet_rect(effect.sheet_columns, effect.sheet_rows, p.sheet_frame);
      // The draw list carries particle colours in linear light already (its record says so, and
      // extraction copies the simulated colour unchanged): they go up as they are.
      rows.push_back({{p.centre.x, p.centre.y, p.centre.z, p.size, p.color[0], p.color[1], p.color[2], p.color[3],
                       rect[0], rect[1], rect[2], rect[3], p.rotation, layer, soft, 0.0f}});
    }
    const auto end = static_cast<std::uint32_t>(rows.size());
    // An effect without sprites gets no batch. Batches keep the order of the effects, so
    // far-to-near order holds within an effect but not between two that overlap.
    if (end > first) batches.push_back({effect.blend, first, end});
  }
}

void build_soft_particle_rows(const scene::FrameDrawList& list, vesk_math::Vec3 eye,
                              std::vector<SoftParticleRow>& rows) {
  if (list.instances_as_soft_particles != 1 || list.instances.empty()) return;
  struct Keyed {
    std::uint32_t key;
    std::size_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(list.instances.size());
  for (std::size_t i = 0; i < list.instances.size(); ++i) {
    const vesk_math::Vec3 d = list.instances[i].transform.translation - eye;
    // Sorting by an integer key keeps the comparison a valid ordering for every input; comparing
    // the float distances directly would break what the sort requires as soon as one was NaN.
    keyed.push_back({order_key(std::sqrt(vesk_math::dot(d, d))), i});
  }
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
  for (const Keyed& k : keyed) {
    const scene::Instance& instance = list.instances[k.index];
    const vesk_math::Mat4 model = vesk_math::transform3d_to_mat4(instance.transform);
    SoftParticleRow row;
    std::copy(model.m.begin(), model.m.end(), row.words.begin());
    // Instance tints are linear in the draw list (the scene draws read them so too).
    row.words[16] = instance.tint.r;
    row.words[17] = instance.tint.g;
    row.words[18] = instance.tint.b;
    row.words[19] = instance.tint.a;
    rows.push_back(row);
  }
}

std::optional<ShaftRow> light_shaft_row(const scene::ClusterLight& light, std::uint32_t index) {
  namespace d = after_scene_rows_detail;
  if (light.kind != scene::kClusterSpotLight) return std::nullopt;
  // The negated comparisons here and below also turn away NaN, which fails every ordered
  // comparison.
  if (!(light.range > 0.0f) || !std::isfinite(light.range)) return std::nullopt;
  if (!d::finite3(light.position) || !d::finite3(light.direction) || !std::isfinite(light.inner_cone_cos))
    return std::nullopt;
  const float length_sq = vesk_math::dot(light.direction, light.direction);
  // The limit is the square of 1e-4, which saves a root, and it keeps a zero vector away from the
  // normalize below.
  if (!(length_sq > 1e-8f)) return std::nullopt;
  const float c = light.outer_cone_cos;
  // A cosine of 1 would give a cone without width, and 0 would divide by zero in the slope.
  if (!(c > 0.0f && c < 1.0f)) return std::nullopt;
  const vesk_math::Vec3 axis = vesk_math::normalize(light.direction);
  // The tangent of the outer angle, from its cosine: 0.8 gives 0.6 / 0.8 = 0.75, so a range of 20
  // has a radius of 15 at its far end. A cosine of 0.2 would give about 4.9 and is held to the
  // cap.
  const float slope = std::min(std::sqrt(1.0f - c * c) / c, shaft_slope_cap);
  const float across = light.range * slope;
  // The scale stretches Y to the range and X and Z to the radius while Y is still the cone's axis;
  // the rotation then turns that axis along the light.
  const vesk_math::Mat4 model = vesk_math::transform3d_to_mat4(
      {.translation = light.position, .rotation = d::rotation_from_up(axis), .scale = {across, light.range, across}});
  ShaftRow row;
  row.model = model.m;
  row.light_index = index;
  return row;
}

void build_light_shaft_rows(std::span<const scene::ClusterLight> lights, const sky::FogSettings& fog,
                            std::vector<ShaftRow>& rows) {
  if (!(fog.density > 0.0f)) return;
  // Only accepted lights use up the cap, while the index counts all lights: if lights 0 and 2
  // qualify, the rows carry 0 and 2.
  for (std::size_t i = 0; i < lights.size() && rows.size() < max_light_shafts; ++i) {
    if (auto row = light_shaft_row(lights[i], static_cast<std::uint32_t>(i))) rows.push_back(*row);
  }
}

std::array<float, 44> sprite_frame_block(const camera::FrameCamera& camera) {
  namespace d = after_scene_rows_detail;
  const d::CameraMatrices m = d::camera_matrices(camera);
  std::array<float, 44> block{};
  d::put_matrices(block, m);
  // The camera's right and up in world space: the inverse view's first two columns.
  const vesk_math::Mat4 inverse = vesk_math::mat4_inverse(m.view);
  // A view that cannot be inverted to finite axes yields zero vectors here, so no NaN reaches the
  // block through them.
  const vesk_math::Vec3 right = d::unit_or_zero({inverse.at(0, 0), inverse.at(0, 1), inverse.at(0, 2)});
  const vesk_math::Vec3 up = d::unit_or_zero({inverse.at(1, 0), inverse.at(1, 1), inverse.at(1, 2)});
  // Near and far sit in the fourth float after each axis, so each group of four fills one 16-byte
  // slot. 32 matrix floats and these 12 make up the 44.
  const std::array<float, 12> tail{right.x, right.y, right.z, camera.near, up.x,  up.y,
                                   up.z,    camera.far, m.orthographic ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
  std::copy(tail.begin(), tail.end(), block.begin() + 32);
  return block;
}

std::array<float, 40> particle_frame_block(const camera::FrameCamera& camera, float fade_distance, float contrast) {
  namespace d = after_scene_rows_detail;
  const d::CameraMatrices m = d::camera_matrices(camera);
  std::array<float, 40> block{};
  d::put_matrices(block, m);
  // Written as comparisons so that NaN falls to the floor as well: a distance of 0.25 passes
  // unchanged, while 0, a negative value or NaN becomes 0.0001. The contrast is floored at 0 in
  // the same way.
  const std::array<float, 8> tail{fade_distance > 0.0001f ? fade_distance : 0.0001f,
                                  camera.near,
                                  camera.far,
                                  contrast > 0.0f ? contrast : 0.0f,
                                  m.orthographic ? 1.0f : 0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f};
  std::copy(tail.begin(), tail.end(), block.begin() + 32);
  return block;
}

std::array<float, 44> shaft_frame_block(const camera::FrameCamera& camera, const sky::FogSettings& fog) {
  namespace d = after_scene_rows_detail;
  const d::CameraMatrices m = d::camera_matrices(camera);
  std::array<float, 44> block{};
  d::put_matrices(block, m);
  // The fog values are packed as given, with no clamping, so the fog has to be validated
  // beforehand, as prepare_after_scene does.
  const std::array<float, 12> tail{fog.density,    fog.height,     fog.height_falloff, fog.anisotropy,
                                   fog.albedo.r,   fog.albedo.g,   fog.albedo.b,       fog.max_distance,
                                   camera.near,    camera.far,     m.orthographic ? 1.0f : 0.0f, 0.5f};
  std::copy(tail.begin(), tail.end(), block.begin() + 32);
  return block;
}

}  // namespace vesk_render
