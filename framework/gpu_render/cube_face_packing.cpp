/*
 * Turns float RGBA cube faces into the tightly packed bytes of a texture upload and works out
 * where each mip level of each face sits in one buffer. Faces go through cube_face_bytes, which
 * picks the 8-bit or half-float packer by format and appends the results. Half-floats take the
 * F16C route when both the build and the processor offer it, and the scalar route otherwise.
 * Nothing is kept between calls apart from the cached processor check.
 */
#include "framework/gpu_render/cube_face_packing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESK_HAS_F16C_PATH 1
#endif

#include "framework/math/binary16.h"

namespace vesk_render {
namespace {

std::uint64_t cube_bytes_per_texel(std::uint32_t format) { return format == cube_format_rgba8 ? 4 : 8; }

// The channels the face holds: size² × 4, or fewer when the input is short.
std::size_t channels_present(std::span<const float> texels, std::uint32_t size) {
  // Widened before multiplying, so that with a 64-bit size_t a large size does not wrap at 32
  // bits.
  const std::size_t wanted = static_cast<std::size_t>(size) * size * 4;
  return std::min(wanted, texels.size());
}

void store_half(std::uint8_t* out, std::uint16_t half) {
  out[0] = static_cast<std::uint8_t>(half & 0xFFu);
  out[1] = static_cast<std::uint8_t>(half >> 8);
}

void halves_scalar(const float* in, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) store_half(out + 2 * i, vesk_math::f32_to_binary16(in[i]));
}

#ifdef VESK_HAS_F16C_PATH
// Eight channels at a time; the remainder through the scalar conversion, which rounds the same.
__attribute__((target("avx,f16c"))) void halves_f16c(const float* in, std::size_t count, std::uint8_t* out) {
  // With 20 channels the loop converts 0 to 15 in two rounds and the scalar tail takes the last 4;
  // a vector load at 16 would read past the input.
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 values = _mm256_loadu_ps(in + i);
    const __m128i halves = _mm256_cvtps_ph(values, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // x86 is little-endian, so the lanes are already the upload's byte order.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), halves);
  }
  halves_scalar(in + i, count - i, out + 2 * i);
}
#endif

}  // namespace

CubeMipLayout cube_mip_layout(std::uint32_t size, std::uint32_t mip_count, std::uint32_t format) {
  CubeMipLayout layout{.entries = {}, .total_bytes = 0, .size = size, .mip_count = mip_count, .format = format};
  layout.entries.reserve(static_cast<std::size_t>(mip_count) * 6);
  std::uint64_t offset = 0;
  for (std::uint8_t face = 0; face < 6; ++face) {
    for (std::uint32_t mip = 0; mip < mip_count; ++mip) {
      // Shifting a 32-bit value by 32 or more is undefined, so such levels take side 1 directly.
      // For size 256, mip 3 has side 32, while mip 9 shifts to 0 and is raised to 1.
      const std::uint64_t side = mip < 32 ? std::max<std::uint64_t>(size >> mip, 1) : 1;
      const std::uint64_t bytes = side * side * cube_bytes_per_texel(format);
      layout.entries.push_back({offset, mip, face, bytes});
      // Levels follow each other without padding. With size 4, three mips and 4 bytes per texel, a
      // face takes 64 + 16 + 4 = 84 bytes, so face 1 starts at 84 and the total is 504.
      offset += bytes;
    }
  }
  layout.total_bytes = offset;
  return layout;
}

std::vector<std::uint8_t> pack_face_rgba8(std::span<const float> texels, std::uint32_t size) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4, 0);
  const std::size_t count = channels_present(texels, size);
  for (std::size_t i = 0; i < count; ++i) {
    const float v = texels[i];
    // NaN fails both comparisons of the clamp and would survive it; it packs as 0.
    if (std::isnan(v)) continue;
    // Truncation means 0.5 gives 127.5 and packs as 127, and 0.999 packs as 254.
    const float scaled = std::min(std::max(std::min(std::max(v, 0.0f), 1.0f) * 255.0f, 0.0f), 255.0f);
    out[i] = static_cast<std::uint8_t>(std::trunc(scaled));
  }
  return out;
}

bool f16c_available() {
#ifdef VESK_HAS_F16C_PATH
  // Tested once and kept. Both features are needed, because halves_f16c is compiled for AVX as
  // well as F16C.
  static const bool available = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("avx");
  return available;
#else
  return false;
#endif
}

std::vector<std::uint8_t> pack_face_rgba16f(std::span<const float> texels, std::uint32_t size,
                                            HalfConversion conversion) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 8, 0);
  const std::size_t count = channels_present(texels, size);
#ifdef VESK_HAS_F16C_PATH
  if (conversion == HalfConversion::f16c && f16c_available()) {
    halves_f16c(texels.data(), count, out.data());
    return out;
  }
#endif
  (void)conversion;
  halves_scalar(texels.data(), count, out.data());
  return out;
}

std::vector<std::uint8_t> pack_face_rgba16f(std::span<const float> texels, std::uint32_t size) {
  return pack_face_rgba16f(texels, size, HalfConversion::f16c);
}

std::vector<std::uint8_t> cube_face_bytes(std::span<const std::vector<float>> faces, std::uint32_t format,
                                          std::uint32_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(faces.size() * size * size * cube_bytes_per_texel(format));
  for (const std::vector<float>& face : faces) {
    const std::vector<std::uint8_t> packed =
        format == cube_format_rgba8 ? pack_face_rgba8(face, size) : pack_face_rgba16f(face, size);
    // A face with too few floats still yields a full-size block, so the faces behind it keep their
    // offsets.
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

}  // namespace vesk_render

// A batched build compiles the files after this one in the same unit; the switch is this file's.
#undef VESK_HAS_F16C_PATH
