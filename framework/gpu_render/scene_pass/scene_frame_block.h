#pragma once
// The frame uniform block every scene shader reads at group 0 binding 0: built on the CPU from
// the frame camera, the draw list's lights, shadows and environment and what the frame's shadow,
// probe, pyramid and sky set-up found, then written into the scene pass's frame buffer once for
// the frame camera (offset 0) and once per camera layer (offset i × stride for layer i, counting
// from 1). The draw code picks a view's copy with a dynamic offset.
//
// The set-up results come in as a plain record (FrameBlockInputs) that the draw preparation fills;
// nothing here reads the scene pass.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/scene_pass/scene_frame_layout.h"
#include "framework/math/vector.h"
#include "framework/render/camera/bend.h"
#include "framework/render/camera/camera_layer.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/scene/frame.h"
#include "framework/render/shadow/shadow_settings.h"

namespace vesk_render {

using FrameVec4 = std::array<float, 4>;

// One field per member of the WGSL `Uniforms`, matrices column-major.
struct FrameBlock {
  vesk_math::Mat4 view_proj;
  FrameVec4 key{};
  FrameVec4 fill{};
  FrameVec4 ambient_toon{};
  FrameVec4 camera_pos{};
  std::array<vesk_math::Mat4, frame_layout::cascade_slots> light_view_proj_cascade{};
  FrameVec4 shadow_params{};
  FrameVec4 shadow_range{};
  FrameVec4 shadow_cascade{};
  FrameVec4 shadow_filter{};
  std::array<FrameVec4, frame_layout::cascade_slots> cascade_texel{};
  FrameVec4 env_sky{};
  FrameVec4 env_ground{};
  FrameVec4 ibl_params{};
  FrameVec4 probe_params{};
  vesk_math::Mat4 prev_view_proj;
  FrameVec4 jitter{};
  vesk_math::Mat4 inv_view_proj;
  FrameVec4 screen{};
  FrameVec4 reflection{};
  std::array<FrameVec4, frame_layout::probe_vectors> probes{};
  FrameVec4 volume{};
  vesk_math::Mat4 frame_view_proj;
  FrameVec4 frame_eye{};
  FrameVec4 layer_id{};
  FrameVec4 bend{};
  FrameVec4 key_color{};
  FrameVec4 fill_color{};
  bool operator==(const FrameBlock&) const = default;
};

using FrameBlockBytes = std::array<std::byte, frame_layout::block_bytes>;

// The block's bytes: every field at its offset in the layout table.
FrameBlockBytes frame_block_bytes(const FrameBlock& block);

// One computed cascade of the shadow views, in cascade order.
struct FrameBlockCascade {
  vesk_math::Mat4 view_proj;
  float texel_size = 0.0f;   // world size of one shadow map texel
  float depth_range = 0.0f;  // world depth the cascade's depth 0..1 spans
};

// What the shadow views found this frame.
struct FrameBlockShadows {
  std::vector<FrameBlockCascade> cascades;  // the computed cascades (at most four are placed)
  bool cascade_rendered = false;           // at least one cascade is drawn this frame
  float near = 0.0f;                       // the cascades' near and far after clamping
  float far = 0.0f;
  float blend_band = 0.0f;                    // 0 or 0.1
  std::optional<std::uint32_t> map_edge;      // the cascaded map's edge in texels; none: no map
  std::optional<std::uint32_t> atlas_edge;    // the local-light atlas's edge; none: no atlas
  bool pcss_supported = false;                // the scene pass can filter with PCSS
};

// The screen-space reflection settings of the draw list.
struct ScreenReflectionSettings {
  std::uint32_t mode = 0;  // 1 traces reflections
  float max_roughness = 0.0f;
  float thickness = 0.0f;
  std::uint32_t steps = 0;
  float intensity = 0.0f;
};

// The environment lighting, colours linear.
struct FrameBlockEnvironment {
  std::array<float, 3> sky_color{};
  std::array<float, 3> ground_color{};
  float diffuse_intensity = 0.0f;
  float specular_intensity = 0.0f;
  float mip_bias = 0.0f;
  float specular_max_mip = 0.0f;  // the specular cube's highest mip level
  bool ibl_filled = false;        // the frame context says the image-based lighting cubes are filled
  float probe_grid_weight = 0.0f;
};

// The reflection probes as the probe set-up packed them: per probe (position, blend distance),
// (box minimum, map layer), (box maximum, 0).
struct FrameBlockProbes {
  std::uint32_t count = 0;
  std::array<FrameVec4, frame_layout::probe_vectors> vectors{};
};

// A camera layer as the frame block needs it: its camera with aspect and near/far resolved
// (layer_camera), whether it is drawn inside the post chain, and its previous view-projection
// from the frame history (none: its current one).
struct FrameBlockLayer {
  camera::FrameCamera camera;
  bool post = false;
  std::optional<vesk_math::Mat4> prev_view_proj;
};

struct FrameBlockInputs {
  camera::FrameCamera camera;
  std::vector<FrameBlockLayer> layers;
  scene::DirectionalSlot key_light = scene::kDefaultKeyLight;  // colours linear
  scene::DirectionalSlot fill_light = scene::kDefaultFillLight;
  float ambient = 0.0f;
  bool toon = false;
  FrameBlockEnvironment environment;
  shadow::ShadowSettings shadow_settings;
  FrameBlockShadows shadows;
  ScreenReflectionSettings reflections;
  std::optional<camera::BendView> bend;
  // The frame context: sub-pixel jitter in NDC units, the render size in pixels, capture frames.
  std::array<float, 2> jitter{};
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  bool capture = false;
  // The frame history's last unjittered view-projection; none: this frame's.
  std::optional<vesk_math::Mat4> prev_view_proj;
  // The depth-pyramid set-up: the pyramid is available, and last frame's image is valid.
  bool pyramid_available = false;
  bool previous_image_valid = false;
  FrameBlockProbes probes;
  // The sky and atmosphere set-up's froxel volume (near and far distance); none: off.
  std::optional<std::array<float, 2>> volume;
};

// The layer's camera with aspect ((x1 − x0) × W) / ((y1 − y0) × H) over its viewport (W / H
// without one), W and H the render size at least 1, and near and far from its depth range unless
// it clears depth.
camera::FrameCamera layer_camera(const camera::CameraLayer& layer, std::uint32_t width, std::uint32_t height);

// The frame camera's block.
FrameBlock frame_camera_block(const FrameBlockInputs& inputs);
// Layer `index`'s copy (index from 0; its block is number index + 1): the frame block with the
// layer's camera, history, jitter, layer id and bend, without screen-space reflections.
FrameBlock camera_layer_block(const FrameBlock& frame, const FrameBlockInputs& inputs, std::size_t index);

// Writes the frame camera's block at offset 0 of `frame_buffer` and layer i's at (i + 1) ×
// `layer_stride`. A stride below the block's size, with layers to write, is a programming error.
void write_frame_blocks(const vesk_gpu::Device& device, const vesk_gpu::BufferHandle& frame_buffer,
                        std::uint64_t layer_stride, const FrameBlockInputs& inputs);

}  // namespace vesk_render
