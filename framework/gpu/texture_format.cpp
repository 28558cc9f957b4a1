/*
 * Three independent lookups over a TextureFormat: whether it is sRGB, how many bytes a block takes
 * in a copy, and which C API code it has. They switch on the kind and look at the ASTC fields only
 * where the result depends on them. An empty optional means there is no single answer, so a caller
 * must check before using the size or code.
 */
#include "framework/gpu/texture_format.h"

namespace vesk_gpu {

// The sRGB kinds are listed by name and the rest fall to the default, so a new sRGB kind that is
// not added here is reported as linear without a warning.
bool is_srgb(TextureFormat format) {
  switch (format.kind) {
    case FormatKind::rgba8_unorm_srgb:
    case FormatKind::bgra8_unorm_srgb:
    case FormatKind::bc1_rgba_unorm_srgb:
    case FormatKind::bc2_rgba_unorm_srgb:
    case FormatKind::bc3_rgba_unorm_srgb:
    case FormatKind::bc7_rgba_unorm_srgb:
    case FormatKind::etc2_rgb8_unorm_srgb:
    case FormatKind::etc2_rgb8a1_unorm_srgb:
    case FormatKind::etc2_rgba8_unorm_srgb: return true;
    // ASTC has one kind for all its variants, so the channel decides. HDR is not sRGB.
    case FormatKind::astc: return format.channel == AstcChannel::unorm_srgb;
    default: return false;
  }
}

// The answer depends on the kind alone. The switch has no default, which lets a compiler warn when
// a new kind is left out.
std::optional<std::uint32_t> format_block_copy_size(TextureFormat format) {
  switch (format.kind) {
    case FormatKind::r8_unorm:
    case FormatKind::r8_uint:
    case FormatKind::stencil8: return 1;
    case FormatKind::rg8_unorm:
    case FormatKind::r16_float:
    case FormatKind::depth16_unorm: return 2;
    case FormatKind::r32_float:
    case FormatKind::r32_uint:
    case FormatKind::rg16_float:
    case FormatKind::rgba8_unorm:
    case FormatKind::rgba8_unorm_srgb:
    case FormatKind::bgra8_unorm:
    case FormatKind::bgra8_unorm_srgb:
    case FormatKind::rgb10a2_unorm:
    case FormatKind::depth32_float: return 4;
    case FormatKind::rgba16_float:
    case FormatKind::rg32_float: return 8;
    case FormatKind::rgba32_float: return 16;
    case FormatKind::depth24_plus:
    // The depth part of these formats has no fixed layout, so a number here would invite wrong
    // buffer arithmetic.
    case FormatKind::depth24_plus_stencil8: return std::nullopt;
    case FormatKind::bc1_rgba_unorm:
    case FormatKind::bc1_rgba_unorm_srgb:
    case FormatKind::etc2_rgb8_unorm:
    case FormatKind::etc2_rgb8_unorm_srgb:
    case FormatKind::etc2_rgb8a1_unorm:
    // These formats pack 4x4 texels into 8 bytes, half a byte per texel. A 16x16 image is 4 by 4
    // blocks, 16 * 8 = 128 bytes.
    case FormatKind::etc2_rgb8a1_unorm_srgb: return 8;
    case FormatKind::bc2_rgba_unorm:
    case FormatKind::bc2_rgba_unorm_srgb:
    case FormatKind::bc3_rgba_unorm:
    case FormatKind::bc3_rgba_unorm_srgb:
    case FormatKind::bc7_rgba_unorm:
    case FormatKind::bc7_rgba_unorm_srgb:
    case FormatKind::etc2_rgba8_unorm:
    case FormatKind::etc2_rgba8_unorm_srgb:
    // An ASTC block is 128 bits whatever its footprint. The block size changes how many texels
    // share the 16 bytes, from 16 at 4x4 to 144 at 12x12, so callers must divide the image size by
    // the footprint themselves.
    case FormatKind::astc: return 16;
  }
  // Reached only by a value outside the enumeration, for instance one made by a cast.
  return std::nullopt;
}

// Translates by name because the two enumerations are numbered differently, so a cast of the kind
// would give the wrong format. For example, rgba8_unorm is sixth in FormatKind while its C code is
// 18.
std::optional<c::WGPUTextureFormat> to_c(TextureFormat format) {
  switch (format.kind) {
    case FormatKind::r8_unorm: return c::WGPUTextureFormat::R8Unorm;
    case FormatKind::r16_float: return c::WGPUTextureFormat::R16Float;
    case FormatKind::rg8_unorm: return c::WGPUTextureFormat::RG8Unorm;
    case FormatKind::r32_float: return c::WGPUTextureFormat::R32Float;
    case FormatKind::r32_uint: return c::WGPUTextureFormat::R32Uint;
    case FormatKind::rgba8_unorm: return c::WGPUTextureFormat::RGBA8Unorm;
    case FormatKind::rgba8_unorm_srgb: return c::WGPUTextureFormat::RGBA8UnormSrgb;
    case FormatKind::bgra8_unorm: return c::WGPUTextureFormat::BGRA8Unorm;
    case FormatKind::bgra8_unorm_srgb: return c::WGPUTextureFormat::BGRA8UnormSrgb;
    case FormatKind::rgb10a2_unorm: return c::WGPUTextureFormat::RGB10A2Unorm;
    case FormatKind::rgba16_float: return c::WGPUTextureFormat::RGBA16Float;
    case FormatKind::rgba32_float: return c::WGPUTextureFormat::RGBA32Float;
    case FormatKind::rg32_float: return c::WGPUTextureFormat::RG32Float;
    case FormatKind::rg16_float: return c::WGPUTextureFormat::RG16Float;
    case FormatKind::r8_uint: return c::WGPUTextureFormat::R8Uint;
    case FormatKind::stencil8: return c::WGPUTextureFormat::Stencil8;
    case FormatKind::depth16_unorm: return c::WGPUTextureFormat::Depth16Unorm;
    case FormatKind::depth24_plus: return c::WGPUTextureFormat::Depth24Plus;
    case FormatKind::depth24_plus_stencil8: return c::WGPUTextureFormat::Depth24PlusStencil8;
    case FormatKind::depth32_float: return c::WGPUTextureFormat::Depth32Float;
    case FormatKind::bc1_rgba_unorm: return c::WGPUTextureFormat::BC1RGBAUnorm;
    case FormatKind::bc1_rgba_unorm_srgb: return c::WGPUTextureFormat::BC1RGBAUnormSrgb;
    case FormatKind::bc2_rgba_unorm: return c::WGPUTextureFormat::BC2RGBAUnorm;
    case FormatKind::bc2_rgba_unorm_srgb: return c::WGPUTextureFormat::BC2RGBAUnormSrgb;
    case FormatKind::bc3_rgba_unorm: return c::WGPUTextureFormat::BC3RGBAUnorm;
    case FormatKind::bc3_rgba_unorm_srgb: return c::WGPUTextureFormat::BC3RGBAUnormSrgb;
    case FormatKind::bc7_rgba_unorm: return c::WGPUTextureFormat::BC7RGBAUnorm;
    case FormatKind::bc7_rgba_unorm_srgb: return c::WGPUTextureFormat::BC7RGBAUnormSrgb;
    case FormatKind::etc2_rgb8_unorm: return c::WGPUTextureFormat::ETC2RGB8Unorm;
    case FormatKind::etc2_rgb8_unorm_srgb: return c::WGPUTextureFormat::ETC2RGB8UnormSrgb;
    case FormatKind::etc2_rgb8a1_unorm: return c::WGPUTextureFormat::ETC2RGB8A1Unorm;
    case FormatKind::etc2_rgb8a1_unorm_srgb: return c::WGPUTextureFormat::ETC2RGB8A1UnormSrgb;
    case FormatKind::etc2_rgba8_unorm: return c::WGPUTextureFormat::ETC2RGBA8Unorm;
    case FormatKind::etc2_rgba8_unorm_srgb: return c::WGPUTextureFormat::ETC2RGBA8UnormSrgb;
    case FormatKind::astc:
      // Must come before the arithmetic, which would otherwise give an HDR format the code of the
      // plain unorm one.
      if (format.channel == AstcChannel::hdr) return std::nullopt;
      // Each block takes two codes, unorm then sRGB, so this depends on AstcBlock being in the
      // same order as the C codes. For b5x4 with sRGB it is 68 + 2 * 1 + 1 = 71. Reordering
      // AstcBlock would silently select other formats.
      return static_cast<c::WGPUTextureFormat>(static_cast<std::uint32_t>(c::WGPUTextureFormat::ASTC4x4Unorm) +
                                               2 * static_cast<std::uint32_t>(format.block) +
                                               (format.channel == AstcChannel::unorm_srgb ? 1 : 0));
  }
  return std::nullopt;
}

}  // namespace vesk_gpu
