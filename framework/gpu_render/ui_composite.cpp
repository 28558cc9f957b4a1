/*
 * Turns the four combinations of layer alpha and drawing mode into render pipelines, and hands
 * them out together with the bind group layout and sampler they are used with. Each variant number
 * drives two choices that have to agree: the shader defines, which settle the alpha form of the
 * output colour, and the blend factors, which expect that form. The build object creates the
 * shared layout first, queues one request per variant in numeric order and is then polled until
 * the pipeline sequence finishes, at which point the sampler is made.
 */
#include "framework/gpu_render/ui_composite.h"

#include <utility>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {
namespace {

namespace c = vesk_gpu::c;

// The colour is unpremultiplied even for a premultiplied target because sRGB decoding is not
// linear and has to act on the straight colour. Without decoding, a layer texel (0.5, 0.25, 0,
// 0.5) becomes straight (1, 0.5, 0, 0.5), and TARGET_PREMULTIPLIED multiplies it back to (0.5,
// 0.25, 0, 0.5).
constexpr std::string_view kUiCompositeWgsl = R"wgsl(// The UI paint composite, per pixel of the target:
// - c is the layer sampled at uv, mip level 0.
// - A premultiplied layer (PREMULTIPLIED): where c.a is at most 0 the output is (0, 0, 0, 0) and
//   nothing else runs. Otherwise the colour is unpremultiplied, c.rgb / c.a, and clamped to 0..1
//   per channel, so a colour above its alpha (bad input) gives 1, not more. With DECODE_SRGB each
//   channel is then decoded from sRGB to linear (x / 12.92 up to 0.04045, else
//   ((x + 0.055) / 1.055)^2.4). The straight colour is (rgb, c.a).
// - A straight layer: the straight colour is c itself (its view already decodes it).
// - With TARGET_PREMULTIPLIED the output is (rgb × a, a), else the straight colour.
#import vesk::fullscreen
#import vesk::brdf

@group(0) @binding(0) var paint: texture_2d<f32>;
@group(0) @binding(1) var paint_samp: sampler;

@fragment
fn fs_main(i: FullscreenOut) -> @location(0) vec4<f32> {
  let c = textureSampleLevel(paint, paint_samp, i.uv, 0.0);
#ifdef PREMULTIPLIED
  if (c.a <= 0.0) {
    return vec4<f32>(0.0);
  }
  var rgb = clamp(c.rgb / c.a, vec3<f32>(0.0), vec3<f32>(1.0));
#ifdef DECODE_SRGB
  rgb = vesk_srgb_decode(rgb);
#endif
  let straight = vec4<f32>(rgb, c.a);
#else
  let straight = c;
#endif
#ifdef TARGET_PREMULTIPLIED
  return vec4<f32>(straight.rgb * straight.a, straight.a);
#else
  return straight;
#endif
}
)wgsl";

bool is_premultiplied(std::uint32_t variant) { return variant >= ui_composite_over_premultiplied; }
// The low bit separates copy from over in both alpha forms, so 1 and 3 are copies. This relies on
// the numbering of UiCompositeVariant.
bool is_copy(std::uint32_t variant) { return (variant & 1u) != 0; }

std::vector<RenderPipelineRequest> variant_requests(const vesk_gpu::Device& device,
                                                    const vesk_gpu::BindGroupLayoutHandle& layout,
                                                    vesk_gpu::TextureFormat target_format, bool target_premultiplied,
                                                    bool decode_srgb) {
  const vesk_gpu::BindGroupLayoutHandle layouts[] = {layout};
  // Held only by the requests: released when the build completes.
  const vesk_gpu::PipelineLayoutHandle pipeline_layout = create_pipeline_layout_for(device, ui_composite_label, layouts);
  std::vector<RenderPipelineRequest> requests;
  // The position in this list is the variant number: poll stores the results by index and the pass
  // picks a pipeline by that same number, so the order must stay 0 to 3.
  for (std::uint32_t variant = 0; variant < 4; ++variant) {
    requests.push_back(ui_composite_request(variant, target_format, target_premultiplied, decode_srgb, pipeline_layout));
  }
  return requests;
}

}  // namespace

std::string_view ui_composite_wgsl() { return kUiCompositeWgsl; }

ShaderDefs ui_composite_defines(std::uint32_t variant, bool target_premultiplied, bool decode_srgb) {
  ShaderDefs defines;
  if (is_premultiplied(variant)) {
    defines = std::move(defines).with("PREMULTIPLIED");
    if (decode_srgb) defines = std::move(defines).with("DECODE_SRGB");
  }
  if (target_premultiplied) defines = std::move(defines).with("TARGET_PREMULTIPLIED");
  return defines;
}

vesk_gpu::BlendState ui_composite_blend(std::uint32_t variant, bool target_premultiplied) {
  using F = c::WGPUBlendFactor;
  if (is_copy(variant)) return {{F::One, F::Zero}, {F::One, F::Zero}};
  return {{target_premultiplied ? F::One : F::SrcAlpha, F::OneMinusSrcAlpha}, {F::One, F::OneMinusSrcAlpha}};
}

RenderPipelineRequest ui_composite_request(std::uint32_t variant, vesk_gpu::TextureFormat target_format,
                                           bool target_premultiplied, bool decode_srgb,
                                           vesk_gpu::PipelineLayoutHandle layout) {
  RenderPipelineRequest request;
  // Variants 0 and 1 have equal formats, labels and defines and differ only in blending, as do 2
  // and 3, so the variant number is what keeps their keys apart.
  request.key = {.color_formats = {target_format},
                 .label = std::string(ui_composite_label),
                 .defines = ui_composite_defines(variant, target_premultiplied, decode_srgb),
                 .variant = variant};
  request.wgsl = std::string(kUiCompositeWgsl);
  request.layout = std::move(layout);
  request.vertex_entry = "vs_fullscreen";
  request.fragment_entry = "fs_main";
  request.targets = {vesk_gpu::ColorTargetState{.format = target_format,
                                                .blend = ui_composite_blend(variant, target_premultiplied)}};
  return request;
}

// The initialisers depend on the order in which the members are declared: layout_ has to exist
// before pipelines_, whose requests are built from it. Only a pointer to the device is kept, and
// poll uses it again for the sampler.
UiCompositeBuild::UiCompositeBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                   vesk_gpu::TextureFormat target_format, bool target_premultiplied,
                                   bool decode_srgb)
    : device_(&device),
      layout_(create_texture_sampler_layout(device, ui_composite_label)),
      pipelines_(std::move(cache), device,
                 variant_requests(device, layout_, target_format, target_premultiplied, decode_srgb)) {}

std::optional<std::expected<UiComposite, RenderError>> UiCompositeBuild::poll(const vesk::Waker& waker) {
  auto built = pipelines_.poll(waker);
  // An empty optional means the pipelines are still pending; a failure and a finished composite
  // both come back inside the expected.
  if (!built) return std::nullopt;
  if (!*built) {
    layout_.reset();
    return std::unexpected(to_render_error(built->error()));
  }
  UiComposite composite;
  // The first dereference opens the optional and the second the expected, giving the built
  // pipelines in request order.
  for (std::size_t i = 0; i < composite.pipelines.size(); ++i) composite.pipelines[i] = std::move((**built)[i]);
  // The layout moves out with the result, so a build delivers its composite once.
  composite.layout = std::exchange(layout_, {});
  composite.sampler = create_sampler_labeled(*device_, ui_composite_label);
  return composite;
}

UiCompositeBuild ui_composite_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                  vesk_gpu::TextureFormat target_format, bool target_premultiplied,
                                  bool decode_srgb) {
  return UiCompositeBuild(std::move(cache), device, target_format, target_premultiplied, decode_srgb);
}

}  // namespace vesk_render
