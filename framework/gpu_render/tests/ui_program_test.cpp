// The UI program against its twins on lavapipe: the software canvas drawing the same operation,
// and, for the kinds that read textures, the CPU rule evaluated here over handmade textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/gpu_render/tests/ui_program_harness.h"
#include "framework/gpu_render/ui_program.h"
#include "framework/math/binary16.h"
#include "framework/math/colour.h"
#include "framework/paint/software/image_placement.h"
#include "framework/vector/analytic_clip.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_paint::software::SoftwareCanvas;
using vesk_render_testing::CollectingEmission;
using vesk_render_testing::largest_byte_difference;
using vesk_render_testing::Texel;
using vesk_render_testing::texture_of;
using vesk_render_testing::UiProgramHarness;
using vesk_render_testing::UiTextures;
using vesk_ui::PaintOp;
namespace c = vesk_gpu::c;

// Width and height differ, so a mix-up of x and y shows up in the pixel comparisons.
constexpr std::uint32_t W = 16;
constexpr std::uint32_t H = 12;

// Each call runs on a fresh canvas, so the reference starts from the same clear colour that
// gpu_pixels and draw pass to the harness.
std::vector<std::uint8_t> sized_canvas_pixels(std::vector<PaintOp> ops, std::uint32_t width = W,
                                              std::uint32_t height = H) {
  SoftwareCanvas canvas = SoftwareCanvas::make(width, height);
  canvas.draw_ops(ops);
  return canvas.pixels;
}

// The canvas's start colour, as straight bytes.
std::array<float, 4> start_unit() {
  // Red sits in the lowest byte of the word and alpha in the highest.
  const std::uint32_t s = SoftwareCanvas::clear_colour();
  return {(s & 0xffu) / 255.0f, ((s >> 8) & 0xffu) / 255.0f, ((s >> 16) & 0xffu) / 255.0f, (s >> 24) / 255.0f};
}

// A premultiplied colour laid over the opaque start colour by source-over, as RGBA8 bytes.
std::array<std::uint8_t, 4> over_start(const Texel& premul) {
  // Computes premul + start × (1 - alpha) for each channel. An all-zero texel returns the start
  // colour itself, which the tests use as the expected value for pixels that nothing drew on.
  const auto d = start_unit();
  std::array<std::uint8_t, 4> out{};
  for (int k = 0; k < 4; ++k) {
    out[k] = static_cast<std::uint8_t>(std::lround(std::clamp(premul[k] + d[k] * (1.0f - premul[3]), 0.0f, 1.0f) * 255.0f));
  }
  return out;
}

// Gives every test a shared device and its own harness. `context` stays null when SetUp ends
// early, before the harness exists, which is why each test returns on a null context before
// touching anything else.
class UiProgramOnLavapipe : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    context = made->get();
    harness.emplace(*context);
    ASSERT_TRUE(harness->ready());
  }

  // The op encoded and drawn with the pipeline of `mode`, its ramps bound.
  std::vector<std::uint8_t> gpu_pixels(const PaintOp& op, vesk_ui::BlendMode mode, std::uint32_t width = W,
                                       std::uint32_t height = H) {
    // The emission reports the target's size to the encoding code, so width and height must be set
    // before draw_op runs.
    CollectingEmission out;
    out.width = width, out.height = height;
    UiRampRows rows;
    draw_op(out, rows, op);
    UiTextures textures;
    // An op without a gradient leaves no rows; the harness then binds its 1 × 1 transparent texel
    // in place of the ramps.
    if (!rows.rows.empty()) textures.ramps = vesk_render_testing::ramp_texture(*context, rows);
    return harness->draw(out.instances, harness->pipelines().for_mode(mode), width, height,
                         SoftwareCanvas::clear_colour(), textures);
  }

  // Draws hand-built instances with the Normal pipeline. `frame` changes only the size that the
  // uniform reports; the target stays W × H.
  std::vector<std::uint8_t> draw(std::span<const UiInstance> instances, const UiTextures& textures = {},
                                 std::optional<std::array<float, 2>> frame = {}) {
    return harness->draw(instances, harness->pipelines().for_mode(vesk_ui::BlendMode::Normal), W, H,
                         SoftwareCanvas::clear_colour(), textures, frame);
  }

  // Not owned: the shared context keeps the device alive beyond the test.
  const GpuContext* context = nullptr;
  std::optional<UiProgramHarness> harness;
};

// Sets only what each kind needs. Tests add flags in kind[1], a clip chain's head in kind[2], and
// p0 to p3, whose meaning depends on the kind.
UiInstance instance(std::uint32_t kind, std::array<float, 4> rect, std::array<float, 4> color) {
  UiInstance i;
  i.kind[0] = kind;
  i.rect = rect;
  i.color = color;
  return i;
}

// Indexed by the enumerator's value, so the names must follow the order of BlendMode, and a new
// mode needs an entry here before it is passed in.
std::string mode_name(vesk_ui::BlendMode mode) {
  constexpr const char* names[] = {"normal", "add", "multiply", "screen"};
  return names[static_cast<int>(mode)];
}

// Compares both painters for every pair of op and mode. On the canvas the mode is an op pushed
// around the shape; on the GPU it selects the pipeline.
TEST_F(UiProgramOnLavapipe, EveryShapeKindEqualsTheCanvasUnderEachBlendMode) {
  if (context == nullptr) return;
  // Translucent, so the result depends on what lies beneath and a wrong blend factor cannot hide
  // behind an opaque fill.
  const vesk_math::Srgba red{0.9f, 0.2f, 0.1f, 0.7f};
  vesk_ui::RadialRectSpec radial;
  radial.x = 1, radial.y = 1, radial.w = 14, radial.h = 10, radial.radius = 3, radial.cx = 8, radial.cy = 6;
  radial.rx = 6, radial.ry = 5, radial.alpha = 0.9f, radial.inner = 0.3f, radial.slices = 3;
  radial.color = {0.2f, 0.5f, 0.9f, 1};
  PaintOp::Icon missing;
  missing.x = 2.4f, missing.y = 1.5f, missing.size = 4;
  missing.color = {0.1f, 0.3f, 0.8f, 1};
  // The middle stop is off centre and translucent, so uneven spacing and the interpolation of
  // alpha are both covered.
  const std::vector<vesk_ui::GradientStop> stops{{0.0f, {1, 0, 0, 1}}, {0.4f, {0, 1, 0, 0.6f}}, {1.0f, {0, 0, 1, 1}}};
  // Radius 20 is more than half of the 10-pixel side, so both painters must limit it alike. The
  // flat radial gradient has its two points in the same place, which makes its radius 0 and tests
  // the division by that radius.
  const std::vector<std::pair<std::string, PaintOp>> cases = {
      {"fill radius 0", PaintOp::FillRect{1.3f, 1.7f, 9.2f, 6.4f, 0, red}},
      {"fill radius 0.5", PaintOp::FillRect{1.3f, 1.7f, 9.2f, 6.4f, 0.5f, red}},
      {"fill radius 0.6", PaintOp::FillRect{1.3f, 1.7f, 9.2f, 6.4f, 0.6f, red}},
      {"fill radius 20", PaintOp::FillRect{1, 1, 14, 10, 20, red}},
      {"square stroke", PaintOp::StrokeRect{1.5f, 1.2f, 12, 9, 0, 1.5f, red}},
      {"rounded stroke", PaintOp::StrokeRect{2, 2, 12, 8, 3, 2, red}},
      {"thin rounded stroke", PaintOp::StrokeRect{2, 2, 12, 8, 3, 0.3f, red}},
      // Dashes apart: the canvas blends a scope's content as one group, the GPU instance by
      // instance, so only where instances do not overlap are the two the same.
      {"dashed line", PaintOp::Line{1, 2, 15, 10, 1, red, {3, 4}}},
      {"solid line", PaintOp::Line{2, 9.5f, 14, 3, 1, red, {}}},
      {"linear gradient", PaintOp::GradientRect{1, 1, 14, 10, 2, 1, 1, 15, 9, 0, stops}},
      {"radial gradient", PaintOp::GradientRect{1, 1, 14, 10, 0, 8, 6, 14, 6, 1, stops}},
      {"flat radial gradient", PaintOp::GradientRect{1, 1, 14, 10, 0, 8, 6, 8, 6, 1, stops}},
      {"radial with slices", PaintOp::radial_rect(radial)},
      {"icon placeholder", missing},
  };
  for (const vesk_ui::BlendMode mode :
       {vesk_ui::BlendMode::Normal, vesk_ui::BlendMode::Add, vesk_ui::BlendMode::Multiply, vesk_ui::BlendMode::Screen}) {
    for (const auto& [name, op] : cases) {
      const auto cpu = sized_canvas_pixels({PaintOp::BlendPush{mode}, op, PaintOp::BlendPop{}});
      const auto gpu = gpu_pixels(op, mode);
      // A gradient may be off by 2 because its colours pass through an 8-bit ramp texture of 256
      // texels and are rounded there once before the target rounds them again.
      const int bound = std::holds_alternative<PaintOp::GradientRect>(op.value) ? 2 : 1;
      EXPECT_LE(largest_byte_difference(gpu, cpu), bound) << name << ", " << mode_name(mode);
    }
  }
}

TEST_F(UiProgramOnLavapipe, TheClosedFormShadowStaysNearTheCanvasBoxBlur) {
  if (context == nullptr) return;
  // The canvas blurs within its work rectangle limited to the target, edge taps clamped, so the
  // shapes keep three blur steps (3k) clear of the target's edges for the two to be comparable.
  // Measured bounds: three box passes with truncated integer means lie up to 6 steps below the
  // closed-form Gaussian inside the soft edge, and stop at 3k where the Gaussian's tail still
  // leaves up to 2 steps; the closed form itself is within 0.005 of the exact Gaussian.
  constexpr std::uint32_t w = 32, h = 24;
  int worst = 0;
  // The last op has zeros in every field between its size and its colour, so it has no blur and
  // its edge is hard.
  for (const PaintOp& op : std::vector<PaintOp>{PaintOp::Elevation{8, 7, 16, 8, 0, 1, 3, 0, {0, 0, 0, 0.8f}},
                                                PaintOp::Elevation{10, 10, 12, 4, 2.5f, 0, 5, 1, {0.2f, 0, 0.4f, 1}},
                                                PaintOp::Elevation{4, 4, 8, 4, 0, 0, 0, 0, {0, 0, 0, 0.6f}}}) {
    const auto cpu = sized_canvas_pixels({op}, w, h);
    const auto gpu = gpu_pixels(op, vesk_ui::BlendMode::Normal, w, h);
    const auto start = SoftwareCanvas::clear_colour();
    const auto& e = std::get<PaintOp::Elevation>(op.value);
    // The word the canvas holds where an opaque shadow covers a pixel completely: the shadow's own
    // colour with alpha 1.
    const auto full = vesk_math::pack_rgba8(e.color.r, e.color.g, e.color.b, 1.0f);
    for (std::size_t p = 0; p < std::size_t{w} * h; ++p) {
      std::uint32_t cpu_word = 0;
      // Joins the four bytes with red lowest, the layout of clear_colour() and `full`, so that
      // whole pixels can be compared at once.
      for (int k = 0; k < 4; ++k) cpu_word |= std::uint32_t{cpu[p * 4 + k]} << (8 * k);
      // Where the canvas's mask is fully clear or fully opaque the two must agree closely.
      const bool settled = cpu_word == start || (e.color.a >= 1.0f && cpu_word == full);
      for (int k = 0; k < 4; ++k) {
        const int d = std::abs(int{gpu[p * 4 + k]} - int{cpu[p * 4 + k]});
        worst = std::max(worst, d);
        // Pixels that are fully clear or fully covered may differ by 2, those in the soft edge by
        // 6. Each channel is checked by itself; `worst` plays no part in passing and only feeds
        // the report below.
        EXPECT_LE(d, settled ? 2 : 6) << "pixel " << p % w << "," << p / w << ", channel " << k << ", blur " << e.blur;
      }
    }
  }
  RecordProperty("largest_difference", worst);
  std::printf("K_SHADOW largest difference against the canvas: %d\n", worst);
}

TEST_F(UiProgramOnLavapipe, FrameSizeZeroCountsAsOne) {
  if (context == nullptr) return;
  // With the size taken as 1 the unit quad spans the whole target; a division by 0 draws nothing.
  UiInstance fill = instance(K_RECT, {0, 0, 1, 1}, {0, 0, 0, 1});
  // Only the reported size is 0 × 0; the target still has its W × H pixels, and all of them should
  // be covered.
  const auto got = draw(std::span(&fill, 1), {}, std::array<float, 2>{0, 0});
  // Looks at green: the black fill sets it to 0. This tells a drawn pixel from an untouched one as
  // long as the start colour has some green.
  for (std::size_t i = 0; i < got.size(); i += 4) ASSERT_EQ(got[i + 1], 0) << "pixel " << i / 4;
}

TEST_F(UiProgramOnLavapipe, ClipChainsFollowTheAnalyticClipsForAtMostEightRecords) {
  if (context == nullptr) return;
  // Three rotated rounded rectangles, chained 2 -> 1 -> 0; then a chain of nine records whose
  // ninth would clip everything; then a head whose next slot is negative before a clipping record.
  std::vector<vesk_vector::AnalyticClip> clips;
  // Builds a record that maps target pixels into the clip's own space. The matrix is stored by
  // columns, so local x is k·x + s·y + offset.x, and the offset brings the centre (cx, cy) to the
  // origin. With angle 0 and centre (8, 6), the point (8.5, 6.5) becomes (0.5, 0.5).
  const auto rotated = [](float angle, float cx, float cy, float hx, float hy, float radius, std::int32_t parent) {
    const float s = std::sin(angle), k = std::cos(angle);
    vesk_vector::AnalyticClip clip;
    clip.matrix = {k, -s, s, k};
    clip.offset = {-(k * cx + s * cy), -(-s * cx + k * cy)};
    clip.half_extents = {hx, hy};
    clip.radius = radius;
    clip.parent = parent;
    return clip;
  };
  // Slots 0 to 2. A parent is the slot to visit next and -1 ends the chain, so starting at 2
  // visits all three.
  clips.push_back(rotated(0.3f, 8, 6, 7, 4, 2, -1));
  clips.push_back(rotated(-0.5f, 7, 6, 6, 5, 3, 0));
  clips.push_back(rotated(1.1f, 9, 5, 5, 3.5f, 1.5f, 1));
  // Fills slots 3 to 10 with boxes that cover the whole target. The size is read before the push,
  // so each parent is the slot after its own: slot 3 points to 4, and slot 10 to 11.
  for (int i = 0; i < 8; ++i) clips.push_back(rotated(0, 8, 6, 100, 100, 0, static_cast<std::int32_t>(clips.size() + 1)));
  // This box lies far outside the target. Were the ninth record applied, the fill from head 3
  // would vanish completely.
  clips.push_back(rotated(0, -50, -50, 1, 1, 0, -1));  // slot 11: the ninth record of the chain at 3
  clips.push_back(rotated(0, 8, 6, 100, 100, 0, -1));   // slot 12: a head that ends the chain
  std::vector<float> table;
  for (const auto& clip : clips) {
    // Twelve floats a record, which makes three texels: the matrix, then offset and half extents,
    // then radius and parent. The matrix entries 1 and 2 change places because the table holds it
    // by rows.
    table.insert(table.end(), {clip.matrix[0], clip.matrix[2], clip.matrix[1], clip.matrix[3], clip.offset.x,
                               clip.offset.y, clip.half_extents.x, clip.half_extents.y, clip.radius,
                               static_cast<float>(clip.parent), 0, 0});
  }
  UiTextures textures;
  // The 13 records take 39 texels in a single row.
  textures.clip_table = vesk_render_testing::float_texture(*context, static_cast<std::uint32_t>(clips.size()) * 3, 1, table);
  const Texel colour{0.1f, 0.6f, 0.3f, 1};
  for (const std::uint32_t head : {2u, 3u, 12u}) {
    UiInstance fill = instance(K_RECT, {0, 0, W, H}, colour);
    fill.kind[1] = F_CLIPS;
    fill.kind[2] = head;
    const auto got = draw(std::span(&fill, 1), textures);
    int worst = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        // Head 12 is one covering box with no parent, so full coverage is written out here. The
        // other heads take theirs from the CPU function, sampled at the pixel centre.
        const float cov = head == 12u ? 1.0f
                                      : vesk_vector::analytic_chain_coverage(
                                            clips, static_cast<std::int32_t>(head),
                                            {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
        // The fill is opaque, so multiplying all four channels by the coverage gives the
        // premultiplied colour.
        const auto want = over_start({colour[0] * cov, colour[1] * cov, colour[2] * cov, cov});
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int{got[(y * W + x) * 4 + k]} - int{want[k]}));
      }
    }
    EXPECT_LE(worst, 1) << "head " << head;
  }
}

TEST_F(UiProgramOnLavapipe, TextureKindsEqualTheirCpuRules) {
  if (context == nullptr) return;
  // An 8 × 6 coverage ramp, a coloured texture and a premultiplied page.
  std::vector<Texel> coverage, straight, page;
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // The steps of 37 and 53 make neighbouring texels clearly different, so a read that is off
      // by one texel shows: texel (1, 0) holds 37 and (0, 1) holds 53.
      coverage.push_back({static_cast<float>((x * 37 + y * 53) % 256) / 255.0f, 0, 0, 1});
      // Alpha takes six values from 0 to 1; texel (1, 0) gets 3 / 5 and (2, 0) gets 0. `page`
      // holds the same colours as `straight`, already multiplied by it.
      const float a = static_cast<float>((x * 3 + y * 5) % 6) / 5.0f;
      straight.push_back({x / 7.0f, y / 5.0f, 0.5f, a});
      page.push_back({x / 7.0f * a, y / 5.0f * a, 0.5f * a, a});
    }
  }
  const auto rgba8 = c::WGPUTextureFormat::RGBA8Unorm;
  UiTextures textures;
  textures.glyphs = texture_of(*context, rgba8, 8, 6, coverage);
  textures.colors = texture_of(*context, rgba8, 8, 6, straight);
  textures.page = texture_of(*context, rgba8, 8, 6, page);
  textures.image = texture_of(*context, rgba8, 8, 6, page);
  // Rounds to the value an 8-bit texture can hold. The reference needs the same rounding as the
  // sampled texel, or the two errors add up.
  const auto byte = [](float v) { return std::lround(v * 255.0f) / 255.0f; };
  const auto lin2srgb = [](float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; };
  // Coverage is bent by the text's luminance: dark text gets a thinner curve, light text a fuller
  // one. At coverage 0.5 the curves give about 0.265 and 0.735; `ink` has luminance 0.165, so the
  // mix is 0.342, and its alpha of 0.9 brings that to 0.308.
  const auto text_alpha = [&](float cov, const Texel& colour) {
    const float k = std::clamp(cov, 0.0f, 1.0f);
    const float luma = std::clamp(0.2126f * colour[0] + 0.7152f * colour[1] + 0.0722f * colour[2], 0.0f, 1.0f);
    const float dark = 1.0f - lin2srgb(1.0f - k), light = lin2srgb(k);
    return (dark + (light - dark) * luma) * std::clamp(colour[3], 0.0f, 1.0f);
  };
  const Texel ink{0.2f, 0.1f, 0.7f, 0.9f};
  struct Case {
    std::string name;
    UiInstance inst;
    std::function<Texel(std::uint32_t, std::uint32_t)> want;  // texture coordinates of the pixel
  };
  // Each kind drawn over pixels (3..11, 2..8), reading texel (x - 3, y - 2).
  UiInstance glyph = instance(K_GLYPH, {3, 2, 11, 8}, ink);
  // Pairs texel (0, 0) with target pixel (3, 2), the quad's corner.
  glyph.p0 = {0, 0, 3, 2};
  glyph.p1 = {1, 1, 0, 0};
  UiInstance color = instance(K_COLOR, {3, 2, 11, 8}, {1, 1, 1, 0.5f});
  color.p0 = {0, 0, 3, 2};
  color.p1 = {1, 1, 0, 0};
  UiInstance layer = instance(K_LAYER, {3, 2, 11, 8}, {});
  // A layer's offset is added to the pixel position, so pixel 3 reads texel 0 through -3. The
  // effect below stores the corner itself, which is subtracted, and both reach the same texel.
  layer.p0 = {-3, -2, 0, 0};
  UiInstance effect = instance(K_EFFECT, {3, 2, 11, 8}, {});
  effect.p0 = {3, 2, 0, 0};
  const std::vector<Case> cases = {
      {"K_GLYPH", glyph,
       [&](std::uint32_t x, std::uint32_t y) {
         const float a = text_alpha(byte(coverage[y * 8 + x][0]), ink);
         return Texel{ink[0] * a, ink[1] * a, ink[2] * a, a};
       }},
      {"K_COLOR", color,
       [&](std::uint32_t x, std::uint32_t y) {
         const Texel& s = straight[y * 8 + x];
         // These texels are straight, so the colour is multiplied by the texel's alpha and then
         // everything by the instance's alpha of 0.5.
         const float a = byte(s[3]);
         return Texel{byte(s[0]) * a * 0.5f, byte(s[1]) * a * 0.5f, byte(s[2]) * a * 0.5f, a * 0.5f};
       }},
      {"K_LAYER", layer, [&](std::uint32_t x, std::uint32_t y) { return page[y * 8 + x]; }},
      {"K_EFFECT", effect, [&](std::uint32_t x, std::uint32_t y) { return page[y * 8 + x]; }},
  };
  for (const Case& k : cases) {
    const auto got = draw(std::span(&k.inst, 1), textures);
    int worst = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        const bool inside = x >= 3 && x < 11 && y >= 2 && y < 8;
        // Outside the quad the start colour is expected, which also catches an instance that draws
        // past its rectangle.
        const auto want = over_start(inside ? k.want(x - 3, y - 2) : Texel{0, 0, 0, 0});
        for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(int{got[(y * W + x) * 4 + ch]} - int{want[ch]}));
      }
    }
    EXPECT_LE(worst, 1) << k.name;
  }
}

TEST_F(UiProgramOnLavapipe, EmissiveClampsNegativeIntensityAndLeavesEffectResults) {
  if (context == nullptr) return;
  // The define belongs to the shader build, so this needs pipelines of its own beside the
  // fixture's.
  UiProgramHarness emissive(*context, ShaderDefs().with("EMISSIVE"));
  ASSERT_TRUE(emissive.ready());
  const auto normal = emissive.pipelines().for_mode(vesk_ui::BlendMode::Normal);
  const std::uint32_t clear = 0;  // the light layer starts dark
  // The intensity travels as a half float in the upper bits of the flags word: 2 is 0x4000 and -3
  // is 0xC200, sign bit included.
  const auto flags_with = [](float intensity) {
    return std::uint32_t{vesk_math::f32_to_binary16(intensity)} << kEmissiveShift;
  };
  {
    SCOPED_TRACE("intensity 2 lights, -3 counts as 0: an occluder");
    UiInstance lit = instance(K_RECT, {0, 0, 8, H}, {0.5f, 0.25f, 1.0f, 0.5f});
    lit.kind[1] = flags_with(2.0f);
    UiInstance dark = instance(K_RECT, {8, 0, W, H}, {0.5f, 0.25f, 1.0f, 0.5f});
    dark.kind[1] = flags_with(-3.0f);
    const UiInstance both[] = {lit, dark};
    const auto got = emissive.draw(both, normal, W, H, clear);
    const auto decode = [](float x) { return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); };
    // Each channel is decoded to linear light, then multiplied by intensity 2 and alpha 0.5. Red
    // 0.5 decodes to 0.214 and ends at 55, green 0.25 at 13, and blue reaches the limit of 255.
    const std::array<float, 3> want{decode(0.5f) * 2 * 0.5f, decode(0.25f) * 2 * 0.5f, std::min(decode(1.0f) * 2 * 0.5f, 1.0f)};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], std::lround(want[k] * 255.0f), 1) << "channel " << k;
    EXPECT_NEAR(got[3], 128, 1);
    // Pixel 12 of the first row, inside the right half. It has no light but keeps its alpha of
    // 128, so it would still cover light drawn before it.
    const std::size_t right = 12 * 4;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[right + k], 0) << "channel " << k;
    EXPECT_NEAR(got[right + 3], 128, 1);
  }
  {
    SCOPED_TRACE("a K_EFFECT result is linear light already: passed through unchanged");
    const std::vector<Texel> result(std::size_t{W} * H, Texel{0.2f, 0.4f, 0.1f, 0.5f});
    UiTextures textures;
    textures.image = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, W, H, result);
    UiInstance effect = instance(K_EFFECT, {0, 0, W, H}, {});
    // An intensity of 4 is set so that applying it would be noticed: red would come out near 204
    // instead of 51.
    effect.kind[1] = flags_with(4.0f);
    const auto got = emissive.draw(std::span(&effect, 1), normal, W, H, clear, textures);
    EXPECT_NEAR(got[0], 51, 1);
    EXPECT_NEAR(got[1], 102, 1);
    EXPECT_NEAR(got[2], 26, 1);
    EXPECT_NEAR(got[3], 128, 1);
  }
}

TEST_F(UiProgramOnLavapipe, ReplaceBackdropKeepsTheTargetOutsideItsRoundedRectangle) {
  if (context == nullptr) return;
  std::vector<Texel> blur;
  for (std::uint32_t i = 0; i < W * H; ++i) blur.push_back({0.1f, 0.2f, 0.3f, 1});
  UiTextures textures;
  textures.image = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, W, H, blur);
  UiInstance backdrop = instance(K_BACKDROP, {0, 0, W, H}, {});
  // The quad covers the whole target while p0 limits the effect to a 14 × 10 rectangle, rounded by
  // the 4 in p1. The pixels between the two are the ones under test.
  backdrop.p0 = {1, 1, 14, 10};
  backdrop.p1 = {4, 0, 0, 1};
  backdrop.p2 = {W, H, 0, 0};
  const auto got =
      harness->draw(std::span(&backdrop, 1), harness->pipelines().replace, W, H, SoftwareCanvas::clear_colour(), textures);
  const auto start = over_start({0, 0, 0, 0});
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      // The pixel centre decides. For pixel (1, 1) that is (1.5, 1.5), about 4.95 from the corner
      // circle's centre (5, 5), beyond the radius of 4, so the start colour must survive there
      // exactly.
      const bool inside = vesk_paint::software::point_in_round_rect(x + 0.5f, y + 0.5f, 1, 1, 14, 10, 4);
      const std::uint8_t* p = got.data() + (y * W + x) * 4;
      if (inside) {
        EXPECT_NEAR(p[0], 26, 1) << x << "," << y;
      } else {
        EXPECT_EQ(p[0], start[0]) << x << "," << y;
      }
    }
  }
}

TEST_F(UiProgramOnLavapipe, ImagesEqualTheCellCoverageAndTheCanvasSampling) {
  if (context == nullptr) return;
  using vesk_paint::software::ImageCell;
  // A 6 x 5 image with varied alpha, held at texel (2, 1) of a 10 x 8 texture filled around it.
  vesk_paint::software::CanvasImage picture{.pixels = {}, .width = 6, .height = 5};
  // Opaque magenta surrounds the image, so sampling that strays over its border changes the result
  // visibly.
  std::vector<Texel> atlas(10 * 8, Texel{1, 0, 1, 1});
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 6; ++x) {
      // Every formula stays within a byte for x up to 5 and y up to 4; the largest are 250, 240,
      // 200 and 255.
      const std::array<std::uint8_t, 4> p{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 60),
                                          static_cast<std::uint8_t>(200 - x * 20),
                                          static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : 120 + x * 20)};
      picture.pixels.insert(picture.pixels.end(), p.begin(), p.end());
      // The same straight bytes as the canvas image, moved by (2, 1) into the 10-texel rows.
      atlas[(y + 1) * 10 + x + 2] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
  }
  UiTextures textures;
  textures.image = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, 10, 8, atlas);
  const float half_pi = std::numbers::pi_v<float> / 2;  // the canvas's quarter turn
  const vesk_paint::software::FloatRect source{1, 0.5f, 4, 4};
  // The texels that sampling may touch for this source. The CPU sampler receives it as it is, the
  // instance with the image's origin added.
  const auto region = vesk_paint::software::texel_region(6, 5, source);
  const Texel tint{0.9f, 1, 0.6f, 0.8f};
  // `quarter` counts quarter turns; -1 marks an angle that is not one. It goes along with the sine
  // and cosine because the cosine of a float π / 2 is a tiny number and not exactly 0.
  struct Case {
    const char* name;
    float angle, scale;
    int quarter;
  };
  for (const bool nearest : {true, false}) {
    for (const Case& k : {Case{"upright", 0, 1, 0}, Case{"quarter 1", half_pi, 1, 1}, Case{"quarter 2", 2 * half_pi, 1, 2},
                          Case{"quarter 3", 3 * half_pi, 1, 3}, Case{"free angle", 0.4f, 1, -1},
                          Case{"mirrored", 0, -1, 0}, Case{"mirrored free", 0.4f, -0.8f, -1}}) {
      const ImageCell cell{{2.5f, 1.5f, 10, 7}, source, k.angle, k.scale};
      const auto b = cell.bounds();
      UiInstance image = instance(K_IMAGE, {}, tint);
      // The quad has to enclose the rotated cell, so it comes from the cell's bounds snapped to
      // whole pixels, not from the unrotated destination.
      const PixelRect r = snap_rect(b.x, b.y, b.x + b.w, b.y + b.h);
      image.rect = {float(r.x0), float(r.y0), float(r.x1), float(r.y1)};
      image.p0 = {cell.dest.x, cell.dest.y, cell.dest.w, cell.dest.h};
      image.p1 = {std::sin(k.angle), std::cos(k.angle), k.scale, static_cast<float>(k.quarter)};
      // The source is given in texels of the texture: (1, 0.5) within the image becomes (3, 1.5)
      // once the origin (2, 1) is added.
      image.p2 = {2 + source.x, 1 + source.y, source.w, source.h};
      image.p3 = {float(2 + region.x0), float(1 + region.y0), float(2 + region.x1), float(1 + region.y1)};
      image.kind[1] = nearest ? F_NEAREST : 0;
      const auto got = draw(std::span(&image, 1), textures);
      int worst = 0;
      for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
          Texel want{0, 0, 0, 0};
          // No coordinate means the pixel centre is outside the cell and stays untouched.
          // Otherwise the 0 to 1 position is mapped into the source: a u of 0.5 gives 1 + 0.5 × 4
          // = 3.
          if (const auto uv = cell.local_uv(x + 0.5f, y + 0.5f)) {
            const auto s = vesk_paint::software::sample_image(picture, region, nearest, source.x + (*uv)[0] * source.w,
                                                              source.y + (*uv)[1] * source.h);
            // The sample is premultiplied. It is divided by its alpha before tinting and
            // multiplied by the tinted alpha afterwards; a clear sample is skipped, since dividing
            // by 0 has no result.
            if (s.a > 0) {
              const float a = s.a * tint[3];
              want = {std::clamp(s.r / s.a * tint[0], 0.0f, 1.0f) * a, std::clamp(s.g / s.a * tint[1], 0.0f, 1.0f) * a,
                      std::clamp(s.b / s.a * tint[2], 0.0f, 1.0f) * a, a};
            }
          }
          const auto w8 = over_start(want);
          for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(int{got[(y * W + x) * 4 + ch]} - int{w8[ch]}));
        }
      }
      EXPECT_LE(worst, 1) << k.name << (nearest ? ", nearest" : ", bilinear");
    }
  }
}

// A 8 × 6 RGBA8 texture of varied values, and its texel at (x, y) clamped into it.
struct Handmade {
  std::vector<Texel> texels;
  // The seed shifts all four channels, so textures made from different seeds can be told apart
  // when an instance reads the wrong one.
  explicit Handmade(std::uint32_t seed) {
    for (std::uint32_t y = 0; y < 6; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        texels.push_back({static_cast<float>((x * 31 + y * 17 + seed * 50) % 256) / 255.0f,
                          static_cast<float>((x * 11 + y * 47 + seed * 20) % 256) / 255.0f,
                          static_cast<float>((x * 67 + y * 5 + seed * 90) % 256) / 255.0f,
                          static_cast<float>((x * 23 + y * 29 + seed * 70) % 256) / 255.0f});
      }
    }
  }
  Texel at(int x, int y) const { return texels[std::clamp(y, 0, 5) * 8 + std::clamp(x, 0, 7)]; }
  // Bilinear over the four texels at floor(q) + {0, 1}², each clamped.
  Texel bilinear(float qx, float qy) const {
    // Whole numbers are texel centres here, so callers subtract 0.5 first. Floor matters below 0:
    // -0.5 must give texel -1 with weight 0.5, where a cast would give 0. At 2.25, texels 2 and 3
    // mix with weight 0.25.
    const float fx = std::floor(qx), fy = std::floor(qy);
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    const float wx = qx - fx, wy = qy - fy;
    Texel out{};
    for (int k = 0; k < 4; ++k) {
      const float top = at(x, y)[k] + (at(x + 1, y)[k] - at(x, y)[k]) * wx;
      const float bottom = at(x, y + 1)[k] + (at(x + 1, y + 1)[k] - at(x, y + 1)[k]) * wx;
      out[k] = top + (bottom - top) * wy;
    }
    return out;
  }
};

// Calls `want` for each pixel of a W × H image and returns the worst channel difference. `want`
// supplies final bytes, so it has to account for the start colour itself.
int largest_difference_from(const std::vector<std::uint8_t>& got,
                            const std::function<std::array<std::uint8_t, 4>(std::uint32_t, std::uint32_t)>& want) {
  int worst = 0;
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      const auto w8 = want(x, y);
      for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(int{got[(y * W + x) * 4 + ch]} - int{w8[ch]}));
    }
  }
  return worst;
}

TEST_F(UiProgramOnLavapipe, TrianglesEqualTheCanvasTriangle) {
  if (context == nullptr) return;
  const Handmade straight(1);
  vesk_paint::software::CanvasImage picture{.pixels = {}, .width = 8, .height = 6};
  for (const Texel& t : straight.texels) {
    // Gives the canvas the same bytes that the texture stores, so both painters sample equal
    // values.
    for (const float v : t) picture.pixels.push_back(static_cast<std::uint8_t>(std::lround(v * 255.0f)));
  }
  // The image at texel (0, 0) of its texture: the canvas reads the whole image.
  UiTextures textures;
  textures.image = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, 8, 6, straight.texels);
  PaintOp::ImageTri op;
  op.opacity = 0.9f;
  op.p0 = {1.5f, 1}, op.p1 = {14, 3.2f}, op.p2 = {5, 11};
  // Texture coordinates count texels, not fractions: 8 is the image's full width and 6 its height.
  op.uv0 = {0, 0}, op.uv1 = {8, 1}, op.uv2 = {2, 6};
  op.tint = {1, 0.8f, 0.6f, 1};
  // The rectangle is the triangle's bounds, x 1.5 to 14 and y 1 to 11, widened to whole pixels.
  // Opacity takes the place of alpha in the colour.
  UiInstance tri = instance(K_TRI, {1, 1, 14, 11}, {op.tint.r, op.tint.g, op.tint.b, op.opacity});
  tri.p0 = {op.p0.x, op.p0.y, op.p1.x, op.p1.y};
  // The third corner shares p1 with the image size, as the third texture coordinate shares p3 with
  // the image's origin, here (0, 0).
  tri.p1 = {op.p2.x, op.p2.y, 8, 6};
  tri.p2 = {op.uv0.x, op.uv0.y, op.uv1.x, op.uv1.y};
  tri.p3 = {op.uv2.x, op.uv2.y, 0, 0};
  tri.kind[1] = F_NEAREST;
  SoftwareCanvas canvas = SoftwareCanvas::make(W, H);
  vesk_paint::software::draw_image_tri({canvas.pixels, W, H}, std::nullopt, op, picture);
  EXPECT_LE(largest_byte_difference(draw(std::span(&tri, 1), textures), canvas.pixels), 1);
}

TEST_F(UiProgramOnLavapipe, DistanceFieldGlyphsEqualTheFieldCoverage) {
  if (context == nullptr) return;
  // The field at (1, 1) of a 10 × 8 texture; the CPU rule evaluated here over the same bytes.
  const Handmade field(2);
  // Zeros surround the field, so a read that is not clamped to its 8 × 6 texels would pull the
  // coverage down along the edges.
  std::vector<Texel> atlas(10 * 8, Texel{0, 0, 0, 0});
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) atlas[(y + 1) * 10 + x + 1] = field.at(x, y);
  }
  UiTextures textures;
  textures.fields = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, 10, 8, atlas);
  const auto lin2srgb = [](float x) { return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; };
  const Texel start{0.9f, 0.3f, 0.2f, 0.8f}, end{0.1f, 0.2f, 0.9f, 1.0f};
  // Covers both distance sources, each with and without the gradient.
  for (const std::uint32_t flags : {0u, F_MSDF_TRUE_DISTANCE, F_MSDF_GRADIENT, F_MSDF_TRUE_DISTANCE | F_MSDF_GRADIENT}) {
    UiInstance glyph = instance(K_MSDF, {1, 1, 15, 11}, start);
    // The glyph's origin, its scale in pixels per texel, and the factor that turns stored values
    // into distance.
    glyph.p0 = {2.3f, 1.6f, 1.7f, 0.6f};
    glyph.p1 = {1, 1, 8, 6};
    // The third value has two uses: an offset added to the coverage for true distance, and the y
    // where the gradient begins. With both flags set, 0.4 serves as both.
    glyph.p2 = {0.2f, -0.3f, (flags & F_MSDF_TRUE_DISTANCE) ? 0.4f : 2.0f, 9.0f};
    glyph.p3 = end;
    glyph.kind[1] = flags;
    const auto got = draw(std::span(&glyph, 1), textures);
    const int worst = largest_difference_from(got, [&](std::uint32_t x, std::uint32_t y) {
      if (x < 1 || x >= 15 || y < 1 || y >= 11) return over_start({0, 0, 0, 0});
      const float cx = x + 0.5f, cy = y + 0.5f;
      // Goes from the pixel centre back to a texel position. For x = 5 that is (5.5 - 2.3) / 1.7 -
      // 0.2 - 0.5, about 1.18. The clamp keeps it between the centres of the field's first and
      // last texel.
      const float tx = std::clamp((cx - glyph.p0[0]) / glyph.p0[2] - glyph.p2[0] - 0.5f, 0.0f, 7.0f);
      const float ty = std::clamp((cy - glyph.p0[1]) / glyph.p0[2] - glyph.p2[1] - 0.5f, 0.0f, 5.0f);
      const Texel s = field.bilinear(tx, ty);
      // The median of the first three channels: 0.2, 0.8 and 0.5 give 0.5.
      const float m = std::max(std::min(s[0], s[1]), std::min(std::max(s[0], s[1]), s[2]));
      const bool true_distance = (flags & F_MSDF_TRUE_DISTANCE) != 0;
      // A stored 0.5 is the outline. The difference from it is scaled to target pixels, here by 2
      // × 0.6 × 1.7 = 2.04, and 0.5 is added so that the outline gets half coverage. A value of
      // 0.6 gives 0.704, before the extra offset of true distance.
      const float cov = std::clamp(((true_distance ? s[3] : m) - 0.5f) * 2 * glyph.p0[3] * glyph.p0[2] +
                                       (true_distance ? glyph.p2[2] : 0.0f) + 0.5f,
                                   0.0f, 1.0f);
      Texel colour = start;
      if (flags & F_MSDF_GRADIENT) {
        // The gradient runs down the target by pixel centre: from 2 to 9, y 5.5 lies half way. The
        // lower limit keeps an empty range from dividing by 0.
        const float f = std::clamp((cy - glyph.p2[2]) / std::max(glyph.p2[3] - glyph.p2[2], 0.0001f), 0.0f, 1.0f);
        for (int k = 0; k < 4; ++k) colour[k] = start[k] + (end[k] - start[k]) * f;
      }
      const float luma = std::clamp(0.2126f * colour[0] + 0.7152f * colour[1] + 0.0722f * colour[2], 0.0f, 1.0f);
      // The luminance is taken from the colour after the gradient, so the contrast curve changes
      // from row to row along with it.
      const float dark = 1 - lin2srgb(1 - cov), light = lin2srgb(cov);
      const float a = std::clamp((dark + (light - dark) * luma) * colour[3], 0.0f, 1.0f);
      return over_start({colour[0] * a, colour[1] * a, colour[2] * a, a});
    });
    EXPECT_LE(worst, 1) << "flags " << flags;
  }
}

TEST_F(UiProgramOnLavapipe, BackdropAndTiltReadTheBlurResults) {
  if (context == nullptr) return;
  const Handmade sharp(3), half(4), full(5);
  const auto premul = [](const Handmade& h) {
    std::vector<Texel> out;
    for (const Texel& t : h.texels) out.push_back({t[0] * t[3], t[1] * t[3], t[2] * t[3], t[3]});
    return out;
  };
  const auto to_bytes = [](const Texel& t) {
    std::array<std::uint8_t, 4> out{};
    for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(std::lround(std::clamp(t[k], 0.0f, 1.0f) * 255.0f));
    return out;
  };
  const auto rgba8 = c::WGPUTextureFormat::RGBA8Unorm;
  const auto& replace = harness->pipelines().replace;
  // Factor 1 reads single texels; factor 2 magnifies a blur of half the resolution and needs
  // interpolation.
  for (const float factor : {1.0f, 2.0f}) {
    UiTextures textures;
    textures.image = texture_of(*context, rgba8, 8, 6, sharp.texels);
    UiInstance backdrop = instance(K_BACKDROP, {0, 0, W, H}, {});
    backdrop.p0 = {1, 1, 14, 10};
    // Corner radius 3, then the target position (1, 2) where the blur's first texel lies, then the
    // target pixels per texel.
    backdrop.p1 = {3, 1, 2, factor};
    backdrop.p2 = {7, 5, 0, 0};  // only 7 × 5 of the 8 × 6 texels hold the blur
    const auto got = harness->draw(std::span(&backdrop, 1), replace, W, H, SoftwareCanvas::clear_colour(), textures);
    const int worst = largest_difference_from(got, [&](std::uint32_t x, std::uint32_t y) {
      const float cx = x + 0.5f, cy = y + 0.5f;
      if (!vesk_paint::software::point_in_round_rect(cx, cy, 1, 1, 14, 10, 3)) return over_start({0, 0, 0, 0});
      if (factor <= 1) {
        // Pixel (12, 3) asks for texel (11, 1) and gets (6, 1), the last column that holds blur.
        return to_bytes(sharp.at(std::clamp(static_cast<int>(x) - 1, 0, 6), std::clamp(static_cast<int>(y) - 2, 0, 4)));
      }
      // For x = 6 this is (6.5 - 1) / 2 - 0.5 = 2.25, a quarter of the way from texel 2 to texel
      // 3.
      const float qx = (cx - 1) / factor - 0.5f, qy = (cy - 2) / factor - 0.5f;
      const float fx = std::floor(qx), fy = std::floor(qy);
      // Clamps each neighbour by itself, after the floor. At the edge, texel 7 becomes 6, so the
      // unused column never mixes in.
      const auto texel = [&](float tx, float ty) {
        return sharp.at(std::clamp(static_cast<int>(tx), 0, 6), std::clamp(static_cast<int>(ty), 0, 4));
      };
      Texel out{};
      for (int k = 0; k < 4; ++k) {
        const float top = texel(fx, fy)[k] + (texel(fx + 1, fy)[k] - texel(fx, fy)[k]) * (qx - fx);
        const float bottom = texel(fx, fy + 1)[k] + (texel(fx + 1, fy + 1)[k] - texel(fx, fy + 1)[k]) * (qx - fx);
        out[k] = top + (bottom - top) * (qy - fy);
      }
      return to_bytes(out);
    });
    EXPECT_LE(worst, 1) << "backdrop, factor " << factor;
  }
  {
    // Tilt-shift over the whole target at factor 1: the blend of sharp, half and full blur by the
    // canvas's tilt amount (smoothstep of the distance past the band over the falloff).
    UiTextures textures;
    // The tilt takes its three inputs from the slots other kinds use for glyphs, image and page;
    // swapping two of them would change the blend.
    textures.glyphs = texture_of(*context, rgba8, 8, 6, premul(sharp));
    textures.image = texture_of(*context, rgba8, 8, 6, premul(half));
    textures.page = texture_of(*context, rgba8, 8, 6, premul(full));
    const float angle = 0.3f;
    UiInstance tilt = instance(K_TILT, {0, 0, 8, 6}, {});
    tilt.p0 = {0, 0, 8, 6};
    // The line's centre (4, 3) and its direction; p2 begins with the band of 0.5 kept sharp and
    // the falloff of 2.5.
    tilt.p1 = {4, 3, std::sin(angle), std::cos(angle)};
    tilt.p2 = {0.5f, 2.5f, 8, 6};
    tilt.p3 = {0, 0, 1, 0};
    const auto got = harness->draw(std::span(&tilt, 1), replace, W, H, SoftwareCanvas::clear_colour(), textures);
    const auto byte = [](float v) { return std::lround(v * 255.0f) / 255.0f; };
    const int worst = largest_difference_from(got, [&](std::uint32_t x, std::uint32_t y) {
      if (x >= 8 || y >= 6) return over_start({0, 0, 0, 0});
      const float cx = x + 0.5f, cy = y + 0.5f;
      // Distance of the pixel centre from the tilted line, less the band. Inside the band it is
      // negative, so the amount is 0 and the sharp input is used. At distance 1.75 it is 1.25,
      // half of the falloff, which gives amount 0.5.
      const float d = std::fabs((cy - 3) * std::cos(angle) - (cx - 4) * std::sin(angle)) - 0.5f;
      const float t = std::clamp(d / 2.5f, 0.0f, 1.0f);
      const float amount = t * t * (3 - 2 * t);
      // The inputs were multiplied by alpha and then stored in 8 bits, so the reference rounds
      // each texel before blending.
      const auto p = [&](const Handmade& h) {
        const Texel s = h.at(static_cast<int>(x), static_cast<int>(y));
        return Texel{byte(s[0] * s[3]), byte(s[1] * s[3]), byte(s[2] * s[3]), byte(s[3])};
      };
      // Amounts below 0.5 go from sharp to half blur, the others from half to full. An amount of
      // 0.25 mixes the first pair evenly and 0.75 the second; at 0.5 the result is the half blur
      // alone, so the two ranges meet without a jump.
      const Texel a = amount < 0.5f ? p(sharp) : p(half), b = amount < 0.5f ? p(half) : p(full);
      const float f = amount < 0.5f ? amount * 2 : amount * 2 - 1;
      Texel out{};
      for (int k = 0; k < 4; ++k) out[k] = a[k] + (b[k] - a[k]) * f;
      return to_bytes(out);
    });
    EXPECT_LE(worst, 1) << "tilt-shift";
  }
}

}  // namespace
