/*
 * Turns one frame's settings, camera and sizes into what the post passes read: uniform data,
 * history indices, the jitter and a record of flags. It first chooses between upscaling, TAA and
 * neither, because the jitter, the working size and the bloom chain all depend on that choice. The
 * helpers build float arrays whose order has to match the shader structs, and post_stack_prepare
 * stores them in the stack's state and writes them to the buffers that exist. The frame counter,
 * previous view-projection, histories and focus spring carry over between calls, so it should run
 * once per rendered frame; a second call would swap the histories again.
 */
#include "framework/gpu_render/post_stack/prepare.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <variant>

#include "framework/gpu_render/custom_post/custom_post_passes.h"
#include "framework/math/transform.h"

namespace vesk_render {
namespace post_prepare_file {

// Catches infinities as well as NaN, which the clamps below do not: an infinite lens warp becomes
// 0 here, whereas clamp_to alone would make it 1.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// max/min that map NaN to the bound, so that a NaN setting lands on the neutral end.
float at_least(float v, float low) { return v >= low ? v : low; }
// NaN fails the first comparison and gives 0, where std::clamp would pass it through.
float clamp01(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }
float clamp_to(float v, float low, float high) { return v >= low ? (v <= high ? v : high) : low; }

// Grows the vector when needed and leaves it longer if it already is; a gap between the old end
// and the offset is filled with zero bytes.
void put_floats(std::vector<std::byte>& bytes, std::size_t offset, std::span<const float> values) {
  if (bytes.size() < offset + values.size_bytes()) bytes.resize(offset + values.size_bytes());
  std::memcpy(bytes.data() + offset, values.data(), values.size_bytes());
}

// An effect without a buffer has an empty handle, and the write is then skipped. Data goes to
// offset 0, so each call has to pass the block from its start.
void write_floats(const vesk_gpu::Device& device, const vesk_gpu::BufferHandle& buffer, std::span<const float> values) {
  if (!buffer) return;
  device.write_buffer(buffer, 0, std::as_bytes(values));
}

// Sixteen matrix floats come first, then params: the texel size, the current frame's blend share
// of 0.1 and the history flag, which the shader compares with 0.5.
std::array<float, 20> taa_uniform_of(const vesk_math::Mat4& reproject, std::uint32_t rw, std::uint32_t rh, bool valid) {
  std::array<float, 20> u{};
  std::copy(reproject.m.begin(), reproject.m.end(), u.begin());
  u[16] = 1.0f / static_cast<float>(rw);
  u[17] = 1.0f / static_cast<float>(rh);
  u[18] = 0.1f;
  u[19] = valid ? 1.0f : 0.0f;
  return u;
}

bool is_perspective(const FrameCamera& camera) {
  return std::holds_alternative<camera::PerspectiveProjection>(camera.projection);
}

// A ping-pong history (TAA's, the upscaler's) whose textures were just made: nothing is stored.
template <class History>
void ping_pong_made(History& h) {
  // Only the indices and flags are reset; ping_pong_advance must follow in the same frame, and it
  // then reports the history as not valid.
  h.stored_index = 0;
  h.valid = false;
  ++h.made;
}

// One frame of a ping-pong history: it reads what the last frame stored, writes the other
// texture, and leaves that one for the next frame.
template <class History>
void ping_pong_advance(History& h) {
  // After the call stored_index names the texture to write next. Starting from 0, the first frame
  // writes 0 and reads 1; the second writes 1 and reads 0, which is the first frame's result.
  // frame_valid has to be copied before valid is set, or the first frame would accept a texture
  // with nothing in it.
  h.runs = true;
  h.frame_valid = h.valid;
  h.write_index = h.stored_index;
  h.read_index = 1 - h.stored_index;
  h.stored_index = 1 - h.stored_index;
  h.valid = true;
}

}  // namespace post_prepare_file

using namespace post_prepare_file;

// Mirrors the digits of n behind the point: 6 is 110 in base 2 and gives 0.011, that is 0.25 +
// 0.125 = 0.375. The base must be at least 2, since with base 1 the loop would not end.
double radical_inverse(std::uint32_t n, std::uint32_t base) {
  double result = 0.0;
  double scale = 1.0 / base;
  while (n > 0) {
    result += static_cast<double>(n % base) * scale;
    n /= base;
    scale /= base;
  }
  return result;
}

// The sequence grows with the number of display pixels per render pixel: 960 to 1920 gives a ratio
// of 0.5 and 8 / 0.25 = 32 samples. The ratio is held at 0.25 or above, which limits the period to
// 128.
std::uint32_t jitter_period(bool upscale, std::uint32_t render_width, std::uint32_t display_width) {
  if (!upscale) return 8;
  const double r = std::clamp(static_cast<double>(render_width) / std::max(display_width, 1u), 0.25, 1.0);
  const double period = std::ceil(8.0 / (r * r));
  return static_cast<std::uint32_t>(std::clamp(period, 8.0, 128.0));
}

// Upscaling wins over TAA when both are set. Samples count from 1, because 0 is the value for no
// jitter.
std::uint32_t jitter_sample(std::uint64_t frame_counter, bool upscale, bool taa, std::uint32_t render_width,
                            std::uint32_t display_width) {
  if (upscale) return static_cast<std::uint32_t>(frame_counter % jitter_period(true, render_width, display_width)) + 1;
  if (taa) return static_cast<std::uint32_t>(frame_counter & 7u) + 1;
  return 0;
}

// Gives offsets from -0.5 up to but not including 0.5 pixel. Sample 1 has inverses 1/2 and 1/3,
// hence about (0, -0.167).
std::array<float, 2> jitter_pixels(std::uint32_t n) {
  if (n == 0) return {0.0f, 0.0f};
  // The largest float below 1; a double just under 1 could round up to 1 in the conversion and put
  // the offset at exactly 0.5.
  constexpr float below_one = 0.99999994f;
  const float x = std::min(static_cast<float>(radical_inverse(n, 2)), below_one);
  const float y = std::min(static_cast<float>(radical_inverse(n, 3)), below_one);
  return {x - 0.5f, y - 0.5f};
}

// For 1920 × 1080 the smaller side gives 1080 >> 4 = 67, whose bit width is 7, so min(6, 5) + 1 =
// 6 levels. That is the maximum, and small or zero sizes still give one.
std::uint32_t bloom_mip_count(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t smaller = std::max(std::min(width, height) >> 4, 1u);
  return std::min<std::uint32_t>(std::bit_width(smaller) - 1, 5) + 1;
}

// Packs one 32-byte block per bloom pass at multiples of the stride, which must be at least 32 or
// the entries would overlap. The last entry is not padded to the stride.
std::vector<std::byte> bloom_ring_bytes(const PostSettings& settings, std::uint32_t mips, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t stride) {
  std::vector<std::byte> bytes;
  std::size_t entry = 0;
  const auto push = [&](std::uint32_t k) {
    // The size is that of level k, at least 1 so that the reciprocal stays finite. The test
    // against 32 is needed because shifting a 32-bit value by 32 or more is undefined.
    const std::array<float, 8> values = {at_least(settings.bloom_threshold, 0.0f),
                                         at_least(settings.bloom_knee, 0.0001f),
                                         at_least(settings.bloom_radius, 0.0f),
                                         0.0f,
                                         1.0f / static_cast<float>(std::max(k < 32 ? width >> k : 0u, 1u)),
                                         1.0f / static_cast<float>(std::max(k < 32 ? height >> k : 0u, 1u)),
                                         0.0f,
                                         0.0f};
    put_floats(bytes, entry * stride, values);
    ++entry;
  };
  // The way down goes first, then the way up from the smallest level: three levels give k = 0, 1,
  // 2, 3, 2, which is 2 * 3 - 1 = 5 entries.
  for (std::uint32_t k = 0; k < mips; ++k) push(k);
  for (std::uint32_t k = mips; k >= 2; --k) push(k);
  return bytes;
}

// The four groups of four floats are params, water, tint and grain of the tone-map shader.
// Exposure mode 1 puts a neutral 1 in the manual slot, and a missing table forces the grading
// strength to 0, so the shader skips the lookup.
std::array<float, 16> tonemap_uniform(const PostSettings& s, bool lut_found, std::uint32_t lut_size,
                                      std::uint64_t frame_counter) {
  const bool water = (s.underwater & 1u) != 0;
  const bool bloom = s.bloom_mode == 1;
  // The frame number is masked to 20 bits because a float holds whole numbers exactly only up to
  // 2^24; beyond that, successive frames could share one grain seed.
  return {
      s.exposure_mode == 1 ? 1.0f : at_least(s.manual_exposure, 0.0f),
      bloom ? at_least(s.bloom_intensity, 0.0f) : 0.0f,
      clamp01(s.vignette),
      lut_found ? clamp01(s.color_lut_strength) : 0.0f,
      water ? clamp01(s.water_mix) : 0.0f,
      clamp01(water ? s.water_caustic : 0.25f),
      water ? at_least(s.water_time, 0.0f) : 0.0f,
      water ? at_least(s.water_density, 0.0f) : 0.08f,
      water ? s.water_tint[0] : 0.08f,
      water ? s.water_tint[1] : 0.28f,
      water ? s.water_tint[2] : 0.42f,
      static_cast<float>(lut_size),
      clamp01(s.film_grain),
      static_cast<float>(frame_counter & 0xFFFFFu),
      clamp01(finite_or(s.rgb_split, 0.0f)),
      clamp_to(finite_or(s.lens_warp, 0.0f), -1.0f, 1.0f),
  };
}

// The range width is kept at 0.001 or more because the histogram divides by it, and the high
// percentile is not allowed below the low one, which would leave adapt without a band to average.
std::array<float, 8> exposure_uniform(const PostSettings& s, float dt) {
  const float ev_min = s.manual_exposure;
  const float low = std::isnan(s.low_percentile) ? 0.0f : clamp01(s.low_percentile);
  const float high = clamp01(s.high_percentile);
  return {ev_min,
          at_least(s.ev_max - ev_min, 0.001f),
          low,
          std::isnan(s.low_percentile) ? high : std::max(high, s.low_percentile),
          at_least(s.speed_brighten, 0.0f),
          at_least(s.speed_darken, 0.0f),
          at_least(dt, 0.0f),
          s.compensation};
}

// The sizes are recorded even on frames that do not blur. A resize therefore skips one frame, and
// the next can run once the sizes agree again.
bool motion_blur_prepare(MotionBlurRecord& record, float shutter, bool has_previous,
                         const std::array<std::uint32_t, 4>& sizes, bool camera_layers) {
  const bool same_sizes = record.sizes == sizes;
  record.sizes = sizes;
  record.runs = std::isfinite(shutter) && shutter > 0.0f && has_previous && same_sizes && !camera_layers;
  return record.runs;
}

// The sky matrix takes a pixel to a view ray, turns it into world space and projects it with last
// frame's camera. The rays count as directions, so moving the camera without turning it does not
// shift the sky.
MotionBlurUniform motion_blur_uniform(const vesk_math::Mat4& previous_view_proj, const FrameCamera& camera,
                                      std::uint32_t width, std::uint32_t height, float shutter,
                                      std::array<float, 2> jitter, bool upscale) {
  using namespace vesk_math;
  Mat4 rotation = mat4_inverse(mat4_look_at(camera.eye, camera.target, camera.up));
  // Clearing these elements removes the eye position from the inverse view, leaving the rotation
  // alone.
  rotation.at(3, 0) = 0.0f;
  rotation.at(3, 1) = 0.0f;
  rotation.at(3, 2) = 0.0f;
  rotation.at(3, 3) = 0.0f;
  const Mat4 inverse_projection = mat4_inverse(camera::camera_projection(camera));
  MotionBlurUniform u;
  u.sky_reproject = mat4_multiply(mat4_multiply(previous_view_proj, rotation), inverse_projection);
  u.inverse_projection = inverse_projection;
  u.params = {static_cast<float>(width), static_cast<float>(height), std::min(1.0f, shutter), 16.0f};
  u.jitter = upscale ? std::array<float, 4>{jitter[0], jitter[1], 0.0f, 0.0f} : std::array<float, 4>{};
  return u;
}

// Floats 0 to 15 take the previous frame's clip space to the current one and 16 to 31 go the other
// way; the slots not assigned below stay 0.
std::array<float, 48> upscale_uniform_of(const vesk_math::Mat4& view_proj, const vesk_math::Mat4& previous,
                                         const FrameCamera& camera, const std::array<std::uint32_t, 4>& sizes,
                                         std::array<float, 2> jitter, bool valid) {
  using namespace vesk_math;
  std::array<float, 48> u{};
  const Mat4 prev_to_cur = mat4_multiply(view_proj, mat4_inverse(previous));
  const Mat4 reproject = mat4_multiply(previous, mat4_inverse(view_proj));
  for (std::size_t i = 0; i < 16; ++i) {
    u[i] = prev_to_cur.m[i];
    u[16 + i] = reproject.m[i];
  }
  for (std::size_t i = 0; i < 4; ++i) u[32 + i] = static_cast<float>(sizes[i]);
  u[36] = jitter[0];
  u[37] = jitter[1];
  u[38] = valid ? 1.0f : 0.0f;
  u[40] = camera.near;
  u[41] = camera.far;
  if (is_perspective(camera)) {
    const Mat4 p = camera::camera_projection(camera);
    const float p00 = p.at(0, 0), p11 = p.at(1, 1);
    // The length of the view ray through a frame corner at depth 1: with both projection terms 1
    // it is sqrt(3), about 1.732. Parallel rays have no such stretch, so the other branch stores
    // 1.
    u[43] = std::sqrt(1.0f / (p00 * p00) + 1.0f + 1.0f / (p11 * p11));
  } else {
    u[42] = 1.0f;
    u[43] = 1.0f;
  }
  return u;
}

// Works out the lens data for one frame, or clears the state and returns nothing when the effect
// is off or the camera is not perspective.
std::optional<DofUniform> dof_prepare(DofState& dof, const PostSettings& s, const FrameCamera& camera, float dt,
                                      std::uint32_t rw, std::uint32_t rh, bool full_resolution) {
  if (s.dof_mode != 1 || !is_perspective(camera)) {
    dof = DofState{};
    return std::nullopt;
  }
  // The spring moves in inverse distance, so a pull from 1 to 2 covers more ground than one from
  // 100 to 200. The clamp keeps the reciprocal finite.
  const float target = 1.0f / clamp_to(s.focus_distance, 0.000001f, 1000000.0f);
  // After a reset the focus starts on its target instead of travelling there from an old value.
  if (dof.reset) {
    dof.spring = {};
    dof.spring.value = target;
    dof.spring.target = target;
    dof.spring.params = {.stiffness = 324.0f, .damping = 36.0f, .mass = 1.0f};
    dof.reset = false;
  }
  // Written as a negation so that NaN also takes the instant path.
  if (!(s.focus_settle_time > 0.0f)) {
    dof.spring.value = target;
    dof.spring.velocity = 0.0f;
    dof.spring.target = target;
  } else {
    // With mass 1, a damping of 2 * omega against a stiffness of omega squared is critical
    // damping, so from rest the focus settles without overshooting. A settle time of 0.5 gives
    // omega 13.28 and stiffness about 176.4.
    const float omega = std::max(6.64f / s.focus_settle_time, 0.001f);
    dof.spring.params = {
        .stiffness = std::max(omega * omega, 0.000001f), .damping = std::max(2.0f * omega, 0.0f), .mass = 1.0f};
    dof.spring.target = target;
    dof.spring.step(std::max(dt, 0.0f));
  }
  const float distance = 1.0f / std::max(dof.spring.value, 0.000001f);
  // Half resolution rounds up, so 1081 becomes 541, and a size of 1 stays 1.
  const std::uint32_t gather_w = full_resolution ? rw : std::max(rw - rw / 2, 1u);
  const std::uint32_t gather_h = full_resolution ? rh : std::max(rh - rh / 2, 1u);
  const std::uint32_t max_rings = full_resolution ? 5 : 3;
  const float blur = clamp_to(s.max_blur, 0.0f, 0.25f);
  const float ring_value = std::ceil(blur * static_cast<float>(gather_h) / 2.5f);
  // The cap is the largest float below 2^32, since converting a larger one to a 32-bit integer is
  // undefined. For blur 0.02 at gather height 540, 10.8 / 2.5 rounds up to 5 rings, which half
  // resolution then cuts to 3.
  std::uint32_t rings = ring_value > 0.0f ? static_cast<std::uint32_t>(std::min(ring_value, 4294967040.0f)) : 0u;
  rings = rings == 0 ? 1 : std::min(rings, max_rings);
  const float fov = std::get<camera::PerspectiveProjection>(camera.projection).fov_y;
  const float f = std::max(s.focal_length_mm, 0.001f) * 0.001f;
  // The half angle stays below a quarter turn, where the tangent would run off to infinity.
  const float t = std::tan(std::min(std::max(fov * 0.5f, 0.0001f), 1.5f));
  const float sensor = f / (2.0f * t);
  const float near_limit = 1.05f * sensor;
  // Keeps the distance at least five percent beyond sensor, so the difference in the next divisor
  // cannot reach zero or change sign.
  const float d_prime = std::isnan(near_limit) ? distance : std::max(distance, near_limit);
  const float k = sensor * sensor / ((d_prime - sensor) * 2.0f * f * std::max(s.f_number, 0.1f));
  const vesk_math::Mat4 inverse = vesk_math::mat4_inverse(camera::camera_projection(camera));
  dof.gather_width = gather_w;
  dof.gather_height = gather_h;
  dof.rings = rings;
  dof.focus_distance = distance;
  dof.resolution = full_resolution ? 1 : 0;
  DofUniform u;
  u.unproject = {inverse.at(2, 2), inverse.at(3, 2), inverse.at(2, 3), inverse.at(3, 3)};
  u.lens = {k, distance, blur, static_cast<float>(rings)};
  u.size = {static_cast<float>(rw), static_cast<float>(rh), static_cast<float>(gather_w), static_cast<float>(gather_h)};
  return u;
}

// Each step relies on the ones before it: the mode sets the jitter and working size, the table
// lookup feeds the tone-map uniform, and the temporal step needs last frame's matrix before it is
// replaced.
PostFrame post_stack_prepare(ScenePostStack& stack, const GpuContext& gpu, const PostSettings& s,
                             bool dof_full_resolution, float dt, const FrameCamera& camera, std::uint32_t render_width,
                             std::uint32_t render_height, bool camera_layers, std::uint32_t display_width,
                             std::uint32_t display_height) {
  const vesk_gpu::Device& device = gpu.device;
  PostStackObjects& o = stack.objects;
  PostStackState& st = stack.state;
  const std::uint32_t rw = std::max(render_width, 1u);
  const std::uint32_t rh = std::max(render_height, 1u);

  // 1. Caches and counter.
  st.bind_cache.end_frame();
  if (o.motion_blur) st.motion_blur_cache.end_frame();
  if (o.visibility) st.ambient_occlusion_cache.end_frame();
  ++st.frame_counter;

  // 2. Upscaling and the temporal mode.
  const bool sizes_equal = camera_layers || (display_width == rw && display_height == rh);
  const bool upscale = !sizes_equal && o.upscaler;
  const bool taa = s.anti_aliasing == 2 && o.taa.pipeline.has_value();
  const bool temporal = upscale || taa;
  const std::uint32_t width = upscale ? display_width : rw;
  const std::uint32_t height = upscale ? display_height : rh;

  // 3. Jitter.
  const std::array<float, 2> jitter = jitter_pixels(jitter_sample(st.frame_counter, upscale, taa, rw, display_width));
  const bool taa_layers = camera_layers && temporal && !upscale && o.taa.layers_pipeline.has_value();

  // 4. Motion blur (its pipelines come with the effect).
  bool motion_blur = false;
  if (o.motion_blur) {
    motion_blur = motion_blur_prepare(st.motion_blur, s.motion_blur_shutter, st.previous_view_proj.has_value(),
                                      {rw, rh, width, height}, camera_layers);
  } else {
    st.motion_blur.runs = false;
  }

  // 5. The frame record.
  PostFrame frame;
  frame.upscale = upscale ? 1 : 0;
  frame.display_width = display_width;
  frame.display_height = display_height;
  frame.bloom_mips = s.bloom_mode == 1 ? bloom_mip_count(width, height) : 0;
  // A pixel is 2 / size wide in normalised device coordinates. The sign of y flips because pixel
  // rows run down while that axis points up.
  frame.jitter_ndc = {2.0f * jitter[0] / static_cast<float>(rw), -2.0f * jitter[1] / static_cast<float>(rh)};
  frame.temporal = temporal ? 1 : 0;
  frame.motion_blur = motion_blur ? 1 : 0;
  frame.taa_layers = taa_layers ? 1 : 0;
  frame.fxaa = !upscale && s.anti_aliasing == 1 ? 1 : 0;
  frame.auto_exposure = o.exposure && s.exposure_mode == 1 ? 1 : 0;
  frame.tonemap = s.tonemap_operator;

  // 6. The grading table: an unknown id is no table.
  st.lut = {};
  // The identity table supplies a view and a size while found stays false, so the grading strength
  // remains 0 unless the lookup below succeeds.
  if (stack.identity_lut)
    st.lut = {.found = false, .id = 0, .view = stack.identity_lut->view, .size = stack.identity_lut->size};
  if (s.color_lut == 1) {
    auto it = stack.luts.lut_textures.find(s.color_lut_id);
    if (it != stack.luts.lut_textures.end()) {
      st.lut = {.found = true, .id = s.color_lut_id, .view = it->second.view, .size = it->second.size};
    }
  }

  // 7. Tone map.
  st.tonemap_uniform = tonemap_uniform(s, st.lut.found, st.lut.size, st.frame_counter);
  write_floats(device, o.tonemap_buffer, st.tonemap_uniform);

  // 8. Bloom ring.
  if (frame.bloom_mips > 0) {
    st.bloom_ring = bloom_ring_bytes(s, frame.bloom_mips, width, height, o.bloom.slot_stride);
    st.bloom_ring_entries = 2 * frame.bloom_mips - 1;
    if (o.bloom.buffer) device.write_buffer(o.bloom.buffer, 0, st.bloom_ring);
  } else {
    st.bloom_ring.clear();
    st.bloom_ring_entries = 0;
  }

  // 9. The ambient-occlusion image.
  if (o.visibility) {
    st.ao_radius = s.ao_radius;
    st.ao_power = s.ao_power;
    st.ao_quality = s.ao_quality;
    const bool off = s.ao_quality == camera::kAmbientOcclusionOff;
    const vesk_math::Mat4 projection = camera::camera_projection(camera);
    const vesk_math::Mat4 inverse = vesk_math::mat4_inverse(projection);
    std::array<float, 48> u{};
    std::copy(inverse.m.begin(), inverse.m.end(), u.begin());
    // With the effect off, radius 0 and power 1 replace the settings.
    u[32] = off ? 0.0f : at_least(s.ao_radius, 0.001f);
    u[33] = off ? 1.0f : at_least(s.ao_power, 0.0f);
    // Pixels per unit of size at view depth 1: a projection term of 1.732 at height 1080 gives
    // about 935.
    u[34] = projection.at(1, 1) * 0.5f * static_cast<float>(rh);
    u[35] = is_perspective(camera) ? 0.0f : 1.0f;
    u[40] = static_cast<float>(rw);
    u[41] = static_cast<float>(rh);
    // The index varies only when a temporal pass averages the frames; otherwise the changing
    // pattern would show as flicker.
    u[42] = temporal ? static_cast<float>(st.frame_counter & 63) : 0.0f;
    st.visibility_uniform = u;
  }

  // 10. Temporal state.
  const vesk_math::Mat4 view_proj = camera::camera_view_proj(camera);
  // Without a previous matrix the current one stands in, so the reprojection shows no camera
  // motion.
  const vesk_math::Mat4 previous = st.previous_view_proj.value_or(view_proj);
  TaaHistory& history = st.taa;
  UpscaleHistory& up = st.upscale;
  if (upscale) {
    const std::array<std::uint32_t, 4> sizes{rw, rh, display_width, display_height};
    if (!up.history || !up.prepared || up.sizes != sizes) {
      const auto format =
          vesk_gpu::to_c(o.inputs.scene_format).value_or(vesk_gpu::c::WGPUTextureFormat::RGBA16Float);
      up.history = create_texture_pair(device, "upscale-history", display_width, display_height, format);
      up.prepared = create_texture_pair(device, "upscale-prepared", rw, rh, format);
      up.sizes = sizes;
      ping_pong_made(up);
    }
    // Has to come before the uniform is built, because it sets the frame_valid flag stored there.
    ping_pong_advance(up);
    st.upscale_uniform = upscale_uniform_of(view_proj, previous, camera, sizes, jitter, up.frame_valid);
    write_floats(device, o.upscaler->buffer, st.upscale_uniform);
  } else {
    // Dropping the textures frees their handles here and makes a later return to upscaling start
    // without old history.
    up.history.reset();
    up.prepared.reset();
    up.runs = false;
    up.valid = false;
  }
  if (taa && !upscale) {
    if (!history.textures || history.width != rw || history.height != rh) {
      history.textures = create_texture_pair(
          device, "taa-history", rw, rh,
          vesk_gpu::to_c(o.inputs.scene_format).value_or(vesk_gpu::c::WGPUTextureFormat::RGBA16Float));
      history.width = rw;
      history.height = rh;
      ping_pong_made(history);
    }
    ping_pong_advance(history);
    st.taa_uniform = taa_uniform_of(vesk_math::mat4_multiply(previous, vesk_math::mat4_inverse(view_proj)), rw, rh,
                                    history.frame_valid);
    write_floats(device, o.taa.buffer, st.taa_uniform);
  } else {
    history.textures.reset();
    history.runs = false;
    history.valid = false;
  }
  // The motion-blur uniform needs last frame's view-projection, so it is written here.
  if (motion_blur) {
    const MotionBlurUniform blur = motion_blur_uniform(previous, camera, width, height, s.motion_blur_shutter,
                                                       jitter, upscale);
    std::array<float, 40> values{};
    std::copy(blur.sky_reproject.m.begin(), blur.sky_reproject.m.end(), values.begin());
    std::copy(blur.inverse_projection.m.begin(), blur.inverse_projection.m.end(), values.begin() + 16);
    std::copy(blur.params.begin(), blur.params.end(), values.begin() + 32);
    std::copy(blur.jitter.begin(), blur.jitter.end(), values.begin() + 36);
    write_floats(device, o.motion_blur->buffer, values);
  }
  // Must follow the temporal and motion-blur uniforms, which still use last frame's matrix.
  st.previous_view_proj = view_proj;

  // 11. Tilt-shift (its passes come with the effect).
  const camera::TiltShiftSettings& tilt = s.tilt_shift;
  // Blur 0 with saturation 0 would change nothing, so the effect is then treated as off.
  const bool tilt_wanted =
      tilt.on == 1 && (tilt.blur_radius > 0.0f || tilt.saturation != 0.0f || std::isnan(tilt.saturation));
  st.tilt_shift_runs = tilt_wanted && o.tilt_shift_pipelines;
  if (tilt_wanted) {
    const float w = static_cast<float>(std::max(width, 1u));
    const float h = static_cast<float>(std::max(height, 1u));
    st.tilt_shift_uniform = {tilt.centre_x,
                             tilt.centre_y,
                             at_least(tilt.band_width, 0.0f) * 0.5f,
                             tilt.falloff,
                             at_least(tilt.blur_radius, 0.0f),
                             w / h,
                             std::sin(tilt.angle),
                             std::cos(tilt.angle),
                             tilt.saturation,
                             w,
                             h,
                             0.0f};
    write_floats(device, o.tilt_shift.buffer, st.tilt_shift_uniform);
  }

  // 12. Depth of field (its passes come with the effect).
  if (o.depth_of_field) {
    if (const std::optional<DofUniform> dof = dof_prepare(st.dof, s, camera, dt, rw, rh, dof_full_resolution)) {
      std::array<float, 12> values{};
      std::copy(dof->unproject.begin(), dof->unproject.end(), values.begin());
      std::copy(dof->lens.begin(), dof->lens.end(), values.begin() + 4);
      std::copy(dof->size.begin(), dof->size.end(), values.begin() + 8);
      write_floats(device, o.depth_of_field->buffer, values);
    }
  } else {
    // A value apart from the 0 and 1 that dof_prepare stores for half and full resolution.
    st.dof.resolution = 2;
  }

  // 13. Time, then the title's custom passes.
  st.time += std::max(static_cast<double>(dt), 0.0);
  st.custom_passes.clear();
  prepare_custom_post_passes(stack, device, s, camera, width, height);

  // 14. Automatic exposure.
  if (frame.auto_exposure) {
    st.exposure_uniform = exposure_uniform(s, dt);
    write_floats(device, o.exposure->params, st.exposure_uniform);
  }

  st.frame = frame;
  return frame;
}

}  // namespace vesk_render
