/*
 * Builds the per-view uniform data and uploads it into one buffer with a slot per view. The main
 * view's block is derived from the frame inputs first; each camera layer then starts as a copy of
 * it and replaces what depends on its own camera. Blocks are flattened to bytes field by field at
 * the offsets of frame_layout, then written with the main view at 0 and the layers at multiples of
 * the stride. Only the upload touches the device; the other functions compute values from their
 * arguments.
 */
#include "framework/gpu_render/scene_pass/scene_frame_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/base/fatal.h"
#include "framework/math/transform.h"

namespace vesk_render {
namespace {

FrameVec4 frame_block_point(vesk_math::Vec3 v, float w) { return {v.x, v.y, v.z, w}; }

FrameVec4 frame_block_light(const scene::DirectionalSlot& light) {
  return {light.direction.x, light.direction.y, light.direction.z, light.intensity};
}

// Colour is premultiplied by intensity: colour (1, 0.5, 0) at intensity 2 gives (2, 1, 0).
// frame_block_light carries the same intensity in w, so a reader that multiplies by both applies
// it twice.
FrameVec4 frame_block_light_color(const scene::DirectionalSlot& light) {
  return {light.color.x * light.intensity, light.color.y * light.intensity, light.color.z * light.intensity, 0.0f};
}

// A missing bend and a bend without parameters for this camera both reach bend_shader_vector as
// nullopt, so the disabled encoding is decided in one place.
FrameVec4 frame_block_bend(const std::optional<camera::BendView>& bend, const camera::FrameCamera& camera) {
  return camera::bend_shader_vector(bend ? bend->gpu_params(camera) : std::nullopt);
}

// Copies the object's raw bytes, so T must have exactly the layout the shader expects at that
// offset. The offset isn't checked here: offset + sizeof(T) must stay within the block.
template <class T>
void frame_block_put(FrameBlockBytes& bytes, std::size_t offset, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

}  // namespace

FrameBlockBytes frame_block_bytes(const FrameBlock& b) {
  namespace at = frame_layout;
  // Zeroed first, so bytes between fields that no put covers have a fixed value.
  FrameBlockBytes bytes{};
  frame_block_put(bytes, at::view_proj, b.view_proj.m);
  frame_block_put(bytes, at::key, b.key);
  frame_block_put(bytes, at::fill, b.fill);
  frame_block_put(bytes, at::ambient_toon, b.ambient_toon);
  frame_block_put(bytes, at::camera_pos, b.camera_pos);
  // Each matrix takes 64 bytes, so cascade 2 starts 128 bytes after the first.
  for (std::size_t k = 0; k < at::cascade_slots; ++k) {
    frame_block_put(bytes, at::light_view_proj_cascade + 64 * k, b.light_view_proj_cascade[k].m);
  }
  frame_block_put(bytes, at::shadow_params, b.shadow_params);
  frame_block_put(bytes, at::shadow_range, b.shadow_range);
  frame_block_put(bytes, at::shadow_cascade, b.shadow_cascade);
  frame_block_put(bytes, at::shadow_filter, b.shadow_filter);
  frame_block_put(bytes, at::cascade_texel, b.cascade_texel);
  frame_block_put(bytes, at::env_sky, b.env_sky);
  frame_block_put(bytes, at::env_ground, b.env_ground);
  frame_block_put(bytes, at::ibl_params, b.ibl_params);
  frame_block_put(bytes, at::probe_params, b.probe_params);
  frame_block_put(bytes, at::prev_view_proj, b.prev_view_proj.m);
  frame_block_put(bytes, at::jitter, b.jitter);
  frame_block_put(bytes, at::inv_view_proj, b.inv_view_proj.m);
  frame_block_put(bytes, at::screen, b.screen);
  frame_block_put(bytes, at::reflection, b.reflection);
  frame_block_put(bytes, at::probes, b.probes);
  frame_block_put(bytes, at::volume, b.volume);
  frame_block_put(bytes, at::frame_view_proj, b.frame_view_proj.m);
  frame_block_put(bytes, at::frame_eye, b.frame_eye);
  frame_block_put(bytes, at::layer_id, b.layer_id);
  frame_block_put(bytes, at::bend, b.bend);
  frame_block_put(bytes, at::key_color, b.key_color);
  frame_block_put(bytes, at::fill_color, b.fill_color);
  return bytes;
}

// Resolves a layer's camera for a target of the given size. The viewport is in fractions of the
// target: x 0 to 0.5 and y 0 to 1 on 1920 x 1080 give an aspect of 960 / 1080, about 0.89. A zero
// width or height counts as 1, which keeps the division by the target height defined.
camera::FrameCamera layer_camera(const camera::CameraLayer& layer, std::uint32_t width, std::uint32_t height) {
  const float w = static_cast<float>(std::max<std::uint32_t>(1, width));
  const float h = static_cast<float>(std::max<std::uint32_t>(1, height));
  camera::FrameCamera resolved = layer.camera;
  resolved.aspect = layer.viewport
                        ? ((layer.viewport->x1 - layer.viewport->x0) * w) / ((layer.viewport->y1 - layer.viewport->y0) * h)
                        : w / h;
  // Only an explicit range replaces near and far; with any other depth choice the camera's own
  // planes stay.
  if (const auto* range = std::get_if<camera::layer_depth::Range>(&layer.depth)) {
    resolved.near = range->near;
    resolved.far = range->far;
  }
  return resolved;
}

FrameBlock frame_camera_block(const FrameBlockInputs& in) {
  FrameBlock b;
  const vesk_math::Mat4 view_proj = camera::camera_view_proj(in.camera);
  b.view_proj = view_proj;
  b.inv_view_proj = vesk_math::mat4_inverse(view_proj);
  // Without a previous matrix the current one stands in, so the two match and imply no camera
  // motion.
  b.prev_view_proj = in.prev_view_proj.value_or(view_proj);
  b.frame_view_proj = view_proj;
  b.camera_pos = frame_block_point(in.camera.eye, 1.0f);
  // Here w is 0 for the main view; camera_layer_block sets it to 1 while keeping this eye
  // position.
  b.frame_eye = frame_block_point(in.camera.eye, 0.0f);
  b.key = frame_block_light(in.key_light);
  b.fill = frame_block_light(in.fill_light);
  b.key_color = frame_block_light_color(in.key_light);
  b.fill_color = frame_block_light_color(in.fill_light);
  b.ambient_toon = {in.ambient, in.toon ? 1.0f : 0.0f, 0.0f, 0.0f};

  // Shadows. Slots without a cascade stay zero; the shaders read only the first n.
  const shadow::ShadowSettings& settings = in.shadow_settings;
  const FrameBlockShadows& shadows = in.shadows;
  // Cascades beyond the block's slots are dropped, and the clamped count is what shadow_cascade
  // reports below.
  const std::size_t cascades = std::min(shadows.cascades.size(), frame_layout::cascade_slots);
  for (std::size_t k = 0; k < cascades; ++k) {
    b.light_view_proj_cascade[k] = shadows.cascades[k].view_proj;
    b.cascade_texel[k] = {shadows.cascades[k].texel_size, shadows.cascades[k].depth_range, 0.0f, 0.0f};
  }
  const float rendered = shadows.cascade_rendered ? 1.0f : 0.0f;
  b.shadow_params = {rendered, std::max(settings.depth_bias, 0.0f), rendered, std::max(settings.soft_radius, 0.0f)};
  // Contact shadows need the pyramid, enabled shadows and a non-capture frame; otherwise their
  // length is written as 0.
  const bool contact = in.pyramid_available && settings.enabled != 0 && !in.capture;
  b.shadow_range = {shadows.near, shadows.far, contact ? settings.contact_length : 0.0f, settings.contact_thickness};
  b.shadow_cascade = {static_cast<float>(cascades), settings.cascade_split_lambda, shadows.blend_band,
                      static_cast<float>(shadows.map_edge.value_or(1))};
  const auto* pcss = std::get_if<shadow::Pcss>(&settings.filter);
  const bool pcss_active = shadows.pcss_supported && pcss != nullptr;
  // The light angle is stored as the tangent of its half angle. Both PCSS values are 0 unless the
  // filter is Pcss and the device side supports it. A missing atlas edge is written as 1 rather
  // than 0.
  b.shadow_filter = {pcss_active ? 1.0f : 0.0f, pcss_active ? std::tan(pcss->light_angle / 2.0f) : 0.0f,
                     static_cast<float>(shadows.atlas_edge.value_or(1)), std::max(settings.normal_bias, 0.0f)};

  const FrameBlockEnvironment& env = in.environment;
  b.env_sky = {env.sky_color[0], env.sky_color[1], env.sky_color[2], std::max(env.diffuse_intensity, 0.0f)};
  b.env_ground = {env.ground_color[0], env.ground_color[1], env.ground_color[2],
                  std::max(env.specular_intensity, 0.0f)};
  b.ibl_params = {env.specular_max_mip, env.specular_intensity > 0.0f ? 1.0f : 0.0f, env.mip_bias,
                  env.ibl_filled ? 1.0f : 0.0f};
  b.probe_params = {env.probe_grid_weight, 0.0f, 0.0f, 0.0f};

  b.jitter = {in.jitter[0], in.jitter[1], static_cast<float>(in.width), static_cast<float>(in.height)};

  // Screen-space reflections: a capture frame reads no reflection settings and has no probes.
  const ScreenReflectionSettings& ssr = in.reflections;
  const std::uint32_t mode = in.capture ? 0 : ssr.mode;
  // Without mode 1 and a pyramid, screen keeps its default. Steps are clamped to 1 to 256, so 0
  // becomes 1 and 1000 becomes 256.
  if (mode == 1 && in.pyramid_available) {
    b.screen = {1.0f, std::min(1.0f, std::max(0.0f, ssr.max_roughness)), std::max(0.0f, ssr.thickness),
                static_cast<float>(std::clamp<std::uint32_t>(ssr.steps, 1, 256))};
  }
  const float intensity = mode == 1 ? std::max(0.0f, ssr.intensity) : 0.0f;
  const std::uint32_t probe_count = in.capture ? 0 : in.probes.count;
  b.reflection = {intensity, in.previous_image_valid ? 1.0f : 0.0f, static_cast<float>(probe_count), 5.0f};
  if (!in.capture) b.probes = in.probes.vectors;
  if (in.volume) b.volume = {1.0f, (*in.volume)[0], (*in.volume)[1], 64.0f};

  b.layer_id = {};
  b.bend = frame_block_bend(in.bend, in.camera);
  return b;
}

// The index must name an existing layer, since at() throws otherwise. Fields not reassigned here,
// such as lights, shadows, frame_view_proj and the eye's xyz, keep the main view's values.
FrameBlock camera_layer_block(const FrameBlock& frame, const FrameBlockInputs& in, std::size_t index) {
  const FrameBlockLayer& layer = in.layers.at(index);
  FrameBlock b = frame;
  const vesk_math::Mat4 view_proj = camera::camera_view_proj(layer.camera);
  b.view_proj = view_proj;
  b.inv_view_proj = vesk_math::mat4_inverse(view_proj);
  b.prev_view_proj = layer.prev_view_proj.value_or(view_proj);
  b.camera_pos = frame_block_point(layer.camera.eye, 1.0f);
  // Clearing screen and the reflection intensity turns screen-space reflections off for the layer;
  // the probe count and probe vectors are kept.
  b.screen = {};
  b.reflection[0] = 0.0f;
  // Only the offsets in x and y are cleared; z and w still hold the frame's width and height.
  if (!layer.post) {
    b.jitter[0] = 0.0f;
    b.jitter[1] = 0.0f;
  }
  b.frame_eye[3] = 1.0f;
  // Ids start at 1, so layer 0 writes 1 and the main view's 0 stays distinct.
  b.layer_id = {static_cast<float>(index + 1), 0.0f, 0.0f, 0.0f};
  b.bend = frame_block_bend(in.bend, layer.camera);
  return b;
}

// The buffer must reach layers * stride + 1680 bytes, since the last layer's slot needs room for a
// whole block.
void write_frame_blocks(const vesk_gpu::Device& device, const vesk_gpu::BufferHandle& frame_buffer,
                        std::uint64_t layer_stride, const FrameBlockInputs& inputs) {
  // A smaller stride would let one view's block overwrite the end of the one before it. With no
  // layers the stride is unused, so any value passes.
  if (!inputs.layers.empty() && layer_stride < frame_layout::block_bytes) {
    vesk::fatal("write_frame_blocks: the layer stride is below the frame block's 1680 bytes; size the frame "
                "buffer's view slots to hold a whole block");
  }
  const FrameBlock frame = frame_camera_block(inputs);
  const FrameBlockBytes frame_bytes = frame_block_bytes(frame);
  device.write_buffer(frame_buffer, 0, frame_bytes);
  for (std::size_t i = 0; i < inputs.layers.size(); ++i) {
    const FrameBlockBytes layer_bytes = frame_block_bytes(camera_layer_block(frame, inputs, i));
    // Slot 0 belongs to the main view, so layer i goes to (i + 1) * stride, the offset
    // layer_view_offset gives when binding. With a stride of 1792, layers 0 and 1 land at 1792 and
    // 3584.
    device.write_buffer(frame_buffer, (i + 1) * layer_stride, layer_bytes);
  }
}

}  // namespace vesk_render
