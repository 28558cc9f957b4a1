// The vector layer on the software Vulkan device, against the CPU rasteriser as its twin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numbers>

#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/vector_layer.h"
#include "framework/paint/icon_layers.h"
#include "framework/ui/style/icon_registry.h"
#include "framework/vector/path_builder.h"
#include "framework/vector/rasterize.h"

namespace vesk_render {
namespace {

using namespace vesk_vector;
using vesk_gpu::Backend;
using vesk_math::Affine2d;
using vesk_math::Srgba;
using vesk_render_testing::shared_context;
namespace c = vesk_gpu::c;

// Draws lists of vector items through the GPU layer and through the CPU rasteriser and compares
// the two images pixel by pixel, strictly inside shapes and loosely along their edges. A GPU image
// comes from a fixed chain: create the layer, prepare it with the items, composite it over a
// cleared target, submit, then read the bytes back. Pipelines for the Vulkan device are built once
// per kind of sample count and shared between tests. The remaining tests use a null device to
// check which textures a layer asks for, what a failed prepare leaves untouched, and how the
// number of gradients is limited.
const vesk_gpu::TextureFormat kRgba8{vesk_gpu::FormatKind::rgba8_unorm};

// Keeps two slots for the whole process, one for a single sample and one for any higher count, so
// the first multisampled count asked for decides what later calls above 1 receive. Callers must
// pass the same context each time, since the slot ignores it once filled. A failed build is kept
// too and returned again without a retry.
const std::expected<VectorPipelines, RenderError>& pipelines_for(const GpuContext& context, std::uint32_t samples) {
  static auto* single = new std::optional<std::expected<VectorPipelines, RenderError>>();
  static auto* multi = new std::optional<std::expected<VectorPipelines, RenderError>>();
  auto& slot = samples > 1 ? *multi : *single;
  // Blocks until the build is done, and runs once per slot; the returned reference stays valid
  // because the slots are never freed.
  if (!slot) slot.emplace(vesk_gpu::block_on(VectorPipelinesBuild(context, kRgba8, samples)));
  return *slot;
}

// Pixels are rows of width * 4 bytes without padding, top row first, the layout render_cpu also
// fills, so both can be indexed alike.
struct Rendered {
  std::vector<std::uint8_t> pixels;
  VectorPrepareStats stats;
};

// The items drawn into a layer and composited onto a target cleared to `clear`.
std::optional<Rendered> render_gpu(const GpuContext& context, const VectorPipelines& pipelines,
                                   std::span<const VectorItem> items, std::uint32_t width, std::uint32_t height,
                                   vesk_gpu::ClearColor clear = {}) {
  // Each step reports with EXPECT and returns nullopt, because an ASSERT cannot leave a function
  // that returns a value; callers assert on the result.
  auto layer = vector_layer_resources(context, pipelines, width, height);
  EXPECT_TRUE(layer.has_value());
  if (!layer) return std::nullopt;
  // Must come before the composite pass: this is where the items reach the layer, and the pass
  // below is given no items of its own.
  auto stats = prepare_vector_layer(*layer, context, pipelines, items);
  EXPECT_TRUE(stats.has_value());
  if (!stats) return std::nullopt;
  // RenderAttachment serves the clear and the composite, CopySrc the readback.
  const auto target = context.device.create_texture(
      {"target", c::texture_usage::RenderAttachment | c::texture_usage::CopySrc, width, height});
  auto encoder = context.device.create_command_encoder("vector-test");
  const auto view = vesk_gpu::create_view(target);
  { encoder.begin_render_pass("clear", view, clear); }
  // Recorded after the clear in the same encoder, so the layer lands on the cleared colour; the
  // other way round the clear would wipe it.
  vector_composite_pass(*layer, pipelines, encoder, view);
  context.device.submit_one(encoder.finish("vector-test"));
  // The drawing has been submitted by now, so the copy sees the finished target.
  auto pending = gpu_readback_copy(context, ReadbackRequest{.texture = target, .width = width, .height = height});
  EXPECT_TRUE(pending.has_value());
  if (!pending) return std::nullopt;
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return std::nullopt;
  Rendered out{std::vector<std::uint8_t>(width * height * 4), *stats};
  // The vector starts zeroed and the copy stops at the shorter of the two sizes, so a short
  // readback shows as zero pixels instead of reading past its end.
  std::memcpy(out.pixels.data(), bytes->data(), std::min(bytes->size(), out.pixels.size()));
  return out;
}

// Starts from zeroed, fully transparent pixels. A failure is reported but the buffer is still
// returned, so the comparison after it may fail as well.
std::vector<std::uint8_t> render_cpu(std::span<const VectorItem> items, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(width * height * 4);
  EXPECT_TRUE(render_vector_items(items, pixels, width, height).has_value());
  return pixels;
}

// Pixels whose CPU alpha and all eight neighbours' are 0 or all 255 (and, with `solid`, whose
// neighbours have its colour too, since opaque paint over opaque paint has edges of colour alone)
// must match within `interior`; the rest, the edges, within the coverage step of the sample count.
void expect_twins(const std::vector<std::uint8_t>& gpu, const std::vector<std::uint8_t>& cpu, int width, int height,
                  int interior, bool solid, std::uint32_t samples, const std::string& name) {
  // The CPU takes exact area coverage; a pixel's few samples can miss it by somewhat more than
  // one sample's share where an edge passes between them, and clip coverages multiply.
  const int edge = samples > 1 ? 2 * 255 / static_cast<int>(samples) : 255;
  // Counted over the whole image and all channels. With 4 samples the edge limit is 2 * 255 / 4 =
  // 127; with 1 sample it is 255, which no 8-bit difference exceeds, so at one sample the
  // interiors alone decide the result.
  int interior_faults = 0, edge_faults = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool flat = true;
      // The CPU image alone classifies a pixel, so a GPU fault cannot turn an interior pixel into
      // an edge and gain the wider limit.
      const std::uint8_t a = cpu[(y * width + x) * 4 + 3];
      // Both loops stop at the first neighbour that breaks flatness. The centre is among the nine
      // pixels, which does no harm as it equals itself.
      for (int dy = -1; dy <= 1 && flat; ++dy) {
        for (int dx = -1; dx <= 1 && flat; ++dx) {
          // At the border the neighbour is clamped back into the image, so an opaque shape cut off
          // by the image edge still counts as interior there.
          const int nx = std::clamp(x + dx, 0, width - 1), ny = std::clamp(y + dy, 0, height - 1);
          const std::uint8_t* n = &cpu[(ny * width + nx) * 4];
          flat = (a == 0 || a == 255) && n[3] == a &&
                 (!solid || std::equal(n, n + 3, &cpu[(y * width + x) * 4]));
        }
      }
      const std::uint8_t* g = &gpu[(y * width + x) * 4];
      const std::uint8_t* p = &cpu[(y * width + x) * 4];
      // For an edge pixel with GPU colour 200 at alpha 10 and CPU colour 100 at alpha 12, the
      // difference is |2000 - 1200| / 255 = 3, not 100. Flat pixels and the alpha channel compare
      // directly.
      for (int ch = 0; ch < 4; ++ch) {
        // Edges compare premultiplied: the colour of a barely covered pixel carries no weight.
        const int d = flat || ch == 3 ? std::abs(int(g[ch]) - int(p[ch]))
                                      : std::abs(int(g[ch]) * g[3] - int(p[ch]) * p[3]) / 255;
        // The counter moves only when the limit is exceeded, and the first three faults are
        // printed; later ones would add noise to a test that has already failed.
        if (flat && d > interior && interior_faults++ < 3) {
          ADD_FAILURE() << name << ": interior pixel " << x << "," << y << " channel " << ch << " differs by " << d;
        }
        if (!flat && d > edge && edge_faults++ < 3) {
          ADD_FAILURE() << name << ": edge pixel " << x << "," << y << " channel " << ch << " differs by " << d;
        }
      }
    }
  }
}

Affine2d translate(float x, float y) {
  Affine2d t;
  t.translation = {x, y};
  return t;
}

// Puts icon i in column i % columns and row i / columns of 24-pixel cells: with 8 columns, icon 10
// starts at x = 48, y = 24. The cell depends on i alone, so an icon that fails to load leaves a
// gap and shifts no other.
VectorItems icon_grid(std::uint32_t columns) {
  VectorItems items;
  const auto registry = vesk_ui::build_builtin_icons();
  const auto names = vesk_ui::builtin_icon_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto def = registry.lookup(names[i]);
    EXPECT_TRUE(def.has_value()) << names[i];
    if (!def) continue;
    const float x = static_cast<float>(i % columns) * 24.0f, y = static_cast<float>(i / columns) * 24.0f;
    const auto layers = vesk_paint::build_icon_layers({0.1f, 0.2f, 0.3f, 1.0f}, def->paths, def->view_box, x, y, 24.0f);
    EXPECT_TRUE(layers.has_value()) << names[i];
    if (!layers) continue;
    // Layers are pushed in the order they were built, since later items paint over earlier ones.
    for (const auto& draw : *layers) push_draw_item(items, draw);
  }
  return items;
}

// Red, green and blue at 0, 0.5 and 1: the two ends differ, so padding, repeating and reflecting
// give different colours outside 0..1.
Gradient gradient(vesk_ui::GradientShape shape, vesk_ui::GradientExtend extend) {
  Gradient g;
  g.shape = shape;
  g.stops = {{0.0f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {1.0f, {0, 0, 1, 1}}};
  g.extend = extend;
  return g;
}

// A three by three sheet with one row per extend mode and one column per shape. Rectangles of 40
// by 18 on a pitch of 44 by 20 end at x = 128 and y = 58, which fits the 128 by 60 scene.
VectorItems gradient_drawing() {
  using Shape = vesk_ui::GradientShape;
  using vesk_ui::GradientExtend;
  VectorItems items;
  const GradientExtend extends[] = {GradientExtend::Pad, GradientExtend::Repeat, GradientExtend::Reflect};
  for (int e = 0; e < 3; ++e) {
    const float y = static_cast<float>(e) * 20.0f;
    // The line runs from x = 8 to 20 inside a rectangle 40 wide, so both sides lie outside 0..1: x
    // = 26 gives t = (26 - 8) / 12 = 1.5, where the extend mode decides the colour.
    push_draw_item(items, {rect_path(0, 0, 40, 18), {PathStyle::Fill{FillRule::NonZero}},
                           gradient_paint(gradient({Shape::Linear{{8, 0}, {20, 0}}}, extends[e])), translate(0, y)});
    // The small circle lies inside the large one (centres 5 apart, 5 + 2 < 9), so the growing
    // circles reach every point of the rectangle.
    push_draw_item(items, {rect_path(0, 0, 40, 18), {PathStyle::Fill{FillRule::NonZero}},
                           gradient_paint(gradient({Shape::Radial{{15, 9}, 2, {20, 9}, 9}}, extends[e])),
                           translate(44, y)});
    push_draw_item(items, {rect_path(0, 0, 40, 18), {PathStyle::Fill{FillRule::NonZero}},
                           gradient_paint(gradient({Shape::Conic{{20, 9}, 1.0f}}, extends[e])), translate(88, y)});
  }
  return items;
}

// Pushes circles of radius 30, 22 and 14 around one centre without popping between them, so each
// full-size square shows only inside the circles pushed so far and the colours form rings.
VectorItems nested_clips() {
  VectorItems items;
  const float sizes[] = {60, 44, 28};
  for (float s : sizes) {
    PathBuilder b;
    // Four arcs starting a quarter turn apart around the same centre make up the outline, which
    // close() then joins.
    b.arc(32, 32, s / 2, s / 2, 0);
    b.arc(32, 32, s / 2, s / 2, std::numbers::pi / 2);
    b.arc(32, 32, s / 2, s / 2, std::numbers::pi);
    b.arc(32, 32, s / 2, s / 2, 3 * std::numbers::pi / 2);
    b.close();
    push_clip_item(items, {b.finish(), FillRule::NonZero, {}, {}});
    push_draw_item(items, {rect_path(0, 0, 64, 64), {PathStyle::Fill{FillRule::NonZero}},
                           {PathPaint::Solid{{s / 60.0f, 0.5f, 1 - s / 60.0f, 1}}}, {}});
  }
  // One pop for each of the three clips pushed; a list whose pushes and pops do not balance fails
  // to prepare.
  for (int i = 0; i < 3; ++i) push_pop_clip_item(items);
  // The nearest corner of this square, (8, 8), is about 34 from the centre, outside even the
  // circle of radius 30, so it appears only if the pops really lifted the clips.
  push_draw_item(items, {rect_path(0, 0, 8, 8), {PathStyle::Fill{FillRule::NonZero}}, {PathPaint::Solid{{1, 1, 0, 1}}},
                         {}});
  return items;
}

// Compares each scene at the sample count the adapter offers and again at 1. Both runs share
// expect_twins, which widens the edge limit for the lower count.
TEST(VectorLayerGpu, MatchesTheCpuRasteriser) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  struct Scene {
    const char* name;
    VectorItems items;
    std::uint32_t width, height;
    int interior;
    bool solid;
  };
  // Gradients allow a difference of 2 and are not solid: their colour changes from pixel to pixel,
  // so asking neighbours for equal colour would class nearly all of them as edges and hide errors
  // behind the wide limit.
  const Scene scenes[] = {
      {"icons", icon_grid(8), 192, 144, 1, true},
      {"gradients", gradient_drawing(), 128, 60, 2, false},
      {"nested clips", nested_clips(), 64, 64, 1, true},
  };
  for (std::uint32_t samples : {vector_sample_count(context.adapter), 1u}) {
    const auto& pipelines = pipelines_for(context, samples);
    ASSERT_TRUE(pipelines.has_value()) << to_string(pipelines.error());
    for (const Scene& scene : scenes) {
      const auto gpu = render_gpu(context, *pipelines, scene.items, scene.width, scene.height);
      ASSERT_TRUE(gpu.has_value()) << scene.name;
      const auto cpu = render_cpu(scene.items, scene.width, scene.height);
      expect_twins(gpu->pixels, cpu, int(scene.width), int(scene.height), scene.interior, scene.solid, samples,
                   std::string(scene.name) + " at " + std::to_string(samples) + " samples");
    }
    // When the adapter offers only one sample, the first round was already the single-sample one
    // and the second would repeat it.
    if (samples == 1) break;
  }
}

}  // namespace
}  // namespace vesk_render

namespace vesk_render {
namespace {

using vesk_vector::FillRule;
using vesk_vector::gradient_paint;
using vesk_vector::PathPaint;
using vesk_vector::PathStyle;
using vesk_vector::push_draw_item;
using vesk_vector::rect_path;
using vesk_vector::VectorItems;

// Passing the pair in both orders shows that neither format alone can bring in multisampling; one
// that lacks 4 takes the result to 1.
TEST(VectorSampleCount, FourOnlyWhenBothFormatsMultisample) {
  const vesk_gpu::FormatCapabilities four{0, {1, 4}}, one{0, {1}};
  EXPECT_EQ(vector_sample_count(four, four), 4u);
  EXPECT_EQ(vector_sample_count(four, one), 1u);
  EXPECT_EQ(vector_sample_count(one, four), 1u);
  EXPECT_EQ(vector_sample_count(one, one), 1u);
}

// The textures the device was asked for: label, size and sample count.
struct MadeTexture {
  // The defaulted equality covers all members, so comparing two vectors also checks how many
  // textures were made and in which order.
  std::string label;
  std::uint32_t width, height, samples;
  bool operator==(const MadeTexture&) const = default;
};
// Everything is static because the entry table holds a plain function, which cannot carry an
// object; the list therefore outlives a single test and must be cleared before it is read.
struct SeenTextures {
  static inline std::vector<MadeTexture> made;
  static vesk_gpu::c::WGPUTexture create(vesk_gpu::c::WGPUDevice device, const vesk_gpu::c::WGPUTextureDescriptor* d) {
    // The label is taken by pointer and length, so no terminating zero is needed. The call is
    // noted before it is passed on, so a failed creation would be listed too.
    made.push_back({std::string(d->label.data, d->label.length), d->size.width, d->size.height, d->sampleCount});
    // Forwards to the unscripted entry, so the caller still gets a usable texture.
    return vesk_gpu::ScriptedTable::active().real().device_create_texture(device, d);
  }
};

// Swaps the texture creation entry for the recording one and leaves the other entries as they are.
class VectorLayerResources : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override { scripted.device_create_texture = SeenTextures::create; }
};

// A size of 0 by 0 becomes 1 by 1. Four samples add a multisampled colour texture and raise the
// stencil to the same count, while the layer that is composited stays at one sample.
TEST_F(VectorLayerResources, TexturesFollowTheSampleCount) {
  struct Case {
    std::uint32_t samples, width, height;
    std::vector<MadeTexture> expected;
  };
  const Case cases[] = {
      {1, 0, 0, {{"vector-ramps", 256, 1, 1}, {"vector-stencil", 1, 1, 1}, {"vector-layer", 1, 1, 1}}},
      {4, 30, 20,
       {{"vector-ramps", 256, 1, 1}, {"vector-msaa", 30, 20, 4}, {"vector-stencil", 30, 20, 4},
        {"vector-layer", 30, 20, 1}}},
  };
  for (const Case& c : cases) {
    auto pipelines = vesk_gpu::block_on(VectorPipelinesBuild(*context, kRgba8, c.samples));
    ASSERT_TRUE(pipelines.has_value()) << to_string(pipelines.error());
    // Cleared after the pipelines are built and just before the layer, so that the list holds the
    // layer's own textures and nothing from earlier cases.
    SeenTextures::made.clear();
    auto layer = vector_layer_resources(*context, *pipelines, c.width, c.height);
    ASSERT_TRUE(layer.has_value());
    EXPECT_EQ(SeenTextures::made, c.expected) << c.samples;
    EXPECT_EQ(layer->width, std::max(1u, c.width));
    EXPECT_EQ(bool(layer->msaa_view), c.samples > 1);
    EXPECT_EQ(layer->vertices.size(), kVectorBufferStartBytes);
    EXPECT_EQ(layer->indices.size(), kVectorBufferStartBytes);
    // The ramp texture has one row even before any gradient is prepared.
    EXPECT_EQ(layer->ramp_rows, 1u);
    EXPECT_TRUE(layer->cache.entries.empty());
    EXPECT_EQ(layer->cache.budget, 16'777'216u);
  }
}

// Walks one layer through three prepares: three gradients that grow the ramps, a list that fails,
// and one gradient that must fit in the ramps already there.
TEST_F(VectorLayerResources, FailedPrepareKeepsThePreviousFrameAndRampsNeverShrink) {
  auto pipelines = vesk_gpu::block_on(VectorPipelinesBuild(*context, kRgba8, 1));
  ASSERT_TRUE(pipelines.has_value()) << to_string(pipelines.error());
  auto layer = vector_layer_resources(*context, *pipelines, 16, 16);
  ASSERT_TRUE(layer.has_value());
  // The gradients are equal apart from the rectangle they fill, yet three of them are expected to
  // take three rows, so equal stops from separate gradient_paint calls are not merged.
  auto with_gradients = [](int count) {
    VectorItems items;
    for (int i = 0; i < count; ++i) {
      Gradient g;
      g.shape = {vesk_ui::GradientShape::Linear{{0, 0}, {4, 0}}};
      g.stops = {{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 1}}};
      push_draw_item(items, {rect_path(float(i), 0, 4, 4), {PathStyle::Fill{FillRule::NonZero}}, gradient_paint(g), {}});
    }
    return items;
  };
  const auto three = with_gradients(3);
  const auto stats = prepare_vector_layer(*layer, *context, *pipelines, three);
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->ramp_rows, 3u);
  EXPECT_EQ(layer->ramp_rows, 3u);
  EXPECT_EQ(vesk_gpu::texture_size(layer->ramps).height, 3u);
  // A copy of the records and the bare handles of the texture and bind group, so that the checks
  // below notice a replacement as well as a change of content.
  const auto records = layer->records;
  const auto ramps = layer->ramps.get();
  const auto group = layer->paint_group.get();

  // Five gradients would need more than the three rows present, and the pop without a push makes
  // the list invalid. A prepare that grew the ramps before finding the error would change the
  // handles compared below.
  VectorItems unbalanced = with_gradients(5);
  vesk_vector::push_pop_clip_item(unbalanced);
  EXPECT_FALSE(prepare_vector_layer(*layer, *context, *pipelines, unbalanced).has_value());
  EXPECT_EQ(layer->records, records);
  EXPECT_EQ(layer->ramps.get(), ramps);
  EXPECT_EQ(layer->paint_group.get(), group);
  EXPECT_EQ(layer->stats, *stats);

  // One gradient needs one row, but the texture keeps its three rows and its handle; the single
  // record shows that this prepare did take effect.
  const auto one = with_gradients(1);
  ASSERT_TRUE(prepare_vector_layer(*layer, *context, *pipelines, one).has_value());
  EXPECT_EQ(layer->ramp_rows, 3u);
  EXPECT_EQ(layer->ramps.get(), ramps);
  EXPECT_EQ(layer->records.size(), 1u);
}

}  // namespace
}  // namespace vesk_render

namespace vesk_render {
namespace {

// Gradients that paint nothing leave the target as it was: the composite discards texels of
// alpha 0. Reflect folds t = 1.5 and t = 2.5 onto 0.5.
TEST(VectorLayerGpu, GradientEdgeCases) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  // One sample per pixel, so the colours are taken at pixel centres and the positions below can be
  // worked out exactly.
  const auto& pipelines = pipelines_for(context, 1);
  ASSERT_TRUE(pipelines.has_value()) << to_string(pipelines.error());
  using Shape = vesk_ui::GradientShape;
  // A band 16 rows high over the full width, red to green. It has no transform, so the gradient's
  // points are in target pixels.
  auto band = [](Shape shape, vesk_ui::GradientExtend extend, float y) {
    Gradient g;
    g.shape = shape;
    g.stops = {{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 1, 0, 1}}};
    g.extend = extend;
    return PathDraw{rect_path(0, y, 64, 16), {PathStyle::Fill{FillRule::NonZero}}, gradient_paint(g), {}};
  };
  VectorItems items;
  // Rows 0..15: start and end coincide.
  push_draw_item(items, band({Shape::Linear{{5, 5}, {5, 5}}}, vesk_ui::GradientExtend::Pad, 0));
  // Rows 16..31: reflected over pixel centres, so x = 5, 15 and 25 sit at t = 0.5, 1.5 and 2.5.
  push_draw_item(items, band({Shape::Linear{{0.5f, 0}, {10.5f, 0}}}, vesk_ui::GradientExtend::Reflect, 16));
  // Rows 32..47: two circles of radius 4 on the line y = 40.5; away from the band between them
  // no circle of the cone passes.
  push_draw_item(items, band({Shape::Radial{{10.5f, 40.5f}, 4, {30.5f, 40.5f}, 4}}, vesk_ui::GradientExtend::Pad, 32));
  // Cleared to blue, which no mix of red and green can give, so a blue pixel is one that the bands
  // left alone. Three bands of 16 rows make the height of 48.
  const auto gpu = render_gpu(context, *pipelines, items, 64, 48, {0, 0, 1, 1});
  ASSERT_TRUE(gpu.has_value());
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = &gpu->pixels[(y * 64 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  const std::array<int, 4> blue{0, 0, 255, 255};
  for (int x : {0, 5, 40, 63}) EXPECT_EQ(pixel(x, 8), blue) << x;
  // The centre of pixel 5 is at 5.5, so t = (5.5 - 0.5) / 10 = 0.5 and red is about half of 255.
  // The reflected pixels are compared with this one rather than with a constant.
  const auto half = pixel(5, 20);
  EXPECT_NEAR(half[0], 128, 2);
  for (int x : {15, 25}) {
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(pixel(x, 20)[ch], half[ch], 1) << x;
  }
  // Rows 33 and 47 have their centres at 33.5 and 47.5, both 7 from the axis at 40.5 and beyond
  // the radius of 4; row 40 lies on the axis and must be painted.
  EXPECT_EQ(pixel(20, 33), blue);
  EXPECT_EQ(pixel(20, 47), blue);
  EXPECT_NE(pixel(20, 40), blue);
}

}  // namespace
}  // namespace vesk_render

namespace vesk_render {
namespace {

// The ramp limit is the requested 2D texture dimension of the context, capped low here.
TEST(VectorLayerGpu, MoreGradientsThanTheDeviceHoldsFailThePrepare) {
  // Builds a context of its own because the shared one has other limits. The null backend is
  // enough, as the result is an error and no pixels are read.
  GpuOptions options;
  options.max_texture_dimension = 2;
  const auto made = vesk_render_testing::make_context(Backend::null, options);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  // Confirms that the cap reached the device limits; otherwise three gradients would fit and the
  // failure below would not come.
  ASSERT_EQ(context.limits.device.max_texture_dimension_2d, 2u);
  auto pipelines = vesk_gpu::block_on(VectorPipelinesBuild(context, kRgba8, 1));
  ASSERT_TRUE(pipelines.has_value()) << to_string(pipelines.error());
  auto layer = vector_layer_resources(context, *pipelines, 2, 2);
  ASSERT_TRUE(layer.has_value());
  VectorItems items;
  // Three gradients against two rows, one more than fits. Their rectangles and stops are equal,
  // but each still counts.
  for (int i = 0; i < 3; ++i) {
    Gradient g;
    g.shape = {vesk_ui::GradientShape::Conic{{1, 1}, 0}};
    g.stops = {{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 1}}};
    vesk_vector::push_draw_item(
        items, {vesk_vector::rect_path(0, 0, 2, 2), {vesk_vector::PathStyle::Fill{vesk_vector::FillRule::NonZero}},
                vesk_vector::gradient_paint(g), {}});
  }
  const auto failed = prepare_vector_layer(*layer, context, *pipelines, items);
  ASSERT_FALSE(failed.has_value());
  // The whole error is compared, both counts and the wording included, so a change of the message
  // has to be made here as well.
  EXPECT_EQ(failed.error(), RenderError(vesk_render::Backend{"prepare", "vector scene has 3 gradients and the device holds 2 ramps; "
                                                           "split the scene or reuse gradients"}));
  // The layer is as it was when created: no records, and the single starting ramp row.
  EXPECT_TRUE(layer->records.empty());
  EXPECT_EQ(layer->ramp_rows, 1u);
}

}  // namespace
}  // namespace vesk_render
