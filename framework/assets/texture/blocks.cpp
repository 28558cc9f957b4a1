/*
 * Expands the first mip level of a block-compressed 2D texture into a plain RGBA8 texture. The
 * entry point checks shape, format and decoded size before allocating, then walks the blocks in
 * row order, decodes each into a small buffer and copies the visible part into the image. ASTC
 * blocks go through astcenc with a context cached per thread, while the 4 x 4 formats go to the
 * block decoders of this namespace. The sRGB and linear variants share the same decoding and
 * differ in the flag given to the result, and for ASTC in the codec profile.
 */
#include "framework/assets/texture/blocks.h"

#include <astcenc.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/assets/texture/block_decoders.h"

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;

constexpr std::array<std::uint8_t, 4> kAstcErrorColour{255, 0, 255, 255};
// Sizes the scratch buffer for a 12 x 12 footprint, 576 bytes of RGBA8. Larger footprints would
// overrun it.
constexpr std::uint32_t kLargestAstcSide = 12;

// Lets unique_ptr release contexts through the library's own free function, which happens when the
// owning thread ends and its map is destroyed.
struct AstcContextFree {
  void operator()(astcenc_context* context) const { astcenc_context_free(context); }
};
using AstcContext = std::unique_ptr<astcenc_context, AstcContextFree>;

// Making a context builds the footprint's tables, so each thread keeps one per footprint and
// profile; a context decodes one image at a time, which a thread's own context always does.
astcenc_context* astc_context_for(AstcBlock block, bool srgb) {
  thread_local std::map<std::pair<AstcBlock, bool>, AstcContext> contexts;
  // The lookup inserts an empty slot for a new key. If setup fails the slot stays empty, so the
  // caller gets null and the next call tries again.
  auto& slot = contexts[{block, srgb}];
  if (!slot) {
    const auto [block_w, block_h] = TextureFormat::astc(block, AstcChannel::Unorm).block_dimensions();
    astcenc_config config{};
    // The decompress-only flag means these contexts cannot be used for encoding. The depth of 1
    // selects 2D footprints.
    if (astcenc_config_init(srgb ? ASTCENC_PRF_LDR_SRGB : ASTCENC_PRF_LDR, block_w, block_h, 1, ASTCENC_PRE_FASTEST,
                            ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS) {
      return nullptr;
    }
    astcenc_context* made = nullptr;
    if (astcenc_context_alloc(&config, 1, &made) != ASTCENC_SUCCESS) return nullptr;
    slot.reset(made);
  }
  // The map keeps ownership; callers must not free the pointer or hand it to another thread.
  return slot.get();
}

// Decodes one ASTC block into `texels` (block_w x block_h RGBA8); false paints the error colour.
bool decode_astc_block(astcenc_context* context, const std::uint8_t* block, std::uint32_t block_w,
                       std::uint32_t block_h, std::uint8_t* texels) {
  // An illegal encoding is reported through is_error_block while the call itself succeeds, so both
  // the status and the flag have to be tested.
  astcenc_block_info info{};
  if (astcenc_get_block_info(context, block, &info) != ASTCENC_SUCCESS || info.is_error_block) return false;
  void* slice = texels;
  // The image is exactly one block in size, so its rows are tightly packed at block_w * 4 bytes.
  // The library takes an array of slice pointers, hence the address of a single pointer.
  astcenc_image image{block_w, block_h, 1, ASTCENC_TYPE_U8, &slice};
  const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  const bool decoded = astcenc_decompress_image(context, block, 16, &image, &identity, 0) == ASTCENC_SUCCESS;
  // The context must be reset before it decodes another image, and here every block is an image of
  // its own. The reset runs whether or not decoding succeeded.
  astcenc_decompress_reset(context);
  return decoded;
}

bool blocks_have_software_decoder(TextureFormat format) {
  switch (format.kind) {
    case FK::Bc1RgbaUnorm:
    case FK::Bc1RgbaUnormSrgb:
    case FK::Bc3RgbaUnorm:
    case FK::Bc3RgbaUnormSrgb:
    case FK::Bc7RgbaUnorm:
    case FK::Bc7RgbaUnormSrgb:
    case FK::Etc2Rgb8Unorm:
    case FK::Etc2Rgb8UnormSrgb:
    case FK::Etc2Rgba8Unorm:
    case FK::Etc2Rgba8UnormSrgb:
      return true;
    case FK::Astc:
      // ASTC has one kind for all channel types, so the HDR case has to be excluded by channel.
      return format.channel != AstcChannel::Hdr;
    default:
      return false;
  }
}

void decode_four_by_four_block(FK kind, const std::uint8_t* block, BlockTexels& texels) {
  switch (kind) {
    case FK::Bc1RgbaUnorm:
    case FK::Bc1RgbaUnormSrgb: decode_bc1_block(block, texels); break;
    case FK::Bc3RgbaUnorm:
    case FK::Bc3RgbaUnormSrgb: decode_bc3_block(block, texels); break;
    case FK::Bc7RgbaUnorm:
    case FK::Bc7RgbaUnormSrgb: decode_bc7_block(block, texels); break;
    case FK::Etc2Rgb8Unorm:
    case FK::Etc2Rgb8UnormSrgb: decode_etc2_rgb_block(block, texels); break;
    // Handles the two ETC2 RGBA kinds, but would also accept any other kind, so callers must first
    // filter with blocks_have_software_decoder and route ASTC elsewhere.
    default: decode_etc2_rgba_block(block, texels); break;
  }
}

}  // namespace

std::expected<Texture, TextureError> decode_texture_blocks(const Texture& texture) {
  const auto unsupported = [&texture](TextureDimension dimension) {
    return std::unexpected(TextureError::with_format(TextureError::Kind::DecodeUnsupported, texture.format, dimension));
  };
  if (texture.dimension != TextureDimension::D2 || texture.depth_or_layers != 1) return unsupported(texture.dimension);
  if (texture.levels.empty()) return unsupported(TextureDimension::D2);
  const bool linear = !texture.format.is_srgb();
  // Has to precede the decoder check, which returns false for RGBA8.
  if (texture.format.kind == FK::Rgba8Unorm || texture.format.kind == FK::Rgba8UnormSrgb) {
    return Texture::new_rgba8(texture.width, texture.height, texture.levels.front(), linear);
  }
  if (!blocks_have_software_decoder(texture.format)) return unsupported(TextureDimension::D2);

  // The size comes from fields nobody may have validated (packed bodies are not), so it is checked
  // before anything is allocated.
  std::uint64_t pixel_bytes = 0;
  // The product is formed in 64 bits and the factor 4 is checked for overflow. The limit itself is
  // allowed: 16384 x 8192 pixels is exactly 512 MiB and passes.
  if (__builtin_mul_overflow(std::uint64_t{texture.width} * texture.height, 4, &pixel_bytes) ||
      pixel_bytes > kSoftwareDecodeLimitBytes) {
    return std::unexpected(
        TextureError::image(fmt::format("decoded size {}x{} exceeds 512 MiB", texture.width, texture.height)));
  }
  // Zero-filled, which is what leaves blocks missing from the level transparent black.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixel_bytes));
  const auto [block_w, block_h] = texture.format.block_dimensions();
  const std::uint32_t block_bytes = texture.format.block_bytes();
  const std::vector<std::uint8_t>& level = texture.levels.front();
  // Rounds up so that a partial block at the edge counts: a width of 10 with 4-wide blocks gives
  // (10 + 3) / 4 = 3.
  const std::uint64_t blocks_per_row = (std::uint64_t{texture.width} + block_w - 1) / block_w;
  const std::uint64_t rows_of_blocks = (std::uint64_t{texture.height} + block_h - 1) / block_h;
  // Takes the smaller of the blocks present and the blocks needed, so a short level is not read
  // past its end and surplus data is ignored. A trailing partial block is dropped by the division.
  // A zero width or height gives no blocks, so the modulo by blocks_per_row is never reached with
  // zero.
  const std::uint64_t block_count = std::min<std::uint64_t>(level.size() / block_bytes, blocks_per_row * rows_of_blocks);

  astcenc_context* astc = nullptr;
  if (texture.format.kind == FK::Astc) {
    astc = astc_context_for(texture.format.block, texture.format.channel == AstcChannel::UnormSrgb);
    if (astc == nullptr) return std::unexpected(TextureError::image("the ASTC decoder could not be set up"));
  }
  std::array<std::uint8_t, kLargestAstcSide * kLargestAstcSide * 4> scratch{};
  BlockTexels four_by_four{};
  for (std::uint64_t k = 0; k < block_count; ++k) {
    const std::uint8_t* block = level.data() + k * block_bytes;
    const std::uint8_t* texels = scratch.data();
    if (astc != nullptr) {
      if (!decode_astc_block(astc, block, block_w, block_h, scratch.data())) {
        // Repaints the whole footprint, as scratch may still hold texels of an earlier block.
        for (std::size_t t = 0; t < std::size_t{block_w} * block_h; ++t) {
          std::copy(kAstcErrorColour.begin(), kAstcErrorColour.end(), scratch.begin() + static_cast<std::ptrdiff_t>(t * 4));
        }
      }
    } else {
      decode_four_by_four_block(texture.format.kind, block, four_by_four);
      texels = four_by_four.data();
    }
    // Only the part of an edge block inside the image is kept.
    const std::uint64_t x0 = block_w * (k % blocks_per_row);
    const std::uint64_t y0 = block_h * (k / blocks_per_row);
    // The block count keeps x0 below the width, so the subtraction cannot wrap. At width 10 and x0
    // = 8 only 2 columns are copied.
    const std::uint64_t columns = std::min<std::uint64_t>(block_w, texture.width - x0);
    const std::uint64_t rows = std::min<std::uint64_t>(block_h, texture.height - y0);
    for (std::uint64_t j = 0; j < rows; ++j) {
      // The source advances by the full block width even when fewer columns are kept, while the
      // destination advances by the image width.
      const std::uint8_t* from = texels + j * block_w * 4;
      std::uint8_t* to = pixels.data() + ((y0 + j) * texture.width + x0) * 4;
      std::copy_n(from, columns * 4, to);
    }
  }
  return Texture::new_rgba8(texture.width, texture.height, std::move(pixels), linear);
}

}  // namespace vesk_assets::texture
