/*
 * Turns the shadow settings, camera and lights of a frame into light matrices and the data derived
 * from them. compute_shadow_views drives this: it checks the settings, fits cascades to slices of
 * the camera's view, gives local lights tiles in the atlas, and gathers the matrices to render
 * into one list with frustum planes in step. publish_shadow_views then uploads that list and the
 * local light table, while frame_block_shadows copies out the cascade values. update_cascade_cache
 * stands apart: it carries state between frames to decide which cascades must be rendered again.
 */
#include "framework/gpu_render/shadows/shadow_views.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/math/transform.h"

namespace vesk_render {

namespace shadow_views_detail {

using vesk_math::Mat4;
using vesk_math::Vec3;

Vec3 sv_add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sv_scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float sv_length(Vec3 a) { return std::sqrt(vesk_math::dot(a, a)); }

// The unit vector, or `fallback` when the length is zero or not finite.
Vec3 sv_unit_or(Vec3 v, Vec3 fallback) {
  const float len = sv_length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return fallback;
  return sv_scale(v, 1.0f / len);
}

// The first index of at() is the column, so at(3, ...) holds the translation. There is no divide
// by w, so the matrix has to be affine, as a look-at matrix is.
Vec3 sv_transform_point(const Mat4& m, Vec3 p) {
  return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
          m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
          m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
}

// Right-handed, clip depth 0 at `near` and 1 at `far`, square.
Mat4 sv_square_perspective(float fov, float near, float far) {
  const float g = 1.0f / std::tan(fov / 2.0f);
  Mat4 p;
  p.at(0, 0) = g;
  p.at(1, 1) = g;
  p.at(2, 2) = -far / (far - near);
  // Puts -z into w. With near 0.1 and far 10, a point at z = -10 gets (100 - 1) / 9.9 = 10, and
  // dividing by w = 10 gives depth 1; a point at z = -0.1 gives 0.
  p.at(2, 3) = -1.0f;
  p.at(3, 2) = -near * far / (far - near);
  return p;
}

// Rust-style debug floats: integral values keep a ".0", so the message reads as the record does.
std::string sv_debug_float(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string text = fmt::format("{}", v);
  // A value of 2 prints as "2" and becomes "2.0"; 0.5 and forms with an exponent stay as they are.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Ordered +X, -X, +Y, -Y, +Z, -Z. The position of a face is also that of its up vector below and
// of its matrix in the light's view list.
constexpr std::array<Vec3, 6> sv_point_faces = {Vec3{1, 0, 0},  Vec3{-1, 0, 0}, Vec3{0, 1, 0},
                                             Vec3{0, -1, 0}, Vec3{0, 0, 1},  Vec3{0, 0, -1}};
// The two Y faces take an up vector along Z, because one parallel to the view direction would
// leave the look-at basis undefined.
constexpr std::array<Vec3, 6> sv_point_face_ups = {Vec3{0, -1, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1},
                                                Vec3{0, 0, -1}, Vec3{0, -1, 0}, Vec3{0, -1, 0}};

}  // namespace shadow_views_detail

using shadow_views_detail::sv_add;
using shadow_views_detail::sv_debug_float;
using shadow_views_detail::sv_length;
using shadow_views_detail::sv_point_face_ups;
using shadow_views_detail::sv_point_faces;
using shadow_views_detail::sv_scale;
using shadow_views_detail::sv_square_perspective;
using shadow_views_detail::sv_transform_point;
using shadow_views_detail::sv_unit_or;
using vesk_math::Mat4;
using vesk_math::Vec3;

std::string shadow_settings_debug(const shadow::ShadowSettings& s) {
  std::string filter = "Pcf";
  if (const auto* pcss = std::get_if<shadow::Pcss>(&s.filter)) {
    filter = fmt::format("Pcss {{ light_angle: {} }}", sv_debug_float(pcss->light_angle));
  }
  return fmt::format(
      "ShadowSettings {{ enabled: {}, map_size: {}, near: {}, far: {}, depth_bias: {}, normal_bias: {}, soft_radius: "
      "{}, cascade_count: {}, cascade_split_lambda: {}, filter: {}, local_tile_size: {}, contact_length: {}, "
      "contact_thickness: {} }}",
      s.enabled != 0, s.map_size, sv_debug_float(s.near), sv_debug_float(s.far), sv_debug_float(s.depth_bias),
      sv_debug_float(s.normal_bias), sv_debug_float(s.soft_radius), s.cascade_count, sv_debug_float(s.cascade_split_lambda),
      filter, s.local_tile_size, sv_debug_float(s.contact_length), sv_debug_float(s.contact_thickness));
}

// The cascade count, split lambda and tile size are not tested here, because cascade_splits and
// plan_local_shadows clamp them. A NaN in near or far fails the isfinite tests.
std::expected<void, RenderError> validate_shadow_settings(const shadow::ShadowSettings& s) {
  bool ok = std::isfinite(s.near) && std::isfinite(s.far) && std::isfinite(s.depth_bias) &&
            std::isfinite(s.normal_bias) && std::isfinite(s.soft_radius) && std::isfinite(s.contact_length) &&
            std::isfinite(s.contact_thickness) && s.near > 0.0f && s.near < s.far && s.contact_length >= 0.0f &&
            s.contact_thickness > 0.0f;
  if (const auto* pcss = std::get_if<shadow::Pcss>(&s.filter)) {
    ok = ok && std::isfinite(pcss->light_angle) && pcss->light_angle >= 0.0f && pcss->light_angle < 1.5f;
  }
  if (ok) return {};
  return std::unexpected(RenderError{Backend{
      "validate_shadow_settings",
      fmt::format("shadow settings are invalid ({}): near must be positive and below far, every value finite, contact "
                  "length nonnegative, contact thickness positive, and a PCSS light angle in 0..1.5 radians",
                  shadow_settings_debug(s))}});
}

// compute_shadow_views calls this even for disabled settings, which have not been validated, so
// near, far and count are forced into a usable order and range here.
CascadeSplits cascade_splits(const shadow::ShadowSettings& s) {
  CascadeSplits out;
  out.count = s.cascade_count == 0 ? 1 : std::min(s.cascade_count, shadow_max_cascades);
  // The argument order matters: std::max(0.0f, NaN) returns 0, so a NaN lambda ends as an even
  // split.
  const float lambda = std::min(1.0f, std::max(0.0f, s.cascade_split_lambda));
  out.near = std::max(s.near, 0.0001f);
  out.far = std::max(s.far, out.near + 0.001f);
  for (std::uint32_t i = 0; i < out.count; ++i) {
    const float t = static_cast<float>(i + 1) / static_cast<float>(out.count);
    // Blends an even split with a logarithmic one. For near 1, far 16, two cascades and lambda
    // 0.5, the first split is 0.5 * 8.5 + 0.5 * 4 = 6.25 and the last is 16, the far distance
    // itself.
    out.splits[i] = (1.0f - lambda) * (out.near + (out.far - out.near) * t) +
                    lambda * out.near * std::pow(out.far / out.near, t);
  }
  return out;
}

// Expects a unit vector. Within about 18 degrees of vertical it switches to Z, so that up never
// runs nearly parallel to the view direction.
Vec3 shadow_view_up(Vec3 d) { return std::fabs(d.y) > 0.95f ? Vec3{0, 0, 1} : Vec3{0, 1, 0}; }

std::vector<CascadeView> cascade_views(const shadow::ShadowSettings& settings, const camera::FrameCamera& camera,
                                       Vec3 key_direction, std::uint32_t map_edge) {
  const CascadeSplits splits = cascade_splits(settings);
  const Vec3 d = sv_unit_or(key_direction, vesk_math::normalize(Vec3{0.35f, 0.85f, 0.25f}));
  // The light looks along -d, so d points from the scene toward the light. The view sits at the
  // origin and depends on the direction alone; camera movement therefore shifts positions within a
  // fixed light space, which the snapping below relies on.
  const Mat4 light_view = vesk_math::mat4_look_at({0, 0, 0}, sv_scale(d, -1.0f), shadow_view_up(d));

  const Vec3 f = sv_unit_or(camera.target - camera.eye, {0, 0, -1});
  const Vec3 r = sv_unit_or(vesk_math::cross(f, camera.up), {1, 0, 0});
  const Vec3 u = vesk_math::cross(r, f);
  const auto* perspective = std::get_if<camera::PerspectiveProjection>(&camera.projection);
  const float aspect = std::max(camera.aspect, 0.01f);
  const float edge = static_cast<float>(std::max<std::uint32_t>(map_edge, 1));

  std::vector<CascadeView> views;
  views.reserve(splits.count);
  for (std::uint32_t i = 0; i < splits.count; ++i) {
    // Each slice starts where the one before it ended, so the cascades cover the near to far range
    // without gaps.
    const float slice_near = i == 0 ? splits.near : splits.splits[i - 1];
    const float slice_far = splits.splits[i];
    std::array<Vec3, 8> corners;
    std::size_t k = 0;
    for (const float s : {slice_near, slice_far}) {
      float hh = 0.0f;
      if (perspective != nullptr) {
        // A perspective slice widens with distance, while an orthographic one has the same half
        // height at both ends.
        hh = s * std::tan(perspective->fov_y / 2.0f);
      } else {
        hh = std::get<camera::OrthographicProjection>(camera.projection).half_height;
      }
      const float hw = hh * aspect;
      for (const auto& [sx, sy] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        corners[k++] = sv_add(sv_add(sv_add(camera.eye, sv_scale(f, s)), sv_scale(r, sx * hw)), sv_scale(u, sy * hh));
      }
    }
    Vec3 c{};
    for (const Vec3& p : corners) c = sv_add(c, p);
    c = sv_scale(c, 1.0f / 8.0f);
    float radius = 0.0f;
    for (const Vec3& p : corners) radius = std::max(radius, sv_length(p - c));
    // A sphere around the slice keeps its size when the camera turns, unlike a fitted box.
    // Rounding up to sixteenths hides small float differences: 10.03 becomes 161 / 16 = 10.0625.
    const float R = std::ceil(radius * 16.0f) / 16.0f;

    const Vec3 m = sv_transform_point(light_view, c);
    const float texel = 2.0f * R / edge;
    // Snaps the centre to whole texels so that shadow edges don't crawl as the camera moves. With
    // R = 10 and an edge of 2048, a texel is about 0.0098 units. Only x and y are snapped; the
    // depth range follows the centre directly.
    const float x0 = std::floor(m.x / texel) * texel;
    const float y0 = std::floor(m.y / texel) * texel;
    // Larger z is nearer the light. The range is stretched that way by at least R beyond the
    // sphere, so casters between the light and the slice still land in the map.
    const float z_near = m.z + R + std::max(settings.far, R);
    const float z_far = m.z - R;
    const float D = z_near - z_far;

    Mat4 P;
    P.at(0, 0) = 1.0f / R;
    P.at(1, 1) = 1.0f / R;
    // Depth is (z_near - z) / D: 0 at z_near and 1 at z_far. No perspective divide is involved, as
    // w stays 1.
    P.at(2, 2) = -1.0f / D;
    P.at(3, 0) = -x0 / R;
    P.at(3, 1) = -y0 / R;
    P.at(3, 2) = z_near / D;
    P.at(3, 3) = 1.0f;
    views.push_back({vesk_math::mat4_multiply(P, light_view), i, slice_near, slice_far, texel, D});
  }
  return views;
}

float spot_shadow_fov(float outer_cone_cos) {
  // The inner clamp keeps acos in its domain. A cosine of 0.5 gives 2 * 1.047 + 0.05 = 2.144
  // radians; a cosine of 0 would give 3.19 and is held at 3.0, below the half turn where a
  // perspective breaks down.
  return std::clamp(2.0f * std::acos(std::clamp(outer_cone_cos, -1.0f, 1.0f)) + 0.05f, 0.1f, 3.0f);
}

bool local_shadow_selected(std::span<const scene::ClusterLight> lights, std::size_t index,
                           const vesk_math::FrustumPlanes& planes) {
  if (index >= lights.size()) vesk::fatal("local_shadow_selected: light index beyond the light list");
  const scene::ClusterLight& light = lights[index];
  if (light.shadows == 0 || !(light.range > 0.0f)) return false;
  const Vec3 p = light.position;
  for (const vesk_math::Plane& plane : planes) {
    // Compares the signed distance with the light's reach, which holds only for planes with unit
    // normals. The negated form also rejects a light whose distance is NaN.
    if (!(plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d >= -light.range)) return false;
  }
  return true;
}

bool LocalShadowOrder::operator()(std::size_t a, std::size_t b) const {
  const Vec3 da = lights[a].position - eye;
  const Vec3 db = lights[b].position - eye;
  const float qa = vesk_math::dot(da, da);
  const float qb = vesk_math::dot(db, db);
  const bool nan_a = std::isnan(qa);
  const bool nan_b = std::isnan(qb);
  // NaN distances sort last and tie by index. Without this branch a NaN would compare as neither
  // less nor greater than anything, which breaks the strict ordering std::sort requires.
  if (nan_a != nan_b) return nan_b;
  if (!nan_a && qa != qb) return qa < qb;
  return a < b;
}

LocalShadowOrder local_shadow_order(std::span<const scene::ClusterLight> lights, Vec3 eye) { return {lights, eye}; }

// Returns one matrix for a spot light and six for any other kind; plan_local_shadows takes one
// atlas tile for each.
std::vector<Mat4> local_light_views(const scene::ClusterLight& light) {
  const float range = std::max(light.range, 0.001f);
  const float near = std::max(0.01f * range, 0.001f);
  const float far = range;
  const Vec3 p = light.position;
  std::vector<Mat4> views;
  if (light.kind == scene::kClusterSpotLight) {
    const Vec3 dir = sv_unit_or(light.direction, {0, -1, 0});
    const Mat4 view = vesk_math::mat4_look_at(p, sv_add(p, dir), shadow_view_up(dir));
    views.push_back(
        vesk_math::mat4_multiply(sv_square_perspective(spot_shadow_fov(light.outer_cone_cos), near, far), view));
    return views;
  }
  // The angle is a quarter turn, so six square faces meet at their edges and cover every direction
  // around the light.
  const Mat4 projection = sv_square_perspective(1.5707964f, near, far);
  for (std::size_t face = 0; face < 6; ++face) {
    const Mat4 view = vesk_math::mat4_look_at(p, sv_add(p, sv_point_faces[face]), sv_point_face_ups[face]);
    views.push_back(vesk_math::mat4_multiply(projection, view));
  }
  return views;
}

LocalShadowPlan plan_local_shadows(std::span<const scene::ClusterLight> lights, std::uint32_t local_tile_size,
                                   std::uint32_t atlas_edge, const vesk_math::FrustumPlanes& camera_planes,
                                   Vec3 eye) {
  LocalShadowPlan plan;
  plan.tile = std::clamp<std::uint32_t>(local_tile_size, 16, std::max<std::uint32_t>(16, atlas_edge));
  plan.atlas_size = atlas_edge;
  // An atlas of 2048 with tiles of 512 has 4 per row and a capacity of 16, enough for two point
  // lights (12 tiles) and four spots.
  const std::uint32_t per_row = std::max<std::uint32_t>(1, atlas_edge / plan.tile);
  const std::uint64_t capacity = std::uint64_t{per_row} * per_row;

  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < lights.size(); ++i) {
    if (local_shadow_selected(lights, i, camera_planes)) selected.push_back(i);
  }
  // The comparator is a total order (ties by index), so any sort gives the same list.
  std::sort(selected.begin(), selected.end(), local_shadow_order(lights, eye));

  std::uint64_t next_tile = 0;
  for (const std::size_t index : selected) {
    std::vector<Mat4> matrices = local_light_views(lights[index]);
    // A light gets all its tiles or none. The loop goes on after a skip, so with 12 of 16 tiles
    // used a point light is passed over but a later spot still fits.
    if (next_tile + matrices.size() > capacity || plan.shadows.size() >= local_shadow_max_slots) {
      ++plan.skipped;
      continue;
    }
    LocalShadow shadow;
    shadow.light = index;
    shadow.slot = static_cast<std::uint32_t>(plan.shadows.size());
    for (const Mat4& m : matrices) {
      const auto t = static_cast<std::uint32_t>(next_tile++);
      // Tiles fill row by row: with 4 per row and tiles of 512, tile 6 lies at x = 512 * 2 = 1024,
      // y = 512 * 1 = 512.
      shadow.views.push_back({m, plan.tile * (t % per_row), plan.tile * (t / per_row)});
    }
    plan.shadows.push_back(std::move(shadow));
  }
  return plan;
}

std::expected<ShadowViews, RenderError> compute_shadow_views(const ShadowViewInputs& in) {
  ShadowViews out;
  out.enabled = in.shadow_capable && in.settings.enabled != 0;
  if (out.enabled) {
    if (auto valid = validate_shadow_settings(in.settings); !valid) return std::unexpected(std::move(valid.error()));
  }
  out.splits = cascade_splits(in.settings);
  // Cascades are computed even when shadows are off or there is no map (edge 1 then);
  // rendered_cascades stays 0 in those cases, so none reaches the view list.
  out.cascades = cascade_views(in.settings, in.camera, in.key_direction, in.map ? in.map->edge : 1);
  out.blend_band = out.splits.count > 1 ? 0.1f : 0.0f;
  if (out.enabled && in.map) out.rendered_cascades = std::min(in.map->layers, out.splits.count);
  if (out.enabled && in.atlas_edge) {
    const auto planes = vesk_math::frustum_planes(camera::camera_view_proj(in.camera));
    out.local = plan_local_shadows(in.lights, in.settings.local_tile_size, *in.atlas_edge, planes, in.camera.eye);
  }
  // The order is fixed: rendered cascades first, then local views by slot and face. View i is thus
  // cascade i, and planes[i] belongs to views[i].
  for (std::uint32_t i = 0; i < out.rendered_cascades; ++i) out.views.push_back(out.cascades[i].view_proj);
  for (const LocalShadow& shadow : out.local.shadows) {
    for (const LocalShadowView& view : shadow.views) out.views.push_back(view.view_proj);
  }
  out.planes.reserve(out.views.size());
  for (const Mat4& m : out.views) out.planes.push_back(vesk_math::frustum_planes(m));
  return out;
}

std::vector<std::byte> shadow_view_bytes(std::span<const Mat4> views, std::uint64_t stride) {
  if (stride < sizeof(Mat4)) vesk::fatal("shadow_view_bytes: the view stride is below one matrix");
  // Room for one matrix is kept even without views, so the buffer is never empty. With a stride of
  // 256, three views take 768 bytes and start at 0, 256 and 512; the gaps are zero.
  std::vector<std::byte> bytes(stride * std::max<std::size_t>(1, views.size()));
  for (std::size_t i = 0; i < views.size(); ++i) std::memcpy(bytes.data() + i * stride, views[i].m.data(), 64);
  return bytes;
}

std::vector<float> local_shadow_table_texels(const LocalShadowPlan& plan) {
  std::vector<float> texels(plan.shadows.size() * local_shadow_table_width * 4, 0.0f);
  const float a = static_cast<float>(std::max<std::uint32_t>(1, plan.atlas_size));
  for (const LocalShadow& shadow : plan.shadows) {
    float* row = texels.data() + std::size_t{shadow.slot} * local_shadow_table_width * 4;
    for (std::size_t v = 0; v < shadow.views.size() && v < 6; ++v) {
      // A view takes five texels of four floats, four for the matrix and one for its tile. View 2
      // has its matrix in texels 10 to 13 and its tile in texel 14, in the row numbered by the
      // light's slot.
      std::memcpy(row + 5 * v * 4, shadow.views[v].view_proj.m.data(), 64);
      float* rect = row + (5 * v + 4) * 4;
      // Offsets and size are fractions of the atlas edge: a tile of 512 at x = 1024 in an atlas of
      // 2048 gives 1024 / 2048 = 0.5 and a size of 0.25.
      rect[0] = static_cast<float>(shadow.views[v].atlas_x) / a;
      rect[1] = static_cast<float>(shadow.views[v].atlas_y) / a;
      rect[2] = static_cast<float>(plan.tile) / a;
    }
  }
  return texels;
}

bool publish_shadow_views(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, const ShadowViews& views,
                          GrowableBuffer& view_buffer, std::uint64_t view_stride,
                          const vesk_gpu::BindGroupLayoutHandle& view_layout, vesk_gpu::BindGroupHandle& view_group,
                          const vesk_gpu::TextureHandle& local_table) {
  const std::vector<std::byte> bytes = shadow_view_bytes(views.views, view_stride);
  const bool remake = view_buffer.write(device, limits, 0, bytes) || !view_group;
  if (remake) {
    // The binding spans a single matrix, and the dynamic offset given at draw time moves it to the
    // wanted view.
    view_group = device.create_bind_group(
        {"scene-shadow-view", view_layout, {vesk_gpu::BufferBinding{0, view_buffer.buffer(), 0, sizeof(Mat4)}}});
  }
  const auto slots = static_cast<std::uint32_t>(views.local.shadows.size());
  if (slots > 0 && local_table) {
    const std::vector<float> texels = local_shadow_table_texels(views.local);
    // Uploads only the rows in use; rows past the slot count keep what an earlier frame wrote. A
    // row is 16 bytes per texel, four floats.
    device.write_texture(local_table, std::as_bytes(std::span(texels)), local_shadow_table_width * 16,
                         local_shadow_table_width, slots);
  }
  return remake;
}

FrameBlockShadows frame_block_shadows(const ShadowViews& views, const ShadowViewInputs& inputs, bool pcss_supported) {
  FrameBlockShadows out;
  for (const CascadeView& cascade : views.cascades) {
    // Passes on every computed cascade, rendered or not; cascade_rendered tells whether any map
    // was drawn.
    out.cascades.push_back({cascade.view_proj, cascade.texel_size, cascade.depth_range});
  }
  out.cascade_rendered = views.rendered_cascades > 0;
  out.near = views.splits.near;
  out.far = views.splits.far;
  out.blend_band = views.blend_band;
  if (inputs.map) out.map_edge = inputs.map->edge;
  out.atlas_edge = inputs.atlas_edge;
  out.pcss_supported = pcss_supported;
  return out;
}

// Skinned draws, an animated batch or a single morphing instance make the frame non-static, since
// casters could then change shape while their instance data stays equal.
bool shadow_frame_static(const scene::FrameDrawList& draws, bool animated_shadow_batch) {
  if (!draws.skinned.empty() || animated_shadow_batch) return false;
  return std::none_of(draws.instances.begin(), draws.instances.end(),
                      [](const scene::Instance& instance) { return instance.morph.count != 0; });
}

const std::vector<std::uint8_t>& update_cascade_cache(CascadeCache& cache, const CascadeFrame& frame) {
  const std::size_t n = frame.rendered.size();
  // Older maps can be reused only if this frame and the last were both static, the maps were
  // rendered, the culling mode is the same and the instances are equal. The old cache values are
  // read here, so this must precede the updates below.
  const bool keep = frame.is_static && cache.last_static && cache.maps_rendered &&
                    frame.gpu_shadow_culling == cache.last_gpu_culling &&
                    std::equal(frame.instances.begin(), frame.instances.end(), cache.instances.begin(),
                               cache.instances.end());
  cache.rerender.assign(n, 1);
  if (keep) {
    // Starts at 1, so cascade 0 is rendered every frame. A later cascade is reused only if its
    // matrix is exactly equal to last frame's.
    for (std::size_t i = 1; i < n; ++i) {
      cache.rerender[i] = (i >= cache.matrices.size() || !(cache.matrices[i] == frame.rendered[i])) ? 1 : 0;
    }
  }
  cache.last_static = frame.is_static;
  cache.last_gpu_culling = frame.gpu_shadow_culling;
  // Cleared on each call. It has to be set again once the maps are rendered, or the next call
  // marks every cascade for rendering.
  cache.maps_rendered = false;
  if (frame.is_static) {
    cache.instances.assign(frame.instances.begin(), frame.instances.end());
  } else {
    cache.instances.clear();
  }
  cache.matrices.assign(frame.rendered.begin(), frame.rendered.end());
  // The reference is to the cache's own list, which the next call overwrites.
  return cache.rerender;
}

}  // namespace vesk_render
