/*
 * Builds a scene view's renderer in stages driven by polling. The first poll runs
 * `State::prepare`, which makes the colour target, albedo textures and samplers, works out the
 * device decisions and fills `config`; the same poll then starts the frame renderer's build and
 * polls it. Later polls only forward to that build. The unfinished renderer sits in `State::made`
 * throughout: success moves it out to the caller, failure resets it so that the GPU resources made
 * so far are released.
 */
#include "framework/gpu_render/offscreen/offscreen_renderer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/frame_renderer_construct.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/scene_renderer_port.h"

namespace vesk_render {
namespace offscreen_renderer_detail {

namespace c = vesk_gpu::c;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;

constexpr TextureFormat rgba16_float{FormatKind::rgba16_float};
constexpr TextureFormat rgba8_unorm{FormatKind::rgba8_unorm};
constexpr TextureFormat rgba8_unorm_srgb{FormatKind::rgba8_unorm_srgb};
constexpr TextureFormat depth32_float{FormatKind::depth32_float};
constexpr TextureFormat depth24_plus_stencil8{FormatKind::depth24_plus_stencil8};

// Answers on its first poll and so has no use for the waker. The refusal surfaces from the build's
// `poll`, after `prepare` has run, so `config()` is still filled in when construction fails this
// way.
class RefusedFrameRenderer final : public FrameRendererStage {
 public:
  std::optional<std::expected<std::unique_ptr<FrameRenderer>, RenderError>> poll(const vesk::Waker&) override {
    return std::unexpected(RenderError(Unavailable{std::string(kFrameRendererMissing)}));
  }
};

// One filter serves magnification, minification and mip selection, so the nearest sampler never
// blends between mip levels either.
vesk_gpu::SamplerDescriptor albedo_sampler(std::string label, vesk_gpu::FilterMode filter) {
  return {.label = std::move(label), .mag_filter = filter, .min_filter = filter, .mipmap_filter = filter};
}

}  // namespace offscreen_renderer_detail

// A linear search that takes the first match. An unlisted format reads as supporting nothing, so a
// caller that supplies its own record together with an HDR override must list that format too, or
// the override ends up with an empty sample count mask.
vesk_gpu::FormatCapabilities OffscreenCapabilities::of(vesk_gpu::TextureFormat format) const {
  for (const auto& [listed, capabilities] : formats) {
    if (listed == format) return capabilities;
  }
  return {};
}

OffscreenCapabilities offscreen_capabilities(const GpuContext& context,
                                             std::optional<vesk_gpu::TextureFormat> hdr_override) {
  namespace d = offscreen_renderer_detail;
  OffscreenCapabilities capabilities;
  capabilities.limits = context.limits.device;
  std::vector<vesk_gpu::TextureFormat> wanted{d::rgba16_float, d::rgba8_unorm, d::depth32_float,
                                              d::depth24_plus_stencil8};
  // Keeps the list free of duplicates: an override of Rgba8Unorm leaves four entries, a format not
  // yet listed makes five.
  if (hdr_override && std::find(wanted.begin(), wanted.end(), *hdr_override) == wanted.end()) {
    wanted.push_back(*hdr_override);
  }
  for (const vesk_gpu::TextureFormat format : wanted) {
    capabilities.formats.emplace_back(format, context.adapter.format_capabilities(format));
  }
  const auto info = context.adapter.info();
  // An adapter that reports no info counts as not integrated.
  capabilities.integrated_gpu = info && info->device_type == vesk_gpu::DeviceType::integrated;
  return capabilities;
}

// Asks the adapter directly. `prepare` applies `post_format_for` to the capability record instead,
// so that a supplied record decides the format.
vesk_gpu::TextureFormat choose_hdr_format(const vesk_gpu::Adapter& adapter) { return choose_post_format(adapter); }

bool hdr_restricted_of(const vesk_gpu::FormatCapabilities& rgba16_float) {
  namespace c = vesk_gpu::c;
  // All three usages must be present, hence the comparison with `needed` and not with zero: a
  // format with CopySrc and TextureBinding but no CopyDst is restricted even when it is
  // filterable.
  const c::WGPUFlags needed = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding;
  return (rgba16_float.usages & needed) != needed || !rgba16_float.filterable;
}

std::uint32_t sample_count_mask_of(const vesk_gpu::FormatCapabilities& hdr, const vesk_gpu::FormatCapabilities& depth) {
  std::uint32_t mask = 0;
  for (const std::uint32_t n : {2u, 4u, 8u}) {
    const auto supports = [n](const vesk_gpu::FormatCapabilities& caps) {
      return std::find(caps.sample_counts.begin(), caps.sample_counts.end(), n) != caps.sample_counts.end();
    };
    // The bit position is the sample count itself, not its logarithm. With colour supporting 2, 4
    // and 8 and depth supporting only 4, the mask is 1 << 4 = 16; with 2 and 4 shared it is 4 + 16
    // = 20. Zero means no multisampled count is shared; a count of 1 is never recorded.
    if (supports(hdr) && supports(depth)) mask |= 1u << n;
  }
  return mask;
}

std::expected<bool, RenderError> skin_palette_in_texture(SkinPaletteSource source, std::uint32_t storage_buffers) {
  switch (source) {
    case SkinPaletteSource::storage_buffer:
      // Only this forced choice can fail. With 0 storage buffers, `automatic` and `texture` both
      // answer true; with 8, `automatic` answers false and `texture` still true.
      if (storage_buffers == 0) {
        return std::unexpected(RenderError(Unavailable{std::string(skin_palette_forced_without_storage)}));
      }
      return false;
    case SkinPaletteSource::texture: return true;
    case SkinPaletteSource::automatic: break;
  }
  return storage_buffers == 0;
}

std::unique_ptr<FrameRendererStage> FrameRendererSteps::construct(FrameRendererConfig) const {
  return std::make_unique<offscreen_renderer_detail::RefusedFrameRenderer>();
}

void FrameRendererSteps::bind_albedo(FrameRenderer& frame, const vesk_gpu::Device&,
                                     const AlbedoResources& albedo) const {
  frame.albedo = albedo;
}

struct OffscreenRendererBuild::State {
  // Moves only forward. A failed `prepare` jumps from `start` straight to `done`, and both
  // outcomes of the frame renderer's build end there too.
  enum class Stage : std::uint8_t { start, frame_renderer, done };
  std::shared_ptr<GpuContext> context;
  OffscreenRequest request;
  Stage stage = Stage::start;
  OffscreenRenderer made;
  // Set only when `prepare` succeeds and kept after the build ends, because `config()` hands out a
  // pointer into it.
  std::optional<FrameRendererConfig> config;
  // Held only while the stage is `frame_renderer`, apart from the moment in `poll` when it is
  // created.
  std::unique_ptr<FrameRendererStage> frame_build;

  // Steps 1 to 15, then the configuration of step 16.
  std::expected<void, RenderError> prepare();
};

std::expected<void, RenderError> OffscreenRendererBuild::State::prepare() {
  namespace d = offscreen_renderer_detail;
  namespace c = vesk_gpu::c;
  const vesk_gpu::Device& device = context->device;
  // Must come first: `caps` below refers into this optional, and the default frame steps are
  // derived from it. The optional must not be reassigned while `prepare` runs.
  if (!request.capabilities) request.capabilities = offscreen_capabilities(*context, request.hdr_override);
  const OffscreenCapabilities& caps = *request.capabilities;
  if (!request.frame_steps) {
    request.frame_steps = std::make_shared<SceneFrameRendererSteps>(context, frame_renderer_device(caps));
  }

  // 1. The colour target.
  made.width = std::max(request.width, 1u);
  made.height = std::max(request.height, 1u);
  // Uses the clamped size, so the stored size and the texture agree: a request of 0 x 720 gives 1
  // x 720.
  made.color_target = off_color_target_new(device, made.width, made.height);

  // 2 to 5. The albedo array with layer 0 opaque white, the default albedo.
  const std::uint32_t layers = std::max(caps.limits.max_texture_array_layers, 1u);
  // Capacity is how far the array may grow, allocation is what is created now. A device limit of
  // 256 layers gives 256 and 16, a limit of 2048 gives 1024 and 16, and a limit of 8 gives 8 and
  // 8.
  made.albedo_layer_capacity = std::min(layers, albedo_layer_capacity_max);
  made.albedo_layers_allocated = std::min(layers, albedo_layers_allocated_max);
  made.albedo_array.texture = device.create_texture({.label = "off-albedo-array",
                                                     .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                                     .width = albedo_layer_size,
                                                     .height = albedo_layer_size,
                                                     .format = c::WGPUTextureFormat::RGBA8UnormSrgb,
                                                     .depth_or_array_layers = made.albedo_layers_allocated});
  {
    // 512 x 512 texels of 4 bytes, 1,048,576 bytes in all. WebGPU textures start out zeroed, so
    // without this write the default albedo would sample as transparent black.
    const std::vector<std::byte> white(std::size_t{albedo_layer_size} * albedo_layer_size * 4, std::byte{255});
    device.write_texture_at(made.albedo_array.texture, 0, 0, 0, 0, white, albedo_layer_size * 4, albedo_layer_size,
                            albedo_layer_size, albedo_layer_size, 1);
  }
  // The array dimension is named because WebGPU's default view of a one-layer texture is plain 2D,
  // and the allocation can be a single layer.
  made.albedo_array.view = vesk_gpu::create_view(
      made.albedo_array.texture, {.label = "off-albedo-view", .dimension = vesk_gpu::ViewDimension::d2_array});

  // 6, 7. The samplers.
  made.albedo_nearest = device.create_sampler(d::albedo_sampler("off-albedo-samp", vesk_gpu::FilterMode::nearest));
  made.albedo_linear = device.create_sampler(d::albedo_sampler("off-albedo-linear-samp", vesk_gpu::FilterMode::linear));

  // 8, 9. Detail: on when a detail layer fits the device; the placeholder is bound either way.
  if (caps.limits.max_texture_dimension_2d >= detail_size) {
    // Takes a 2D limit of at least 1024. A capacity of 256 gives 16 layers, a capacity of 8 gives
    // 8; below the limit `detail` keeps its defaults, disabled with 0 layers.
    made.detail = {true, detail_size, std::min(made.albedo_layer_capacity, detail_layers_max)};
  }
  made.detail_array.texture = device.create_texture({.label = "off-albedo-detail-placeholder",
                                                     .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                                     .format = c::WGPUTextureFormat::RGBA8UnormSrgb});
  made.detail_array.view = vesk_gpu::create_view(
      made.detail_array.texture, {.label = "off-albedo-detail-view", .dimension = vesk_gpu::ViewDimension::d2_array});

  // 10. The HDR format; an override is taken without asking the adapter.
  const vesk_gpu::FormatCapabilities rgba16 = caps.of(d::rgba16_float);
  made.hdr_format = request.hdr_override ? *request.hdr_override : post_format_for(rgba16);

  // 11, 12. The pipeline store; whether Rgba16Float is restricted is asked even with an override.
  made.pipeline_store = shared_pipeline_store(*context);
  const bool hdr_restricted = hdr_restricted_of(rgba16);
  // A limit of 8192 gives 2048, a limit of 1024 gives 1024, and a reported 0 becomes 1 so the
  // cascade size is never zero.
  made.shadow_size_limit = std::max(std::min(shadow_size_limit_max, caps.limits.max_texture_dimension_2d), 1u);

  // 13. Sample counts both the HDR colour and the scene depth support.
  const std::uint32_t mask = sample_count_mask_of(caps.of(made.hdr_format), caps.of(d::depth32_float));

  // 14. The device cache.
  made.device_cache = shared_device_cache(*context);

  // 15. Where joint palettes live.
  auto palette_texture =
      skin_palette_in_texture(context->skin_palette_source, caps.limits.max_storage_buffers_per_shader_stage);
  // Leaves `config` empty; `poll` then drops the textures and samplers already created.
  if (!palette_texture) return std::unexpected(std::move(palette_texture.error()));

  const bool gl = context->backend == BackendKind::gl;
  const bool compute = context->compute;
  // `screen_space` needs compute, a backend other than GL and Rgba16Float, so an Rgba8Unorm
  // override switches it off. `clustered` needs compute and at least four storage buffers per
  // stage, whatever the backend.
  config = FrameRendererConfig{
      .device = device,
      .queue = context->queue,
      .pipeline_store = made.pipeline_store,
      .device_cache = made.device_cache,
      .cascades = 1,
      .cascade_size = made.shadow_size_limit,
      .local_shadows = 1,
      .local_atlas_size = 1024,
      .check_texture_limit = gl,
      .max_sampled_textures = 16,
      .output_format = d::rgba8_unorm_srgb,
      .hdr_format = made.hdr_format,
      .depth_format = d::depth32_float,
      .sample_count_mask = mask,
      .integrated_gpu = caps.integrated_gpu,
      .hdr_restricted = hdr_restricted,
      .pcss = !gl,
      .screen_space = compute && !gl && made.hdr_format == d::rgba16_float,
      .not_gl = !gl,
      .clustered = compute && caps.limits.max_storage_buffers_per_shader_stage >= 4,
      .compute = compute,
      .skin_palette_texture = *palette_texture,
  };
  return {};
}

OffscreenRendererBuild::OffscreenRendererBuild(std::shared_ptr<GpuContext> context, OffscreenRequest request)
    : state_(std::make_unique<State>()) {
  state_->context = std::move(context);
  state_->request = std::move(request);
}
// Defaulted here because `State` is complete only in this file. A moved-from build has no state,
// and `poll` and `config` both dereference it, so use only the destination.
OffscreenRendererBuild::OffscreenRendererBuild(OffscreenRendererBuild&&) noexcept = default;
OffscreenRendererBuild& OffscreenRendererBuild::operator=(OffscreenRendererBuild&&) noexcept = default;
OffscreenRendererBuild::~OffscreenRendererBuild() = default;

// Null before the first poll and after a failed `prepare`. The pointer leads into the build's
// state, so it must not outlive the build.
const FrameRendererConfig* OffscreenRendererBuild::config() const {
  return state_->config ? &*state_->config : nullptr;
}

std::optional<std::expected<OffscreenRenderer, RenderError>> OffscreenRendererBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  using Stage = State::Stage;
  if (s.stage == Stage::done) vesk::fatal("offscreen renderer construction polled after it finished");
  // Falls through to the poll below, so a frame renderer that is ready at once completes the whole
  // construction in a single call.
  if (s.stage == Stage::start) {
    auto prepared = s.prepare();
    if (!prepared) {
      s.stage = Stage::done;
      s.made = {};
      return std::unexpected(std::move(prepared.error()));
    }
    // 16. The frame renderer, from the configuration.
    s.frame_build = s.request.frame_steps->construct(*s.config);
    s.stage = Stage::frame_renderer;
  }
  auto frame = s.frame_build->poll(waker);
  // The frame renderer's build was given the waker, so the wake-up is its responsibility.
  if (!frame) return std::nullopt;
  s.frame_build.reset();
  s.stage = Stage::done;
  if (!*frame) {
    s.made = {};
    return std::unexpected(std::move(frame->error()));
  }
  // 17. The albedo arrays into the frame renderer's scene pass.
  s.made.frame_renderer = std::move(**frame);
  s.request.frame_steps->bind_albedo(*s.made.frame_renderer, s.context->device,
                                     {s.made.albedo_array.view, s.made.albedo_nearest, s.made.detail_array.view,
                                      s.made.albedo_linear});
  // 18. The renderer, with its own reference to the context.
  s.made.context = s.context;
  // The explicit move is required: `made` is a member, not a local, and its `unique_ptr` rules out
  // a copy.
  return std::move(s.made);
}

OffscreenRendererBuild offscreen_renderer_construct(std::shared_ptr<GpuContext> context, OffscreenRequest request) {
  return OffscreenRendererBuild(std::move(context), std::move(request));
}

}  // namespace vesk_render
