#pragma once
// `post_stack_prepare`: once per frame of a view that goes through the post chain, before its post
// passes join the frame's graph. From the view's post settings, camera, time step and sizes it
// decides what runs, computes the sub-pixel jitter, keeps the TAA history in step, writes every
// per-frame uniform through queue writes and returns the frame's `PostFrame`. No setting makes it
// fail: every value is clamped into a usable range (a NaN becomes the neutral value).
#include <array>
#include <cstdint>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/camera/post_settings.h"

namespace vesk_render {

using camera::FrameCamera;
using camera::PostSettings;

// The radical inverse of n in `base`, in double precision.
double radical_inverse(std::uint32_t n, std::uint32_t base);
// Upscaling: ceil(8 / r²) for r = clamp(render / display width, 0.25, 1), within 8..128. TAA: 8.
std::uint32_t jitter_period(bool upscale, std::uint32_t render_width, std::uint32_t display_width);
// The 1-based index of this frame's jitter sample; 0 without a temporal mode.
std::uint32_t jitter_sample(std::uint64_t frame_counter, bool upscale, bool taa, std::uint32_t render_width,
                            std::uint32_t display_width);
// The jitter of sample n in render pixels, in [-0.5, 0.5) (bases 2 and 3); (0, 0) for n = 0.
std::array<float, 2> jitter_pixels(std::uint32_t n);

// min(floor(log2(max(min(w, h) >> 4, 1))), 5) + 1 levels.
std::uint32_t bloom_mip_count(std::uint32_t width, std::uint32_t height);
// The staging ring of 2·mips − 1 entries at `stride`: the downsample steps k = 0 … mips − 1,
// then the upsample steps k = mips … 2.
std::vector<std::byte> bloom_ring_bytes(const PostSettings& settings, std::uint32_t mips, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t stride);

// The 64-byte `Tonemap` uniform of this frame.
std::array<float, 16> tonemap_uniform(const PostSettings& settings, bool lut_found, std::uint32_t lut_size,
                                      std::uint64_t frame_counter);
// The 32-byte `ExposureParams` uniform.
std::array<float, 8> exposure_uniform(const PostSettings& settings, float dt);

// Motion blur runs with a positive, finite shutter, a previous view-projection, the sizes of
// last frame and no camera layers; the sizes are recorded whatever the outcome.
bool motion_blur_prepare(MotionBlurRecord& record, float shutter, bool has_previous,
                         const std::array<std::uint32_t, 4>& sizes, bool camera_layers);
MotionBlurUniform motion_blur_uniform(const vesk_math::Mat4& previous_view_proj, const FrameCamera& camera,
                                      std::uint32_t width, std::uint32_t height, float shutter,
                                      std::array<float, 2> jitter, bool upscale);

// The 192-byte `Asr` uniform: last frame's NDC to this frame's clip and back, the sizes, the
// jitter with the history flag, the lens (near, far, orthographic flag, depth-clip factor).
std::array<float, 48> upscale_uniform_of(const vesk_math::Mat4& view_proj, const vesk_math::Mat4& previous,
                                         const FrameCamera& camera, const std::array<std::uint32_t, 4>& sizes,
                                         std::array<float, 2> jitter, bool valid);

// Depth of field's focus spring and uniform; with `dof_mode` off or an orthographic camera the
// spring resets and the resolution flag becomes 2 (no passes).
std::optional<DofUniform> dof_prepare(DofState& dof, const PostSettings& settings, const FrameCamera& camera, float dt,
                                      std::uint32_t render_width, std::uint32_t render_height, bool full_resolution);

// The frame's preparation; the result is also kept in `stack.state.frame`.
PostFrame post_stack_prepare(ScenePostStack& stack, const GpuContext& gpu, const PostSettings& settings,
                             bool dof_full_resolution, float dt, const FrameCamera& camera, std::uint32_t render_width,
                             std::uint32_t render_height, bool camera_layers, std::uint32_t display_width,
                             std::uint32_t display_height);

}  // namespace vesk_render
