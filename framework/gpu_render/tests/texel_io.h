/*
 * Packs float texels into the bytes of a texture, uploads them, and later copies a texture back
 * and unpacks it into the same float form. Both directions pick between 8 and 4 bytes per texel by
 * the format alone, so the format passed for reading must be the one the texture was made with. A
 * failed readback is recorded as a test failure and gives an empty vector, so check the size
 * before indexing.
 */
#pragma once
// Small textures written from and read back into plain numbers, for the composite and LUT tests:
// RGBA8 bytes and RGBA16Float halves in, floats out.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/math/binary16.h"

namespace vesk_render_testing {

using Texel = std::array<float, 4>;

// The value of binary16 bits, to read back half-float targets.
inline float binary16_value(std::uint16_t bits) {
  const float sign = (bits & 0x8000u) != 0 ? -1.0f : 1.0f;
  const int exponent = (bits >> 10) & 0x1F;
  const int mantissa = bits & 0x3FF;
  // The top exponent is reserved: a zero mantissa means infinity, anything else NaN.
  if (exponent == 0x1F) return mantissa != 0 ? NAN : sign * INFINITY;
  // Subnormals have no implicit leading one, so bits 0x0001 give 2^-24; a zero mantissa gives a
  // zero that keeps its sign.
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
  // Adding 1024 restores the implicit one: 0x3C00 has exponent 15 and mantissa 0, so 1024 * 2^-10
  // = 1.
  return sign * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

// Every other format is handled as four 8-bit channels.
inline bool is_half_format(vesk_gpu::c::WGPUTextureFormat format) {
  return format == vesk_gpu::c::WGPUTextureFormat::RGBA16Float;
}

// A width × height texture of `format` (RGBA8 kinds or RGBA16Float) filled with `texels`, row by row.
inline vesk_gpu::TextureHandle texture_of(const vesk_render::GpuContext& context, vesk_gpu::c::WGPUTextureFormat format,
                                          std::uint32_t width, std::uint32_t height, const std::vector<Texel>& texels,
                                          vesk_gpu::c::WGPUFlags extra_usage = 0) {
  namespace c = vesk_gpu::c;
  const auto texture = context.device.create_texture(
      {.label = "test-texture",
       .usage = c::texture_usage::CopyDst | c::texture_usage::CopySrc | c::texture_usage::TextureBinding | extra_usage,
       .width = width,
       .height = height,
       .format = format});
  const std::uint32_t texel_bytes = is_half_format(format) ? 8 : 4;
  // Starts zeroed, so a list shorter than the texture leaves the remaining texels at 0; surplus
  // texels are ignored by the loop.
  std::vector<std::byte> bytes(std::size_t{width} * height * texel_bytes);
  for (std::size_t i = 0; i < texels.size() && i < std::size_t{width} * height; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (texel_bytes == 8) {
        const std::uint16_t half = vesk_math::f32_to_binary16(texels[i][k]);
        std::memcpy(bytes.data() + i * 8 + k * 2, &half, 2);
      } else {
        // fmax returns the number when the other operand is NaN, so NaN is stored as 0. An input
        // of 0.5 becomes 127.5 and rounds to 128.
        const float unit = std::fmin(std::fmax(texels[i][k], 0.0f), 1.0f);
        bytes[i * 4 + k] = static_cast<std::byte>(std::lround(unit * 255.0f));
      }
    }
  }
  context.device.write_texture(texture, bytes, width * texel_bytes, width, height);
  return texture;
}

// The texture's texels: RGBA8 as bytes / 255, RGBA16Float decoded.
inline std::vector<Texel> texels_of(const vesk_render::GpuContext& context, const vesk_gpu::TextureHandle& texture,
                                    vesk_gpu::c::WGPUTextureFormat format, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t layers = 1) {
  const std::uint32_t texel_bytes = is_half_format(format) ? 8 : 4;
  auto pending = vesk_render::gpu_readback_copy(
      context, {.texture = texture, .layers = layers, .width = width, .height = height, .bytes_per_texel = texel_bytes});
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<Texel> texels(bytes->size() / texel_bytes);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (texel_bytes == 8) {
        std::uint16_t half = 0;
        std::memcpy(&half, bytes->data() + i * 8 + k * 2, 2);
        texels[i][k] = binary16_value(half);
      } else {
        // The stored byte is only scaled, so an sRGB target gives its encoded values, not linear
        // ones.
        texels[i][k] = static_cast<float>(std::to_integer<int>((*bytes)[i * 4 + k])) / 255.0f;
      }
    }
  }
  return texels;
}

inline void expect_texel_near(const Texel& got, const Texel& want, float tolerance, const std::string& where) {
  // Channels are compared separately, so one failure does not hide the others.
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(got[k], want[k], tolerance) << where << ", channel " << k;
  }
}

}  // namespace vesk_render_testing
