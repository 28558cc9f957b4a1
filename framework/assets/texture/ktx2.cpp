/*
 * Reads a KTX2 file into a Texture. read_ktx2_header checks the fixed header and every byte range
 * it names, so the later steps can slice the input without testing again. decode_ktx2 then maps
 * the format, checks the device capability, works out dimension and layer count, and copies or
 * inflates each level. The shape must be set before the levels are read, because it supplies the
 * size limit for Zstandard output. The finished texture is validated before mips are generated
 * from it.
 */
#include "framework/assets/texture/ktx2.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "framework/assets/texture/mips.h"
#include "framework/base/little_endian.h"

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;

// The 12-byte identifier, nine 32-bit fields, four 32-bit offsets and lengths, and two 64-bit
// ones: 12 + 36 + 16 + 16 = 80. The level index starts right after.
constexpr std::size_t kKtx2HeaderBytes = 80;
constexpr std::size_t kKtx2LevelEntryBytes = 24;
constexpr std::uint32_t kAstcLdrFirstVkFormat = 157;
// The range 157 to 184 holds 28 values, a linear and an sRGB one for each of 14 block sizes.
constexpr std::uint32_t kAstcLdrLastVkFormat = 184;
constexpr std::uint32_t kAstcHdrFirstVkFormat = 1000066000;
constexpr std::uint8_t kColourModelEtc1s = 163;
constexpr std::uint8_t kColourModelUastc = 166;

std::uint32_t ktx2_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return vesk::load_le<std::uint32_t>(bytes, at);
}

std::uint64_t ktx2_u64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return vesk::load_le<std::uint64_t>(bytes, at);
}

TextureError ktx2_malformed(std::string message) {
  TextureError error;
  error.kind = TextureError::Kind::Ktx2;
  error.message = std::move(message);
  return error;
}

TextureError ktx2_end_of_buffer() { return ktx2_malformed("unexpected end of buffer"); }

// Testing offset first keeps total - offset from wrapping, and offset + length is never formed
// because two 64-bit fields could overflow it. With total 120 and offset 100, a length up to 20
// fits; an empty range at offset 120 fits too.
bool ktx2_range_fits(std::uint64_t offset, std::uint64_t length, std::size_t total) {
  return offset <= total && length <= total - offset;
}

struct Ktx2LevelEntry {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t uncompressed_length = 0;
};

struct Ktx2Header {
  std::uint32_t vk_format = 0;
  std::uint32_t pixel_width = 0, pixel_height = 0, pixel_depth = 0;
  std::uint32_t layer_count = 0, face_count = 0, level_count = 0;
  std::uint32_t scheme = 0;
  std::optional<std::uint8_t> colour_model;  // of the first basic descriptor block
  std::vector<Ktx2LevelEntry> levels;        // max(1, levelCount) entries, every range inside the input
};

// Checks sizes before each read and returns at the first failure. Only structure is judged here:
// an unknown format or scheme passes through for decode_ktx2 to report.
std::expected<Ktx2Header, TextureError> read_ktx2_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kKtx2HeaderBytes) return std::unexpected(ktx2_end_of_buffer());
  if (std::memcmp(bytes.data(), kKtx2Identifier, sizeof kKtx2Identifier) != 0) {
    return std::unexpected(ktx2_malformed("unexpected magic numbers"));
  }
  Ktx2Header header;
  header.vk_format = ktx2_u32(bytes, 12);
  header.pixel_width = ktx2_u32(bytes, 20);
  header.pixel_height = ktx2_u32(bytes, 24);
  header.pixel_depth = ktx2_u32(bytes, 28);
  header.layer_count = ktx2_u32(bytes, 32);
  header.face_count = ktx2_u32(bytes, 36);
  header.level_count = ktx2_u32(bytes, 40);
  header.scheme = ktx2_u32(bytes, 44);
  if (header.pixel_width == 0) return std::unexpected(ktx2_malformed("zero pixel width"));
  if (header.face_count == 0) return std::unexpected(ktx2_malformed("zero face count"));

  // A level count of 0 still has one index entry. The 32-bit count times 24 fits in 64 bits, and
  // the range check comes before the reserve below, so a huge count in a small file cannot cause a
  // large allocation: 1000 bytes have room for at most 38 entries.
  const std::uint64_t entries = std::max<std::uint32_t>(1, header.level_count);
  if (!ktx2_range_fits(kKtx2HeaderBytes, entries * kKtx2LevelEntryBytes, bytes.size())) {
    return std::unexpected(ktx2_end_of_buffer());
  }
  const std::uint64_t dfd_offset = ktx2_u32(bytes, 48), dfd_length = ktx2_u32(bytes, 52);
  const std::uint64_t kvd_offset = ktx2_u32(bytes, 56), kvd_length = ktx2_u32(bytes, 60);
  const std::uint64_t sgd_offset = ktx2_u64(bytes, 64), sgd_length = ktx2_u64(bytes, 72);
  if (!ktx2_range_fits(dfd_offset, dfd_length, bytes.size()) || !ktx2_range_fits(kvd_offset, kvd_length, bytes.size()) ||
      !ktx2_range_fits(sgd_offset, sgd_length, bytes.size())) {
    return std::unexpected(ktx2_end_of_buffer());
  }
  // The descriptor: its total size, then basic blocks of a 24-byte header and 16-byte samples.
  // Only the first block's colour model is read, but the block must lie inside the descriptor.
  if (dfd_length > 0) {
    // 4 bytes of total size plus one 24-byte block header; this minimum is what keeps the reads at
    // block + 6 to block + 8 inside the input.
    if (dfd_length < 4 + 24) return std::unexpected(ktx2_end_of_buffer());
    const std::size_t block = static_cast<std::size_t>(dfd_offset) + 4;
    // The block size is a little-endian 16-bit value. A block with four samples has 24 + 4 * 16 =
    // 88 bytes, so the descriptor must be at least 92 bytes long.
    const std::uint64_t block_size = std::uint64_t{bytes[block + 6]} | std::uint64_t{bytes[block + 7]} << 8;
    if (block_size > dfd_length - 4) return std::unexpected(ktx2_end_of_buffer());
    header.colour_model = bytes[block + 8];
  }
  header.levels.reserve(static_cast<std::size_t>(entries));
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = kKtx2HeaderBytes + i * kKtx2LevelEntryBytes;
    const Ktx2LevelEntry entry{ktx2_u64(bytes, at), ktx2_u64(bytes, at + 8), ktx2_u64(bytes, at + 16)};
    // decode_ktx2 takes subspans from these entries without checking again, so an entry must not
    // be stored before this test.
    if (!ktx2_range_fits(entry.offset, entry.length, bytes.size())) return std::unexpected(ktx2_end_of_buffer());
    header.levels.push_back(entry);
  }
  return header;
}

// Used only in the error for schemes that are not decoded; 0 and 2 are handled by decode_ktx2 and
// do not get here.
std::string supercompression_name(std::uint32_t scheme) {
  if (scheme == 1) return "BasisLZ";
  if (scheme == 3) return "ZLIB";
  return fmt::format("SupercompressionScheme({})", scheme);
}

bool capability_for(CompressionFamily family, const TextureCapabilities& capabilities) {
  switch (family) {
    case CompressionFamily::Bc: return capabilities.bc;
    case CompressionFamily::AstcLdr: return capabilities.astc_ldr;
    case CompressionFamily::AstcHdr: return capabilities.astc_hdr;
    case CompressionFamily::Etc2: return capabilities.etc2;
  }
  return false;
}

// What the frames can produce: the sum of their declared content sizes, or no bound (the largest
// u64) when a frame does not declare one.
std::expected<std::uint64_t, std::string> zstd_content_bound(std::span<const std::uint8_t> frames) {
  std::uint64_t total = 0;
  while (!frames.empty()) {
    // Two frames that declare 1000 and 24 bytes give a bound of 1024. The compressed size found
    // next is the step to the following frame, and it fails if the frame runs past the end of the
    // data.
    const unsigned long long content = ZSTD_getFrameContentSize(frames.data(), frames.size());
    if (content == ZSTD_CONTENTSIZE_ERROR) return std::unexpected(std::string("a frame header does not parse"));
    const std::size_t frame_bytes = ZSTD_findFrameCompressedSize(frames.data(), frames.size());
    if (ZSTD_isError(frame_bytes)) return std::unexpected(std::string(ZSTD_getErrorName(frame_bytes)));
    // A sum that overflows is treated like an undeclared size. The remaining frames are not looked
    // at then, so errors in them surface only while decompressing.
    if (content == ZSTD_CONTENTSIZE_UNKNOWN || __builtin_add_overflow(total, content, &total)) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    frames = frames.subspan(frame_bytes);
  }
  return total;
}

// Zstandard: the buffer is the declared length, but never more than the level can validly hold nor
// more than the frames can produce, since the declared length is an unchecked 64-bit field.
std::expected<std::vector<std::uint8_t>, TextureError> inflate_zstd_level(std::span<const std::uint8_t> frames,
                                                                         const Ktx2LevelEntry& entry,
                                                                         const Texture& shape, std::size_t level) {
  // No frames means no bytes, not an error at this point; decode_ktx2 validates the texture once
  // all levels are in.
  if (frames.empty()) return std::vector<std::uint8_t>{};
  const auto zstd_failed = [level](std::string reason) {
    TextureError error;
    error.kind = TextureError::Kind::Zstd;
    error.level = level;
    error.message = std::move(reason);
    return error;
  };
  const std::uint64_t expected = shape.expected_level_bytes(level);
  const auto bound = zstd_content_bound(frames);
  if (!bound) return std::unexpected(zstd_failed(bound.error()));
  // With a declared length of 2^40, an expected size of 65536 and frames that declare 65536, the
  // capacity is 65536.
  const std::uint64_t capacity = std::min({entry.uncompressed_length, expected, *bound});
  // The buffer grows with what the frames produce, never past `capacity`: a header can claim a huge
  // level (its dimensions and its length are both unchecked fields) behind a few bytes of frames
  // that declare no content size.
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!context) return std::unexpected(zstd_failed("out of memory"));
  constexpr std::uint64_t kFirstChunk = std::uint64_t{1} << 20;
  // Starts at 1 MiB or less and doubles on demand: a capacity of 5 MiB is reached through 1, 2, 4
  // and 5 MiB, and only if the frames really produce that much.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(capacity, kFirstChunk)));
  ZSTD_inBuffer input{frames.data(), frames.size(), 0};
  std::size_t produced = 0;
  while (input.pos < input.size) {
    // Input is left but the buffer is full, so it has to grow before the next call, which could
    // otherwise make no progress.
    if (produced == buffer.size()) {
      if (buffer.size() >= capacity) {
        // At capacity the error depends on the cause: a declared length above the expected size is
        // reported as a wrong level size, anything else as zstd's own "destination too small"
        // error.
        if (entry.uncompressed_length > expected) {
          return std::unexpected(TextureError::level_size(level, shape.format, expected, entry.uncompressed_length));
        }
        // zstd encodes an error as its negated code cast to size_t, which is the form
        // ZSTD_getErrorName takes.
        return std::unexpected(zstd_failed(ZSTD_getErrorName(static_cast<std::size_t>(-ZSTD_error_dstSize_tooSmall))));
      }
      buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(capacity, std::uint64_t{buffer.size()} * 2)));
    }
    // Starting the output at produced appends to what earlier rounds wrote. The structure is
    // rebuilt each time because resize may have moved the buffer.
    ZSTD_outBuffer output{buffer.data(), buffer.size(), produced};
    // Returns 0 when a frame is complete; if input is left, the next round starts the following
    // frame with the same context.
    const std::size_t status = ZSTD_decompressStream(context.get(), &output, &input);
    if (ZSTD_isError(status)) return std::unexpected(zstd_failed(ZSTD_getErrorName(status)));
    produced = output.pos;
    // A frame that ended exactly as the input did is whole; one that is still open wants more input.
    if (input.pos == input.size && status != 0) return std::unexpected(zstd_failed("truncated frame"));
  }
  // Drops the unused tail, whose zero bytes would otherwise count as level data.
  buffer.resize(produced);
  return buffer;
}

}  // namespace

std::optional<TextureFormat> texture_format_of_vk_format(std::uint32_t vk_format) {
  if (vk_format >= kAstcLdrFirstVkFormat && vk_format <= kAstcLdrLastVkFormat) {
    // Even differences are linear and odd ones sRGB, and half the difference is the block index:
    // 157 gives block 0 linear, 158 block 0 sRGB and 184 block 13 sRGB. This relies on AstcBlock
    // listing the block sizes in the order of the VkFormat values.
    const std::uint32_t difference = vk_format - kAstcLdrFirstVkFormat;
    return TextureFormat::astc(static_cast<AstcBlock>(difference / 2),
                               difference % 2 == 0 ? AstcChannel::Unorm : AstcChannel::UnormSrgb);
  }
  // The first comparison keeps the subtraction from wrapping for smaller values. There is one HDR
  // value per block size, so the difference is the block index itself.
  if (vk_format >= kAstcHdrFirstVkFormat && vk_format - kAstcHdrFirstVkFormat <= 13) {
    return TextureFormat::astc(static_cast<AstcBlock>(vk_format - kAstcHdrFirstVkFormat), AstcChannel::Hdr);
  }
  switch (vk_format) {
    case 9: return TextureFormat{FK::R8Unorm};
    case 16: return TextureFormat{FK::Rg8Unorm};
    case 37: return TextureFormat{FK::Rgba8Unorm};
    case 43: return TextureFormat{FK::Rgba8UnormSrgb};
    case 97: return TextureFormat{FK::Rgba16Float};
    case 109: return TextureFormat{FK::Rgba32Float};
    case 133: return TextureFormat{FK::Bc1RgbaUnorm};
    case 134: return TextureFormat{FK::Bc1RgbaUnormSrgb};
    case 137: return TextureFormat{FK::Bc3RgbaUnorm};
    case 138: return TextureFormat{FK::Bc3RgbaUnormSrgb};
    case 139: return TextureFormat{FK::Bc4RUnorm};
    case 141: return TextureFormat{FK::Bc5RgUnorm};
    case 143: return TextureFormat{FK::Bc6hRgbUfloat};
    case 145: return TextureFormat{FK::Bc7RgbaUnorm};
    case 146: return TextureFormat{FK::Bc7RgbaUnormSrgb};
    case 147: return TextureFormat{FK::Etc2Rgb8Unorm};
    case 148: return TextureFormat{FK::Etc2Rgb8UnormSrgb};
    case 151: return TextureFormat{FK::Etc2Rgba8Unorm};
    case 152: return TextureFormat{FK::Etc2Rgba8UnormSrgb};
    case 153: return TextureFormat{FK::EacR11Unorm};
    case 155: return TextureFormat{FK::EacRg11Unorm};
    default: return std::nullopt;
  }
}

std::expected<Texture, TextureError> decode_ktx2(std::span<const std::uint8_t> bytes, const TextureSettings& settings) {
  auto header = read_ktx2_header(bytes);
  if (!header) return std::unexpected(header.error());

  const auto format = texture_format_of_vk_format(header->vk_format);
  if (!format) {
    // Basis Universal data carries no VkFormat, so 0 together with the BasisLZ scheme or one of
    // the two colour models gets its own error. A 0 without any of these signs is reported as an
    // unsupported format.
    const bool basis = header->vk_format == 0 &&
                       (header->scheme == 1 || header->colour_model == kColourModelUastc ||
                        header->colour_model == kColourModelEtc1s);
    TextureError error;
    error.kind = basis ? TextureError::Kind::BasisTranscoderDisabled : TextureError::Kind::UnsupportedVkFormat;
    error.vk_format = basis ? 0 : header->vk_format;
    return std::unexpected(error);
  }
  // A format without a compression family needs no capability. The check precedes the level loop,
  // so no data is inflated for a texture the device cannot sample.
  if (const auto family = format->family(); family && !capability_for(*family, settings.capabilities)) {
    TextureError error = TextureError::with_format(TextureError::Kind::MissingCapability, *format, TextureDimension::D2);
    error.family = *family;
    return std::unexpected(error);
  }

  // A pixel height of 0, which KTX2 uses for one-dimensional textures, becomes 1.
  Texture texture{.format = *format, .width = header->pixel_width, .height = std::max(1u, header->pixel_height), .levels = {}};
  // A nonzero depth decides for D3 alone; the layer and face counts are not looked at then.
  if (header->pixel_depth != 0) {
    texture.dimension = TextureDimension::D3;
    texture.depth_or_layers = header->pixel_depth;
  } else {
    // A layer count of 0 means "not an array" and counts as 1. A cube array with 4 layers has 4 *
    // 6 = 24 images, while 2^31 layers with 2 faces make 2^32, which would wrap to 0 in 32 bits.
    const std::uint64_t images = std::uint64_t{std::max(1u, header->layer_count)} * header->face_count;
    // The record keeps 32 bits; a wrapped count could match a small level.
    if (images > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(ktx2_malformed("layer count times face count exceeds 32 bits"));
    }
    texture.depth_or_layers = static_cast<std::uint32_t>(images);
    const bool cube = header->face_count == 6;
    const bool array = header->layer_count != 0;
    texture.dimension = cube ? (array ? TextureDimension::CubeArray : TextureDimension::Cube)
                             : (array ? TextureDimension::D2Array : TextureDimension::D2);
  }

  if (header->scheme != 0 && header->scheme != 2) {
    TextureError error;
    error.kind = TextureError::Kind::UnsupportedSupercompression;
    error.message = supercompression_name(header->scheme);
    return std::unexpected(error);
  }
  texture.levels.reserve(header->levels.size());
  for (std::size_t i = 0; i < header->levels.size(); ++i) {
    const Ktx2LevelEntry& entry = header->levels[i];
    const auto range = bytes.subspan(static_cast<std::size_t>(entry.offset), static_cast<std::size_t>(entry.length));
    // Without supercompression the stored range is the level itself, and the entry's uncompressed
    // length is not consulted.
    if (header->scheme == 0) {
      texture.levels.emplace_back(range.begin(), range.end());
      continue;
    }
    auto level = inflate_zstd_level(range, entry, texture, i);
    if (!level) return std::unexpected(level.error());
    texture.levels.push_back(std::move(*level));
  }
  if (auto valid = texture.validate(); !valid) return std::unexpected(valid.error());

  const bool rgba8 = format->kind == FK::Rgba8Unorm || format->kind == FK::Rgba8UnormSrgb;
  const bool flat = texture.dimension == TextureDimension::D2 || texture.dimension == TextureDimension::D2Array;
  // generate_mipmaps returns an error for other formats and dimensions, so these tests let such
  // textures load with the levels they have even when mips are requested. A file that brings
  // several levels keeps its own.
  if (settings.mipmaps && rgba8 && flat && texture.levels.size() == 1) {
    if (auto mipped = generate_mipmaps(texture, settings.usage); !mipped) return std::unexpected(mipped.error());
  }
  return texture;
}

}  // namespace vesk_assets::texture
