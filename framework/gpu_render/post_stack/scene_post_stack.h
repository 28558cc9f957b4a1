#pragma once
// The scene renderer's post stack: the objects built once (pipelines.h) and the state the
// per-frame preparation keeps between frames (the frame counter, the previous view-projection,
// the TAA history pair, the depth-of-field focus spring, the CPU images of the uniforms it wrote
// and the bind-group caches), behind the compositor's `PostStack` interface for the UI post path.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/custom_post/custom_post_state.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/math/vector.h"
#include "framework/ui/motion/tween.h"

namespace vesk_render {

// What one prepared frame runs, for the frame encoder and the resolve graph.
struct PostFrame {
  std::uint32_t upscale = 0;
  std::uint32_t display_width = 0;
  std::uint32_t display_height = 0;
  std::uint32_t bloom_mips = 0;  // 0: no bloom
  std::array<float, 2> jitter_ndc{};
  std::uint8_t reserved = 0;
  std::uint8_t temporal = 0;
  std::uint8_t motion_blur = 0;
  std::uint8_t taa_layers = 0;
  std::uint8_t fxaa = 0;
  std::uint8_t auto_exposure = 0;
  std::uint8_t tonemap = 0;
  bool operator==(const PostFrame&) const = default;
};

// The ping-pong history of TAA at the render size.
struct TaaHistory {
  std::optional<std::pair<TextureWithView, TextureWithView>> textures;  // "taa-history"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stored_index = 0;  // the texture the next frame writes
  bool valid = false;
  // This frame.
  bool runs = false;
  std::uint32_t write_index = 0;
  std::uint32_t read_index = 1;
  bool frame_valid = false;
  std::uint32_t made = 0;  // pairs made so far, for the bookkeeping's tests
};

// The upscaler's two ping-pong pairs: "upscale-history" at the display size and
// "upscale-prepared" at the render size, in the scene format.
struct UpscaleHistory {
  std::optional<std::pair<TextureWithView, TextureWithView>> history;
  std::optional<std::pair<TextureWithView, TextureWithView>> prepared;
  std::array<std::uint32_t, 4> sizes{};  // render width, height, display width, height
  std::uint32_t stored_index = 0;
  bool valid = false;
  // This frame.
  bool runs = false;
  std::uint32_t write_index = 0;
  std::uint32_t read_index = 1;
  bool frame_valid = false;
  std::uint32_t made = 0;  // pair sets made so far, for the bookkeeping's tests
};

// The focus spring in inverse-distance units, reset when depth of field stops.
struct DofState {
  bool reset = true;
  vesk_ui::SpringFollower spring;
  std::uint32_t gather_width = 0;
  std::uint32_t gather_height = 0;
  std::uint32_t rings = 0;
  float focus_distance = 0.0f;
  std::uint8_t resolution = 2;  // 0 half, 1 full, 2 off
};

// The 48-byte `Dof` uniform.
struct DofUniform {
  std::array<float, 4> unproject{};
  std::array<float, 4> lens{};
  std::array<float, 4> size{};
};

struct MotionBlurRecord {
  std::array<std::uint32_t, 4> sizes{};  // render width, height, output width, height of last frame
  bool runs = false;
};

// The 160-byte `Blur` uniform.
struct MotionBlurUniform {
  vesk_math::Mat4 sky_reproject;
  vesk_math::Mat4 inverse_projection;
  std::array<float, 4> params{};
  std::array<float, 4> jitter{};
};

// The LUT the tone map samples this frame.
struct FrameLutChoice {
  bool found = false;
  std::uint32_t id = 0;
  vesk_gpu::TextureViewHandle view;
  std::uint32_t size = 2;
};

// A custom post pass of the frame's list; its params buffer is the one at its own position.
struct CustomPostPass {
  std::uint64_t source_key = 0;
  std::uint32_t arithmetic_count = 0;
  std::uint32_t texture_access_count = 0;
  std::uint8_t phase = 0;  // 0 before exposure, 1 after tone mapping
};

struct PostStackState {
  std::uint64_t frame_counter = 0;
  std::optional<vesk_math::Mat4> previous_view_proj;
  TaaHistory taa;
  UpscaleHistory upscale;
  MotionBlurRecord motion_blur;
  DofState dof;
  bool tilt_shift_runs = false;
  FrameLutChoice lut;
  std::vector<std::byte> bloom_ring;  // staging, one entry per bloom step at the ring stride
  std::uint32_t bloom_ring_entries = 0;
  double time = 0.0;  // seconds since the stack started
  std::vector<CustomPostPass> custom_passes;
  CustomPostState custom;
  // The CPU images of what this frame wrote.
  std::array<float, 16> tonemap_uniform{};
  std::array<float, 20> taa_uniform{};
  std::array<float, 48> upscale_uniform{};
  // The ambient-occlusion settings of this frame and the visibility uniform's CPU image; the frame
  // encoder fills the indirect-light members and uploads it.
  float ao_radius = 0.0f;
  float ao_power = 0.0f;
  std::uint8_t ao_quality = 255;
  std::array<float, 48> visibility_uniform{};
  std::array<float, 8> exposure_uniform{};
  std::array<float, 12> tilt_shift_uniform{};
  BindCache bind_cache;
  BindCache motion_blur_cache;
  BindCache ambient_occlusion_cache;
  PostFrame frame;
};

class ScenePostStack final : public PostStack {
 public:
  explicit ScenePostStack(PostStackObjects built);
  // The UI frame post path (ui_post/ui_frame_post.h): the block's settings, bloom reading the
  // emissive layer.
  void ui_post_prepare(const GpuContext& gpu, const PostBlock& block, bool emissive, TargetSize viewport) override;
  GraphHandle ui_post_pass(RenderGraph& graph, GraphHandle frame, TargetSize viewport,
                           const UiPostFrame& inputs) override;

  PostStackObjects objects;
  PostStackState state;
};

}  // namespace vesk_render
