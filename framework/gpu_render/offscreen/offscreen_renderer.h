#pragma once
// A scene view's renderer: its own colour target "off-color", the albedo arrays and samplers, the
// device decisions every later scene pipeline depends on (the HDR colour format, the usable MSAA
// sample counts, where joint palettes live, the capability flags) and the frame renderer. Built
// once when the compositor first meets the view, as a poll-and-wake future: steps 1 to 15 run on
// the first poll, then the frame renderer's construction is awaited.
//
// The device facts come in as a record (`OffscreenCapabilities`), read from the context by
// default, so that a test can hand in a smaller device than the one it runs on.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/frame_renderer.h"
#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint32_t albedo_layer_size = 512;
inline constexpr std::uint32_t albedo_layer_capacity_max = 1024;
inline constexpr std::uint32_t albedo_layers_allocated_max = 16;
inline constexpr std::uint32_t detail_size = 1024;
inline constexpr std::uint32_t detail_layers_max = 16;
inline constexpr std::uint32_t shadow_size_limit_max = 2048;

inline constexpr std::string_view skin_palette_forced_without_storage =
    "the skin palette was forced to a storage buffer, but this device has no vertex-stage storage buffers; use "
    "SkinPaletteSource::Auto or Texture";

// What the construction asks of the device.
struct OffscreenCapabilities {
  vesk_gpu::Limits limits;  // the limits the device was requested with
  // Format capabilities by format: Rgba16Float, Rgba8Unorm, Depth32Float, Depth24PlusStencil8
  // (the vector layer's) and the HDR override when given.
  std::vector<std::pair<vesk_gpu::TextureFormat, vesk_gpu::FormatCapabilities>> formats;
  bool integrated_gpu = false;

  // The listed capabilities of `format`; none (an unusable format) when it is not listed.
  vesk_gpu::FormatCapabilities of(vesk_gpu::TextureFormat format) const;
};
OffscreenCapabilities offscreen_capabilities(const GpuContext& context,
                                             std::optional<vesk_gpu::TextureFormat> hdr_override = std::nullopt);

// Rgba16Float when the adapter renders and blends it, else Rgba8Unorm (the post stack's rule).
vesk_gpu::TextureFormat choose_hdr_format(const vesk_gpu::Adapter& adapter);
// Rgba16Float cannot be copied both ways, sampled or filtered.
bool hdr_restricted_of(const vesk_gpu::FormatCapabilities& rgba16_float);
// Bit n set for each n of 2, 4, 8 that both formats support.
std::uint32_t sample_count_mask_of(const vesk_gpu::FormatCapabilities& hdr, const vesk_gpu::FormatCapabilities& depth);
// Whether joint palettes live in a texture (else a storage buffer), from the setting and the
// storage buffers a shader stage may bind; a forced storage buffer without any is refused.
std::expected<bool, RenderError> skin_palette_in_texture(SkinPaletteSource source, std::uint32_t storage_buffers);

// `create_off_color_target` is `off_color_target_new` (scene_renderer_port.h).

struct DetailSettings {
  bool enabled = false;
  std::uint32_t size = detail_size;
  std::uint32_t layers = 0;  // min(capacity, 16) when enabled
};

// Carried for the per-frame code, which gives them their meaning.
struct OffscreenViewSettings {
  float scale = 1.0f;
  std::uint32_t size = 1024;
  std::uint32_t count = 2;
  std::array<std::uint8_t, 6> bytes{0, 1, 2, 1, 0, 1};
};

struct IblFillState;

struct OffscreenRenderer {
  std::shared_ptr<GpuContext> context;
  std::unique_ptr<FrameRenderer> frame_renderer;
  TextureWithView color_target;  // "off-color"
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  TextureWithView albedo_array;  // "off-albedo-array", view "off-albedo-view"
  std::uint32_t albedo_layer_capacity = 1;
  std::uint32_t albedo_layers_allocated = 1;
  vesk_gpu::SamplerHandle albedo_nearest;  // "off-albedo-samp"
  vesk_gpu::SamplerHandle albedo_linear;   // "off-albedo-linear-samp"
  TextureWithView detail_array;  // "off-albedo-detail-placeholder", view "off-albedo-detail-view"
  DetailSettings detail;
  vesk_gpu::TextureFormat hdr_format{vesk_gpu::FormatKind::rgba16_float};
  std::shared_ptr<PipelineStore> pipeline_store;
  std::shared_ptr<DeviceCache> device_cache;
  OffscreenViewSettings view_settings;
  std::uint32_t shadow_size_limit = shadow_size_limit_max;
  std::shared_ptr<IblFillState> ibl_fill;  // what the IBL cubes were filled from; made by the first fill
};

// A poll-and-wake future of the frame renderer.
class FrameRendererStage {
 public:
  virtual ~FrameRendererStage() = default;
  virtual std::optional<std::expected<std::unique_ptr<FrameRenderer>, RenderError>> poll(const vesk::Waker& waker) = 0;
};

// The construction's two steps that belong to the frame renderer: building it from the
// configuration (step 16) and installing the albedo arrays into its scene pass (step 17). A
// request without steps gets the real ones (`SceneFrameRendererSteps`,
// frame_renderer_construct.h). This base refuses step 16 with the unavailable kind and keeps the
// albedo arrays in the frame renderer: the stand-in of a build that has no scene renderer.
class FrameRendererSteps {
 public:
  virtual ~FrameRendererSteps() = default;
  virtual std::unique_ptr<FrameRendererStage> construct(FrameRendererConfig config) const;
  virtual void bind_albedo(FrameRenderer& frame, const vesk_gpu::Device& device, const AlbedoResources& albedo) const;
};
inline constexpr std::string_view kFrameRendererMissing = "the frame renderer is not part of this build";

struct OffscreenRequest {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<vesk_gpu::TextureFormat> hdr_override = std::nullopt;
  std::optional<OffscreenCapabilities> capabilities = std::nullopt;  // absent: the context's
  std::shared_ptr<const FrameRendererSteps> frame_steps = nullptr;    // absent: the default steps
};

class OffscreenRendererBuild {
 public:
  OffscreenRendererBuild(std::shared_ptr<GpuContext> context, OffscreenRequest request);
  OffscreenRendererBuild(OffscreenRendererBuild&&) noexcept;
  OffscreenRendererBuild& operator=(OffscreenRendererBuild&&) noexcept;
  ~OffscreenRendererBuild();
  // The renderer or the first failure, once; else empty after keeping `waker`. A poll after that
  // stops the program.
  std::optional<std::expected<OffscreenRenderer, RenderError>> poll(const vesk::Waker& waker);
  // What steps 1 to 15 decided, once they ran (tests read it).
  const FrameRendererConfig* config() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

OffscreenRendererBuild offscreen_renderer_construct(std::shared_ptr<GpuContext> context, OffscreenRequest request);

}  // namespace vesk_render
