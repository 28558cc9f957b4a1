/*
 * Turns a paint op list into pixels in three steps: UiRigTarget::encode builds the frame, execute
 * records and submits it, and pixels reads the texture back; draw runs all three. UiFrameRig holds
 * the stores, caches and pipelines that each target borrows by reference, so it must outlive them.
 * The rig from ui_frame_rig() lives for the whole process, so `emoji`, `nested` and the image
 * stores keep what one test put there until it is changed again. A caller has to check that
 * pointer for null before using it.
 */
#pragma once
// A whole UI frame drawn on lavapipe: the op list through the encoder's intake and the frame
// execution into an Rgba8Unorm target, read back as straight RGBA8 bytes; and the same list drawn
// by the software canvas. The rig's pipelines, blurs and stores are built once per test binary.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu_render/layer_composite.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/gpu_render/ui_effect_encode.h"
#include "framework/gpu_render/ui_frame_execute.h"
#include "framework/gpu_render/ui_text_bounds.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_render_testing {

// The pipelines, the blurs and the composite are all built for this format. A render pipeline
// works only with attachments of its own format, so it has to agree with the RGBA8Unorm textures
// that resize creates.
inline constexpr vesk_gpu::TextureFormat kRigFormat{vesk_gpu::FormatKind::rgba8_unorm};

// A rectangle filled with `c`, its corners rounded by `radius`.
inline vesk_ui::PaintOp fill(float x, float y, float w, float h, vesk_math::Srgba c, float radius = 0.0f) {
  // The op wants the radius before the colour; the helper takes it last so that it can default to
  // square corners. fill(1, 2, 3, 4, c) gives {1, 2, 3, 4, 0, c}.
  return vesk_ui::PaintOp::FillRect{x, y, w, h, radius, c};
}

// Kept on the heap and not moved after construction: the lookup that renderer() hands out captures
// `this`, and the glyph sources are made from the stacks and caches stored here.
struct UiFrameRig {
  const vesk_render::GpuContext& context;
  vesk_render::UiPipelines pipelines;
  vesk_render::VectorPipelines vector_pipelines;
  std::vector<vesk_render::GaussianBlur> blurs;
  vesk_render::EffectTextures effects;
  vesk_render::LayerComposite composite;
  vesk_gpu::BufferHandle frame_uniform;
  vesk_gpu::TextureViewHandle fallback;
  vesk_render::UiGlyphAtlases atlases;
  vesk_paint::software::GlyphCaches caches;
  // Latin text and the emoji each from a stack of its own face; `emoji` picks the one drawn with.
  std::optional<vesk_text::FontStack> sans_stack, emoji_stack;
  // Both are made over the same `caches`. They stay empty unless both faces are installed.
  vesk_render::GlyphSources sans_sources, emoji_sources;
  // Switches stack() and the glyph sources in renderer() together. Set it before encode and leave
  // it until execute is done, or a frame encoded with one face is drawn with the other's sources.
  bool emoji = false;
  const vesk_text::FontStack* stack() const {
    // Null when the faces are not installed; encode then leaves the text source unset.
    const auto& chosen = emoji ? emoji_stack : sans_stack;
    return chosen ? &*chosen : nullptr;
  }
  vesk_render::UiRampStore ramps;
  vesk_render::ImageStores images;
  vesk_render::TextRunCache runs;
  std::map<std::string, vesk_gpu::TextureViewHandle> nested;  // "name/out" and "name/in"

  // Made anew by every execute, so it picks up the current value of `emoji`.
  vesk_render::UiFrameRenderer renderer() {
    return {.context = context,
            .pipelines = pipelines,
            .vector_pipelines = vector_pipelines,
            .blurs = blurs,
            .effects = effects,
            .layer_composite = &composite,
            .frame_uniform = frame_uniform,
            .fallback = fallback,
            .atlases = atlases,
            .glyph_sources = emoji ? emoji_sources : sans_sources,
            .ramps = ramps,
            .images = images,
            .find_nested_surface_target = [this](std::string_view name,
                                                 std::uint32_t side) -> std::optional<vesk_gpu::TextureViewHandle> {
              // Side 0 of "card" looks up "card/out" and any other side "card/in". Using find
              // keeps a miss from adding an empty view to the map.
              const auto found = nested.find(std::string(name) + (side == 0 ? "/out" : "/in"));
              if (found == nested.end()) return std::nullopt;
              return found->second;
            }};
  }
};

// A rig on `context`; null when a pipeline could not be built (the failure is already reported).
inline std::unique_ptr<UiFrameRig> make_ui_frame_rig(const vesk_render::GpuContext& context) {
  namespace c = vesk_gpu::c;
  auto ui = vesk_gpu::block_on(vesk_render::UiPipelinesBuild(context, kRigFormat, {}));
  auto vector = vesk_gpu::block_on(vesk_render::build_vector_pipelines(context, kRigFormat));
  auto composite = vesk_gpu::block_on(vesk_render::layer_composite_new(
      vesk_render::device_pipeline_cache(context), context.device, kRigFormat, false));
  // All three builds have finished by now, so one failed expectation covers them together before
  // the null return.
  EXPECT_TRUE(ui && vector && composite);
  if (!ui || !vector || !composite) return nullptr;
  std::vector<vesk_render::GaussianBlur> blurs;
  for (int i = 0; i < 3; ++i) {
    auto blur = vesk_gpu::block_on(vesk_render::gaussian_blur_new(vesk_render::device_pipeline_cache(context),
                                                                  context.device, context.adapter, kRigFormat));
    EXPECT_TRUE(blur);
    if (!blur) return nullptr;
    blurs.push_back(*std::move(blur));
  }
  auto uniform = context.device.create_buffer({"ui-frame", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 16});
  if (!uniform) return nullptr;
  const auto white = texture_of(context, c::WGPUTextureFormat::RGBA8Unorm, 1, 1, {Texel{1, 1, 1, 1}});
  // Written with new because make_unique cannot forward designated initialisers, and the reference
  // member has to be bound at this point.
  auto made_rig = std::unique_ptr<UiFrameRig>(new UiFrameRig{
      .context = context,
      .pipelines = *std::move(ui),
      .vector_pipelines = *std::move(vector),
      .blurs = std::move(blurs),
      .effects = {.format = vesk_render::ui_effect_format(context)},
      .composite = *std::move(composite),
      .frame_uniform = *std::move(uniform),
      .fallback = vesk_gpu::create_view(white),
      .atlases = vesk_render::make_ui_glyph_atlases(context.device, 2048),
      .caches = {},
      .sans_stack = std::nullopt,
      .emoji_stack = std::nullopt,
      .sans_sources = {},
      .emoji_sources = {},
      .emoji = false,
      .ramps = {},
      .images = {},
      .runs = {},
      .nested = {},
  });
  auto sans = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  auto emoji = vesk_text_test::installed_face(vesk_text_test::kNotoColorEmoji);
  // Both faces or neither: with only one installed the two stacks stay empty, and text has no
  // source whichever way `emoji` is set.
  if (sans && emoji) {
    made_rig->sans_stack.emplace(vesk_paint::software::testing::stack_of({*sans}));
    made_rig->emoji_stack.emplace(vesk_paint::software::testing::stack_of({*emoji}));
    const std::uint32_t page = vesk_render::colour_page_side(made_rig->atlases);
    // The stacks are filled first because the sources are made from the objects inside the rig, at
    // their final address. `page` is the same value that encode passes in its text context.
    made_rig->sans_sources = vesk_render::painter_glyph_sources(made_rig->caches, *made_rig->sans_stack, page);
    made_rig->emoji_sources = vesk_render::painter_glyph_sources(made_rig->caches, *made_rig->emoji_stack, page);
  }
  return made_rig;
}

// Built on first use over the shared lavapipe context; null without an adapter (the caller ends
// its test through the context).
inline UiFrameRig* ui_frame_rig() {
  static UiFrameRig* rig = []() -> UiFrameRig* {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    if (!made) return nullptr;
    // Released on purpose: the rig is never destroyed, so no GPU handle is dropped during static
    // destruction. A null result is kept as well, so a failed build is not tried again.
    return make_ui_frame_rig(**made).release();
  }();
  return rig;
}

// One target with its own frame resources, drawn frame after frame.
struct UiRigTarget {
  UiFrameRig& rig;
  std::uint32_t width, height;
  vesk_render::UiLayerResources layer;
  vesk_render::UiTargetTextures textures;
  vesk_render::TextureWithView target;
  vesk_render::UiFrameStats stats;

  UiRigTarget(UiFrameRig& r, std::uint32_t w, std::uint32_t h)
      : rig(r),
        width(w),
        height(h),
        layer(vesk_render::ui_layer_resources_new(r.context.device, r.context.limits.device, 16384)) {
    // The target texture is created in one place only, for the first size and for later ones.
    resize(w, h);
  }
  // Replaces the target alone; `layer` and `textures` carry over to the next frame. Encode again
  // after a resize, since a frame encoded earlier was built from the old width and height.
  void resize(std::uint32_t w, std::uint32_t h) {
    width = w, height = h;
    const auto texture = texture_of(rig.context, vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm, w, h, {},
                                    vesk_gpu::c::texture_usage::RenderAttachment);
    target = {texture, vesk_gpu::create_view(texture)};
  }

  // The single region covers the whole target. The downsample given here must be the one later
  // given to execute, as draw does by passing the same argument to both.
  vesk_render::UiEncoderSetup setup(std::uint32_t downsample = 1) const {
    vesk_render::UiEncoderSetup s;
    s.target_w = static_cast<std::int32_t>(width);
    s.target_h = static_cast<std::int32_t>(height);
    s.device_limit = static_cast<std::int32_t>(rig.context.limits.device.max_texture_dimension_2d);
    s.regions = {{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}};
    s.downsample = downsample;
    return s;
  }

  vesk_render::EncodedUiFrame encode(std::span<const vesk_ui::PaintOp> ops, std::uint32_t downsample = 1) {
    vesk_render::UiEncoder encoder(setup(downsample));
    vesk_render::StoresImageResolver images(rig.context.device, rig.images);
    vesk_render::UiOpSources sources{rig.ramps.rows, &images, nullptr};
    // Declared outside the block below because `sources` and encode_op_list receive pointers to
    // them, which must stay valid until the list is encoded.
    std::optional<vesk_render::UiTextContext> text;
    std::optional<vesk_render::EncodedTextBoxes> boxes;
    if (rig.stack()) {
      text.emplace(vesk_render::UiTextContext{rig.runs, rig.caches, *rig.stack(),
                                              vesk_render::colour_page_side(rig.atlases)});
      sources.text = &*text;
      boxes.emplace(*text);
    }
    vesk_render::encode_op_list(encoder, sources, ops, boxes ? &*boxes : nullptr);
    return encoder.finish();
  }

  // Records and submits the frame; false when the recording failed.
  bool execute(vesk_render::EncodedUiFrame& frame, std::optional<vesk_math::Srgba> clear,
               std::uint32_t downsample = 1) {
    vesk_render::UiFrameRenderer renderer = rig.renderer();
    vesk_gpu::CommandEncoder encoder = rig.context.device.create_command_encoder("ui-frame-test");
    vesk_render::UiFrameTarget t{.target = target,
                                 .width = width,
                                 .height = height,
                                 .page_width = width,
                                 .clear = clear,
                                 .downsample = downsample};
    const auto done = vesk_render::ui_encode_frame(renderer, encoder, layer, textures, frame, t, stats);
    EXPECT_TRUE(done) << (done ? "" : vesk_render::to_string(done.error()));
    rig.context.device.submit_one(encoder.finish("ui-frame-test"));
    return done.has_value();
  }

  // Returns four bytes a pixel, row after row. The texels come back as floats, so rounding
  // restores the stored byte: 51 / 255 times 255 may land just under 51, which a plain cast would
  // turn into 50.
  std::vector<std::uint8_t> pixels() const {
    std::vector<std::uint8_t> bytes;
    for (const Texel& t : texels_of(rig.context, target.texture, vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm, width,
                                    height)) {
      for (const float v : t) bytes.push_back(static_cast<std::uint8_t>(std::lround(v * 255.0f)));
    }
    return bytes;
  }

  // The list drawn over the canvas's start colour.
  std::vector<std::uint8_t> draw(std::span<const vesk_ui::PaintOp> ops, std::uint32_t downsample = 1) {
    vesk_render::EncodedUiFrame frame = encode(ops, downsample);
    const std::uint32_t s = vesk_paint::software::SoftwareCanvas::clear_colour();
    // The colour word holds red in its lowest byte and alpha in its highest: 0xff804020 gives red
    // 0x20, green 0x40, blue 0x80 and alpha 0xff.
    const vesk_math::Srgba start{(s & 0xffu) / 255.0f, ((s >> 8) & 0xffu) / 255.0f, ((s >> 16) & 0xffu) / 255.0f,
                                 (s >> 24) / 255.0f};
    execute(frame, start, downsample);
    return pixels();
  }
};

}  // namespace vesk_render_testing
