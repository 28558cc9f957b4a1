/*
 * Times the decoding of 4096 x 4096 PNG and JPEG files and of BC1 and BC3 blocks in turn with
 * libpng, libjpeg and squish, and mip chain generation by itself. The PNG and JPEG are encoded
 * here from one generated image and kept in function-local statics, so they are built on first
 * use, ahead of the timed loops. The paired benchmarks hand two callables to one helper, which
 * keeps its own clock and reports through counters; the benchmark's own time covers both sides
 * together.
 */
#include <benchmark/benchmark.h>
#include <png.h>
#include <squish.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "framework/assets/texture/blocks.h"
#include "framework/assets/texture/container.h"
#include "framework/assets/texture/mips.h"
#include "framework/assets/texture/png_encode.h"

namespace {

namespace tex = vesk_assets::texture;

constexpr std::uint32_t kSide = 4096;

// A photo-like image: smooth gradients with some noise, so neither codec sees a trivial input.
const std::vector<std::uint8_t>& source_pixels() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> out(std::size_t{kSide} * kSide * 4);
    std::mt19937 random(11);
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        std::uint8_t* texel = out.data() + (std::size_t{y} * kSide + x) * 4;
        const unsigned noise = random() % 16;
        // Red and green reach 255 + 15 = 270 at the far edge, which the mask wraps to 14; blue
        // peaks at 8190 / 32 = 255 and carries no noise.
        texel[0] = static_cast<std::uint8_t>((x / 16 + noise) & 0xff);
        texel[1] = static_cast<std::uint8_t>((y / 16 + noise) & 0xff);
        texel[2] = static_cast<std::uint8_t>(((x + y) / 32) & 0xff);
        texel[3] = 255;
      }
    }
    return out;
  }();
  return pixels;
}

const std::vector<std::uint8_t>& png_file() {
  static const std::vector<std::uint8_t> file = *tex::encode_rgba8_png(kSide, kSide, source_pixels());
  return file;
}

const std::vector<std::uint8_t>& jpeg_file() {
  static const std::vector<std::uint8_t> file = [] {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before the create call, which can already report through
    // it. The stock handler exits the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    // The defaults depend on in_color_space, so that is set first; they also set a quality, so the
    // chosen 90 has to come after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    const auto& pixels = source_pixels();
    while (info.next_scanline < info.image_height) {
      // The write call advances next_scanline, so it serves as both loop counter and row index.
      // The cast only satisfies the non-const row type; the compressor just reads the samples.
      JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t{info.next_scanline} * kSide * 4);
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // memory and size describe the complete file only once compression is finished. The library
    // leaves that buffer to the caller, hence the copy and the free.
    std::vector<std::uint8_t> out(memory, memory + size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return out;
  }();
  return file;
}

std::vector<std::uint8_t> libpng_alone(const std::vector<std::uint8_t>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) std::abort();
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) std::abort();
  return out;
}

std::vector<std::uint8_t> libjpeg_alone(const std::vector<std::uint8_t>& file) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // Reading the header picks a default output colour space, so the override belongs between it and
  // the start call, which also fixes output_width and output_height.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  std::vector<std::uint8_t> out(std::size_t{info.output_width} * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.data() + std::size_t{info.output_scanline} * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

std::vector<std::uint8_t> random_blocks(std::size_t bytes) {
  std::vector<std::uint8_t> out(bytes);
  std::mt19937 random(5);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// Sorts its own copy, so the caller's samples keep their order, and needs at least one value. An
// odd count gives the middle sample, an even one the mean of the middle two: 1, 2, 4, 8 gives (2 +
// 4) / 2 = 3.
double texture_bench_median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

template <typename Work>
double texture_bench_timed_ms(Work&& work) {
  const auto begin = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// Ours and the reference alternate within each iteration so that a loaded machine slows both
// alike; the medians and their time ratio, ours_over_reference.
template <typename Ours, typename Reference>
void texture_bench_beside(benchmark::State& state, Ours&& ours, Reference&& reference) {
  std::vector<double> ours_ms, reference_ms;
  for (auto _ : state) {
    ours_ms.push_back(texture_bench_timed_ms(ours));
    reference_ms.push_back(texture_bench_timed_ms(reference));
  }
  state.counters["ours_ms"] = texture_bench_median(ours_ms);
  state.counters["reference_ms"] = texture_bench_median(reference_ms);
  state.counters["ours_over_reference"] = texture_bench_median(ours_ms) / texture_bench_median(reference_ms);
}

void BM_Png4096BesideLibpng(benchmark::State& state) {
  const auto& file = png_file();
  texture_bench_beside(
      state,
      [&] {
        // Mipmaps are off so that both sides produce just the full-size level; the abort keeps a
        // quick failure from being timed as a decode.
        auto texture = tex::decode_texture_container(file, {.mipmaps = false});
        if (!texture) std::abort();
        benchmark::DoNotOptimize(texture->levels.front().data());
      },
      [&] { benchmark::DoNotOptimize(libpng_alone(file).data()); });
}

void BM_Jpeg4096BesideLibjpeg(benchmark::State& state) {
  const auto& file = jpeg_file();
  texture_bench_beside(
      state,
      [&] {
        auto texture = tex::decode_texture_container(file, {.mipmaps = false});
        if (!texture) std::abort();
        benchmark::DoNotOptimize(texture->levels.front().data());
      },
      [&] { benchmark::DoNotOptimize(libjpeg_alone(file).data()); });
}

// kind and flags must name the same format, since both decoders get the same blocks. A 4 x 4 block
// takes 8 bytes in BC1 and 16 in BC3, so the 1024 x 1024 blocks come to 8 MiB or 16 MiB.
void blocks_beside_squish(benchmark::State& state, tex::TextureFormat::Kind kind, int flags) {
  const std::uint32_t block_bytes = kind == tex::TextureFormat::Kind::Bc1RgbaUnorm ? 8 : 16;
  const tex::Texture texture{.format = {kind}, .dimension = tex::TextureDimension::D2, .width = kSide, .height = kSide,
                             .depth_or_layers = 1,
                             .levels = {random_blocks(std::size_t{kSide / 4} * (kSide / 4) * block_bytes)}};
  std::vector<squish::u8> theirs(std::size_t{kSide} * kSide * 4);
  texture_bench_beside(
      state,
      [&] {
        auto decoded = tex::decode_texture_blocks(texture);
        if (!decoded) std::abort();
        benchmark::DoNotOptimize(decoded->levels.front().data());
      },
      [&] {
        // Allocated inside the timed part, as our decoder also produces its output storage there.
        std::vector<squish::u8> out(std::size_t{kSide} * kSide * 4);
        squish::DecompressImage(out.data(), kSide, kSide, texture.levels.front().data(), flags);
        benchmark::DoNotOptimize(out.data());
      });
}

void BM_Bc1_4096BesideSquish(benchmark::State& state) {
  blocks_beside_squish(state, tex::TextureFormat::Kind::Bc1RgbaUnorm, squish::kDxt1);
}
void BM_Bc3_4096BesideSquish(benchmark::State& state) {
  blocks_beside_squish(state, tex::TextureFormat::Kind::Bc3RgbaUnorm, squish::kDxt5);
}

void BM_MipChainSrgb4096(benchmark::State& state) {
  const tex::Texture source = *tex::Texture::new_rgba8(kSide, kSide, source_pixels(), false);
  for (auto _ : state) {
    state.PauseTiming();
    // Mip generation changes the texture in place, so each iteration needs a fresh copy, made with
    // the clock stopped.
    tex::Texture texture = source;
    state.ResumeTiming();
    if (!tex::generate_mipmaps(texture, tex::TextureUsage::Color)) std::abort();
    benchmark::DoNotOptimize(texture.levels.back().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

}  // namespace

// Odd counts make each paired median an actual sample: the fourth of 7 or the fifth of 9 after
// sorting.
BENCHMARK(BM_Png4096BesideLibpng)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Jpeg4096BesideLibjpeg)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Bc1_4096BesideSquish)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Bc3_4096BesideSquish)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_MipChainSrgb4096)->Unit(benchmark::kMillisecond)->Iterations(3);
