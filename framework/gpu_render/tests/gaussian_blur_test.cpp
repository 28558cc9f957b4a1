/*
 * Checks the GPU blur against a CPU twin built from the UI library's box blur. A small synthetic
 * image is premultiplied once for both sides, uploaded as half-float texels for the GPU and
 * cropped to the tested region for the CPU. The fixture records a blur into an encoder, submits
 * it, reads back texture a of the work pair, and the tests compare the largest channel difference
 * in 8-bit steps. At factor 1 the twin is the blur alone; at factor 2 it gathers, blurs the
 * smaller image and reconstructs. The work textures must be sized before a run, or the blur
 * records nothing.
 */
#include "framework/gpu_render/gaussian_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/ui/paint/blur.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
namespace c = vesk_gpu::c;
using vesk_render_testing::rgba16f;
using vesk_render_testing::rgba8;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
using vesk_render_testing::texels_of;
using vesk_render_testing::texture_of;
using vesk_ui::BlurPixel;

// The main test region, x 3 to 21 and y 2 to 18, leaves a margin on all four sides of this image.
// A blur that sampled past the region would therefore pick up real pixels and differ from the CPU
// crop.
constexpr std::uint32_t image_width = 24;
constexpr std::uint32_t image_height = 20;

// Photograph-like content: smooth gradients with a texture of their own, a hard-edged opaque
// block, a half-transparent band and a fully transparent corner.
std::vector<std::uint8_t> test_image() {
  std::vector<std::uint8_t> rgba(std::size_t{image_width} * image_height * 4);
  for (std::uint32_t y = 0; y < image_height; ++y) {
    for (std::uint32_t x = 0; x < image_width; ++x) {
      std::uint8_t* p = rgba.data() + (std::size_t{y} * image_width + x) * 4;
      // The value stays between 27 and 227, so the cast to a byte cannot overflow. The other ramps
      // fit too: red ends at 23 * 10 = 230 and blue at 255 - 19 * 12 = 27.
      const auto wave = static_cast<std::uint8_t>(127 + 100 * std::sin(0.7 * x + 1.3 * y));
      p[0] = static_cast<std::uint8_t>(x * 10);
      p[1] = wave;
      p[2] = static_cast<std::uint8_t>(255 - y * 12);
      p[3] = 255;
      if (x >= 6 && x < 13 && y >= 5 && y < 11) p[0] = 250, p[1] = 20, p[2] = 30;  // hard edges
      // These two alpha rules cover rows 14 to 19 and rows 0 to 5, so they never meet and their
      // order does not matter.
      if (y >= 14) p[3] = 128;                                                      // half coverage
      if (x >= 18 && y < 6) p[3] = 0;                                               // transparent
    }
  }
  return rgba;
}

// The whole image premultiplied, in 0..255, as the CPU blur sees it.
std::vector<BlurPixel> image_pixels() {
  return vesk_ui::blur_region_extract(test_image(), image_width, 0, 0, image_width, image_height)->pixels;
}

// Divides without rounding, so the GPU source starts from the same premultiplied values as the CPU
// blur, up to half-float precision.
std::vector<Texel> unit_texels(const std::vector<BlurPixel>& pixels) {
  std::vector<Texel> texels;
  for (const BlurPixel& p : pixels) texels.push_back({p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f});
  return texels;
}

// The region is half open and must lie inside the image, since the indices are not clamped. The
// result is packed row by row: {3, 2, 21, 18} gives 18 × 16 = 288 pixels, the first being pixels[2
// * 24 + 3].
std::vector<BlurPixel> crop(const std::vector<BlurPixel>& pixels, std::uint32_t stride, const PixelRect& region) {
  std::vector<BlurPixel> out;
  for (std::int32_t y = region.y0; y < region.y1; ++y) {
    for (std::int32_t x = region.x0; x < region.x1; ++x) out.push_back(pixels[std::size_t(y) * stride + x]);
  }
  return out;
}

// The gather pass of the CPU twin: each work texel the average of f × f region pixels, indices
// clamped to the region.
std::vector<BlurPixel> gather(const std::vector<BlurPixel>& region, std::uint32_t w, std::uint32_t h,
                              std::uint32_t f) {
  // Rounds up, so a partly covered last column or row still gets a work texel: 17 × 15 at f = 2
  // becomes 9 × 8.
  const std::uint32_t W = std::max((w + f - 1) / f, 1u), H = std::max((h + f - 1) / f, 1u);
  std::vector<BlurPixel> out(std::size_t{W} * H);
  for (std::uint32_t j = 0; j < H; ++j) {
    for (std::uint32_t i = 0; i < W; ++i) {
      BlurPixel sum;
      for (std::uint32_t dy = 0; dy < f; ++dy) {
        for (std::uint32_t dx = 0; dx < f; ++dx) {
          // Clamping repeats the last column or row. With w = 17 and f = 2, work texel i = 8 wants
          // columns 16 and 17 and reads column 16 twice.
          const BlurPixel& p = region[std::size_t(std::min(j * f + dy, h - 1)) * w + std::min(i * f + dx, w - 1)];
          sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b, sum.a + p.a};
        }
      }
      // The divisor is f * f at the edges as well, because clamped reads still count as samples.
      // The weights then sum to one and border texels do not darken.
      const float k = 1.0f / static_cast<float>(f * f);
      out[std::size_t{j} * W + i] = {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
    }
  }
  return out;
}

// copy_region's reconstruction of a W × H result at full resolution w × h.
std::vector<BlurPixel> reconstruct(const std::vector<BlurPixel>& work, std::uint32_t W, std::uint32_t H,
                                   std::uint32_t w, std::uint32_t h, std::uint32_t f) {
  std::vector<BlurPixel> out;
  // Clamps while the coordinate is still a float: the sample position left of the first texel
  // centre floors to -1, and converting a negative float to an unsigned index is undefined.
  const auto at = [&](float x, float y) {
    const auto i = static_cast<std::size_t>(std::clamp<float>(x, 0, static_cast<float>(W - 1)));
    const auto j = static_cast<std::size_t>(std::clamp<float>(y, 0, static_cast<float>(H - 1)));
    return work[j * W + i];
  };
  const auto mix = [](BlurPixel a, BlurPixel b, float t) {
    return BlurPixel{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Maps the centre of a full-resolution pixel into work texel space, where centres sit at
      // whole numbers. At f = 2, x = 0 gives -0.25, so texels -1 and 0 are both clamped to 0,
      // while x = 1 gives 0.25, which is three quarters of texel 0 and one quarter of texel 1.
      const float qx = (static_cast<float>(x) + 0.5f) / static_cast<float>(f) - 0.5f;
      const float qy = (static_cast<float>(y) + 0.5f) / static_cast<float>(f) - 0.5f;
      const float bx = std::floor(qx), by = std::floor(qy);
      const BlurPixel top = mix(at(bx, by), at(bx + 1, by), qx - bx);
      const BlurPixel bottom = mix(at(bx, by + 1), at(bx + 1, by + 1), qx - bx);
      out.push_back(mix(top, bottom, qy - by));
    }
  }
  return out;
}

// The largest difference, in 0..255 steps, between GPU texels (0..1) and CPU pixels (0..255).
float largest_blur_difference(const std::vector<Texel>& gpu, const std::vector<BlurPixel>& cpu) {
  // An EXPECT, because the fatal ASSERT form cannot be used in a function that returns a value.
  // The loop therefore stops at the shorter list, so a size mismatch is reported without reading
  // past the end.
  EXPECT_EQ(gpu.size(), cpu.size());
  float worst = 0;
  for (std::size_t i = 0; i < std::min(gpu.size(), cpu.size()); ++i) {
    const float want[] = {cpu[i].r, cpu[i].g, cpu[i].b, cpu[i].a};
    for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::abs(gpu[i][k] * 255.0f - want[k]));
  }
  return worst;
}

// Gives each test a new source texture on a context shared between tests. If SetUp ends before it
// assigns the context, the pointer stays null, which is why the tests check it first.
class GaussianBlurOnLavapipe : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    context = made->get();
    source = texture_of(*context, c::WGPUTextureFormat::RGBA16Float, image_width, image_height,
                        unit_texels(image_pixels()));
  }

  // Takes the capabilities as an argument so that a test can claim less than the adapter offers
  // and force the fallback format. rgba8 is the requested format that the fallback returns to.
  GaussianBlur build(const vesk_gpu::FormatCapabilities& rgba16_caps) const {
    auto made = vesk_gpu::block_on(
        gaussian_blur_new(device_pipeline_cache(*context), context->device, rgba16_caps, rgba8));
    EXPECT_TRUE(made) << (made ? "" : to_string(made.error()));
    return *std::move(made);
  }
  GaussianBlur build() const {
    return build(context->adapter.format_capabilities(rgba16f));
  }

  // Runs the blur of `region` and submits; the pass count.
  std::uint32_t run(const GaussianBlur& blur, const PixelRect& region, std::uint32_t factor, float sigma) const {
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("blur-test");
    // Passes are only recorded here; nothing reaches the texture until the submit below, so the
    // work texture must be read after this method returns.
    const std::uint32_t passes = blur.run(context->device, encoder, vesk_gpu::create_view(source), region, factor, sigma);
    context->device.submit_one(encoder.finish("blur-test"));
    return passes;
  }

  // Reads the top left w × h texels of texture a, which may be larger than that. The result is
  // expected in a for a single gather pass as well as for seven passes.
  std::vector<Texel> work_a(const GaussianBlur& blur, std::uint32_t w, std::uint32_t h) const {
    // The readback has to use the format the blur chose, since the narrow and the wide blur store
    // their texels differently.
    const auto format = vesk_gpu::to_c(blur.work_format()).value_or(c::WGPUTextureFormat::RGBA8Unorm);
    return texels_of(*context, blur.work()->a, format, w, h);
  }

  // An empty texture that can be drawn into, for use as the destination of copy_region.
  vesk_gpu::TextureHandle target(std::uint32_t w, std::uint32_t h, c::WGPUTextureFormat format) const {
    return texture_of(*context, format, w, h, {}, c::texture_usage::RenderAttachment);
  }

  // Borrowed from the shared context, so the fixture must not free it.
  const GpuContext* context = nullptr;
  vesk_gpu::TextureHandle source;
};

// One gather pass, plus a pair of passes for each box at least 3 wide; a box of width 1 changes
// nothing and is skipped. Sigma 0.5 has widths 1, 1, 1 and needs 1 pass, while sigma 2 has three
// real boxes and needs 1 + 3 * 2 = 7.
std::uint32_t expected_passes(float sigma) {
  std::uint32_t passes = 1;
  for (const std::uint32_t n : vesk_ui::gaussian_box_sizes(sigma).widths) passes += n >= 3 ? 2 : 0;
  return passes;
}

// With factor 1 the gather averages a single texel, so the GPU result can be compared with the CPU
// blur directly, without gathering or reconstruction.
TEST_F(GaussianBlurOnLavapipe, FactorOneEqualsTheCpuBlurOfTheSameRegion) {
  if (context == nullptr) return;
  GaussianBlur blur = build();
  EXPECT_EQ(blur.work_format(), rgba16f);
  const PixelRect region{3, 2, 21, 18};
  const std::uint32_t w = 18, h = 16;
  blur.ensure_work_textures(context->device, w, h);
  // The range runs from a sigma that needs no box pass to one far larger than the 18 × 16 region,
  // where most samples are clamped at an edge.
  for (const float sigma : {0.5f, 1.0f, 2.0f, 4.0f, 20.0f, 64.0f}) {
    // Cropped anew for each sigma because blur_premul works in place.
    std::vector<BlurPixel> cpu = crop(image_pixels(), image_width, region);
    vesk_ui::blur_premul(cpu, w, h, sigma);
    EXPECT_EQ(run(blur, region, 1, sigma), expected_passes(sigma)) << sigma;
    EXPECT_LE(largest_blur_difference(work_a(blur, w, h), cpu), 1.0f) << "sigma " << sigma;
  }
}

// Follows the reduced path from end to end, so the work size, the halved sigma and the
// reconstruction must all agree with the twin.
TEST_F(GaussianBlurOnLavapipe, FactorTwoEqualsTheGatherBlurReconstructTwin) {
  if (context == nullptr) return;
  GaussianBlur blur = build();
  const PixelRect region{2, 1, 19, 16};  // 17 × 15: odd, so the last work texel gathers clamped texels
  const std::uint32_t w = 17, h = 15, W = 9, H = 8;
  EXPECT_EQ(GaussianBlur::work_size(region, 2), (std::pair{W, H}));
  blur.ensure_work_textures(context->device, W, H);
  for (const float sigma : {3.0f, 8.0f}) {
    std::vector<BlurPixel> work = gather(crop(image_pixels(), image_width, region), w, h, 2);
    // One work texel spans two region pixels, so the twin blurs with half the sigma: 3 becomes 1.5
    // and 8 becomes 4. The GPU blur is given the full sigma, and its pass count shows that it does
    // the same division.
    vesk_ui::blur_premul(work, W, H, sigma / 2);
    const std::vector<BlurPixel> cpu = reconstruct(work, W, H, w, h, 2);
    const auto full = target(w, h, c::WGPUTextureFormat::RGBA16Float);
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("blur-test");
    EXPECT_EQ(blur.run(context->device, encoder, vesk_gpu::create_view(source), region, 2, sigma),
              expected_passes(sigma / 2));
    // Recorded after the blur in the same encoder, so the copy reads the finished work texture
    // within one submission.
    blur.copy_region(context->device, encoder, blur.work()->a_view, vesk_gpu::create_view(full), region, 2);
    context->device.submit_one(encoder.finish("blur-test"));
    EXPECT_LE(largest_blur_difference(texels_of(*context, full, c::WGPUTextureFormat::RGBA16Float, w, h), cpu), 1.0f)
        << "sigma " << sigma;
  }
}

// Without Rgba16Float render attachment the blur works in the requested Rgba8Unorm; each of its
// passes then rounds to 8 bits, and nothing else differs.
TEST_F(GaussianBlurOnLavapipe, AnEightBitWorkFormatDiffersOnlyByEachPassRounding) {
  if (context == nullptr) return;
  vesk_gpu::FormatCapabilities refused = context->adapter.format_capabilities(rgba16f);
  // Clears just the render bit and keeps the others, so the fallback can be put down to this one
  // missing usage.
  refused.usages &= ~c::texture_usage::RenderAttachment;
  GaussianBlur narrow = build(refused);
  GaussianBlur wide = build();
  // Fatal, because if both blurs used the same format the comparison below would pass without
  // testing anything.
  ASSERT_EQ(narrow.work_format(), rgba8);
  const PixelRect region{0, 0, image_width, image_height};
  narrow.ensure_work_textures(context->device, image_width, image_height);
  wide.ensure_work_textures(context->device, image_width, image_height);
  const float sigma = 2.0f;  // three boxes: seven passes, seven roundings
  const std::uint32_t passes = run(narrow, region, 1, sigma);
  ASSERT_EQ(passes, 7u);
  ASSERT_EQ(run(wide, region, 1, sigma), passes);
  const std::vector<Texel> a = work_a(narrow, image_width, image_height);
  const std::vector<Texel> b = work_a(wide, image_width, image_height);
  ASSERT_EQ(a.size(), b.size());
  // Counted in 8-bit steps. With seven passes the limit below comes to 0.5 * 7 + 0.1 = 3.6.
  float worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) worst = std::max(worst, std::abs(a[i][k] - b[i][k]) * 255.0f);
  }
  // Box averages never grow an error, so each pass adds at most half a step.
  EXPECT_LE(worst, 0.5f * static_cast<float>(passes) + 0.1f);
  RecordProperty("largest_difference_in_8bit_steps", fmt::format("{:.3f}", worst));
  std::printf("largest Rgba8Unorm / Rgba16Float difference: %.3f steps of 1/255\n", static_cast<double>(worst));
}

// Each block covers one boundary. The first has a blur of its own, as it needs one without work
// textures; the later ones share a blur and read their result before the next block overwrites it.
TEST_F(GaussianBlurOnLavapipe, EdgeCases) {
  if (context == nullptr) return;
  const std::vector<BlurPixel> image = image_pixels();
  const PixelRect region{3, 2, 21, 18};
  const std::uint32_t w = 18, h = 16;
  {
    SCOPED_TRACE("no work textures, or an empty region: nothing recorded, 0 passes");
    GaussianBlur blur = build();
    EXPECT_EQ(run(blur, region, 1, 4.0f), 0u);
    blur.ensure_work_textures(context->device, w, h);
    // The first rectangle has zero width. The second has y1 below y0, a height of -7 that must
    // count as empty and not wrap to a huge unsigned size.
    EXPECT_EQ(run(blur, {5, 5, 5, 9}, 1, 4.0f), 0u);
    EXPECT_EQ(run(blur, {5, 9, 8, 2}, 1, 4.0f), 0u);
    SCOPED_TRACE("a work region larger than the pair: refused rather than an invalid viewport");
    // The pair holds 18 × 16 texels and this region needs 24 × 20.
    EXPECT_EQ(run(blur, {0, 0, image_width, image_height}, 1, 4.0f), 0u);
  }
  GaussianBlur blur = build();
  blur.ensure_work_textures(context->device, w, h);
  {
    SCOPED_TRACE("factor 0 as factor 1");
    EXPECT_EQ(GaussianBlur::work_size(region, 0), GaussianBlur::work_size(region, 1));
    EXPECT_EQ(run(blur, region, 0, 2.0f), 7u);
    std::vector<BlurPixel> cpu = crop(image, image_width, region);
    vesk_ui::blur_premul(cpu, w, h, 2.0f);
    EXPECT_LE(largest_blur_difference(work_a(blur, w, h), cpu), 1.0f);
  }
  {
    SCOPED_TRACE("a sigma whose three widths are all below 3: only the gather pass");
    // Fixes the premise of this block: if the box sizes for sigma 0.5 changed, the single pass
    // expected below would no longer follow.
    ASSERT_EQ(vesk_ui::gaussian_box_sizes(0.5f).widths, (std::array<std::uint32_t, 3>{1, 1, 1}));
    EXPECT_EQ(run(blur, region, 1, 0.5f), 1u);
    EXPECT_LE(largest_blur_difference(work_a(blur, w, h), crop(image, image_width, region)), 0.5f);
  }
  {
    SCOPED_TRACE("a region smaller than the factor: a 1 × 1 work region");
    const PixelRect tiny{4, 4, 7, 7};
    EXPECT_EQ(GaussianBlur::work_size(tiny, 4), (std::pair{1u, 1u}));
    EXPECT_EQ(run(blur, tiny, 4, 0.5f), 1u);
    // The 3 × 3 region is gathered with 4 × 4 clamped reads, so column 2 and row 2 count twice and
    // the corner pixel four times.
    EXPECT_LE(largest_blur_difference(work_a(blur, 1, 1), gather(crop(image, image_width, tiny), 3, 3, 4)), 0.5f);
  }
  {
    SCOPED_TRACE("a constant colour stays constant up to the edges");
    // These values are exact in half floats, so a difference comes from the blur's own arithmetic.
    // Colour stays at or below alpha, as premultiplied texels require.
    const Texel colour{0.25f, 0.5f, 0.125f, 0.5f};
    const auto flat = texture_of(*context, c::WGPUTextureFormat::RGBA16Float, w, h, std::vector<Texel>(w * h, colour));
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("blur-test");
    // A sigma of 20 exceeds both sides of the region, so even the centre texel mixes in clamped
    // samples. The colour survives only if the weights sum to one.
    EXPECT_EQ(blur.run(context->device, encoder, vesk_gpu::create_view(flat), {0, 0, 18, 16}, 1, 20.0f), 7u);
    context->device.submit_one(encoder.finish("blur-test"));
    for (const Texel& texel : work_a(blur, w, h)) vesk_render_testing::expect_texel_near(texel, colour, 1e-3f, "flat");
  }
  {
    SCOPED_TRACE("MODE_COPY at factor 1 reaching outside the source: transparent black there");
    const auto copied = target(8, 8, c::WGPUTextureFormat::RGBA16Float);
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("blur-test");
    blur.copy_region(context->device, encoder, vesk_gpu::create_view(source), vesk_gpu::create_view(copied),
                     {-2, -3, 6, 5}, 1);
    context->device.submit_one(encoder.finish("blur-test"));
    const std::vector<Texel> texels = texels_of(*context, copied, c::WGPUTextureFormat::RGBA16Float, 8, 8);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 8; ++x) {
        // Target pixel (2, 3) shows source pixel (0, 0). The largest source position is (5, 4),
        // well inside the image, so only the negative side needs a test.
        const std::int32_t sx = x - 2, sy = y - 3;
        const BlurPixel want = sx < 0 || sy < 0 ? BlurPixel{} : image[std::size_t(sy) * image_width + sx];
        EXPECT_LE(largest_blur_difference({texels[std::size_t(y) * 8 + x]}, {want}), 0.5f) << x << ", " << y;
      }
    }
  }
}

// Callers may ask for a different size each time; the pair is replaced only when one axis is too
// small, and the larger extent of each axis is kept.
TEST_F(GaussianBlurOnLavapipe, WorkTexturesGrowPerAxisAndNeverShrink) {
  if (context == nullptr) return;
  GaussianBlur blur = build();
  EXPECT_FALSE(blur.work());
  blur.ensure_work_textures(context->device, 10, 10);
  EXPECT_EQ(blur.allocated(), (std::pair{10u, 10u}));
  const auto first = blur.work()->a.get();
  blur.ensure_work_textures(context->device, 8, 4);
  EXPECT_EQ(blur.work()->a.get(), first);  // large enough: the same pair
  // Only the height is too small here, so the new pair is 10 × 20: the width stays at 10 although
  // 5 was asked for.
  blur.ensure_work_textures(context->device, 5, 20);
  EXPECT_EQ(blur.allocated(), (std::pair{10u, 20u}));
  EXPECT_NE(blur.work()->a.get(), first);
  // A render pass cannot sample the texture it draws into, so the two must be distinct.
  EXPECT_NE(blur.work()->a.get(), blur.work()->b.get());
}

// Needs no device, as the choice depends on the usage bits alone. Either bit by itself is not
// enough, and an extra bit such as CopySrc does no harm.
TEST(GaussianBlurFormat, Rgba16FloatOnlyWhenItBindsAndRenders) {
  using namespace c::texture_usage;
  const auto caps = [](c::WGPUFlags usages) { vesk_gpu::FormatCapabilities made; made.usages = usages; return made; };
  EXPECT_EQ(gaussian_blur_work_format(caps(TextureBinding | RenderAttachment | CopySrc), rgba8), rgba16f);
  EXPECT_EQ(gaussian_blur_work_format(caps(TextureBinding), rgba8), rgba8);
  EXPECT_EQ(gaussian_blur_work_format(caps(RenderAttachment), rgba8), rgba8);
  EXPECT_EQ(gaussian_blur_work_format(caps(0), rgba8), rgba8);
}

}  // namespace
