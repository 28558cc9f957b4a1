#include "framework/assets/meshopt/vertex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "framework/base/little_endian.h"

namespace vesk_assets::meshopt {
namespace {

constexpr std::size_t kVertexBlockBytes = 8192;
constexpr std::size_t kVertexMaxBlockElements = 256;
constexpr std::size_t kVertexGroupValues = 16;
// The largest bit-packed group: 8 packed bytes at width 4 and 16 extra bytes, one per value.
constexpr std::size_t kVertexGroupMargin = 24;

MeshoptError vertex_truncated() { return {MeshoptError::Truncated{StreamKind::Vertex}}; }

bool vertex_stride_valid(std::size_t stride) { return stride >= 4 && stride <= 256 && stride % 4 == 0; }

std::size_t vertex_block_size(std::size_t stride) {
  return std::min(kVertexBlockBytes / stride / kVertexGroupValues * kVertexGroupValues, kVertexMaxBlockElements);
}

// What the header and tail say, checked before any block is read.
struct VertexStreamLayout {
  unsigned version = 0;
  std::size_t tail_size = 0;
  std::size_t tail_pad = 0;
  const std::uint8_t* initial = nullptr;   // `stride` bytes: the element deltas start from
  const std::uint8_t* channels = nullptr;  // version 1: one byte per 4-byte column group
};

std::expected<VertexStreamLayout, MeshoptError> read_vertex_layout(std::size_t stride,
                                                                   std::span<const std::uint8_t> stream) {
  if (stream.empty()) return std::unexpected(vertex_truncated());
  const std::uint8_t header = stream[0];
  if ((header >> 4) != 0xA) return std::unexpected(MeshoptError{MeshoptError::BadHeader{StreamKind::Vertex, header}});
  VertexStreamLayout layout;
  layout.version = header & 0x0F;
  if (layout.version > 1) {
    return std::unexpected(MeshoptError{MeshoptError::Version{StreamKind::Vertex, layout.version}});
  }
  layout.tail_size = layout.version == 0 ? stride : stride + stride / 4;
  layout.tail_pad = std::max<std::size_t>(layout.tail_size, layout.version == 0 ? 32 : 24);
  if (stream.size() - 1 < layout.tail_pad) return std::unexpected(vertex_truncated());
  layout.initial = stream.data() + stream.size() - layout.tail_size;
  layout.channels = layout.version == 1 ? layout.initial + stride : nullptr;
  return layout;
}

// The most output bytes that `block_bytes` bytes of blocks can describe. Every block costs at least
// one byte per column group in version 1 (its control byte) and one header byte per byte column
// in version 0, whatever its contents.
std::size_t vertex_output_bound(unsigned version, std::size_t stride, std::size_t block_bytes) {
  const std::size_t least_per_block = version == 0 ? stride : stride / 4;
  const std::size_t blocks = block_bytes / least_per_block;
  return blocks * vertex_block_size(stride) * stride;
}

// The stream cursor: the next byte to read and the stream's end.
struct VertexReader {
  const std::uint8_t* at;
  const std::uint8_t* end;
  std::size_t left() const { return static_cast<std::size_t>(end - at); }
};

// Byte b of `x` moved to byte 2b of the result.
std::uint64_t vertex_spread_to_even_bytes(std::uint32_t x) {
  std::uint64_t y = x;
  y = (y | (y << 16)) & 0x0000FFFF0000FFFFu;
  return (y | (y << 8)) & 0x00FF00FF00FF00FFu;
}

// Bytes 0 and 1 of `x` moved to bytes 0 and 4 of the result.
std::uint64_t vertex_spread_to_fourth_bytes(std::uint32_t x) {
  return (static_cast<std::uint64_t>(x) & 0xFFu) | ((static_cast<std::uint64_t>(x) & 0xFF00u) << 24);
}

// Whether any of the sixteen values is all ones. The tests stay within each byte, so the byte
// order of the load does not matter.
template <unsigned Width>
bool vertex_group_has_escape(const std::uint8_t* data) {
  if constexpr (Width == 1) {
    return (data[0] | data[1]) != 0;
  } else {
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, 2 * Width);
    if constexpr (Width == 2) return (bits & (bits >> 1) & 0x55555555u) != 0;
    return (bits & (bits >> 1) & (bits >> 2) & (bits >> 3) & 0x1111111111111111u) != 0;
  }
}

// Sixteen values of `width` bits (1, 2 or 4) packed from the high bits of each byte down (width 1
// low bits first); an all-ones value stands for the next extra byte after the packed ones.
template <unsigned Width>
const std::uint8_t* unpack_vertex_group(const std::uint8_t* data, std::uint8_t* values) {
  constexpr unsigned kSentinel = (1u << Width) - 1;
  constexpr unsigned kPerByte = 8 / Width;
  if (!vertex_group_has_escape<Width>(data)) {
    // No value is escaped: the values are the packed bits alone, spread a word at a time.
    if constexpr (Width == 4 && std::endian::native == std::endian::little) {
      std::uint64_t bits;
      std::memcpy(&bits, data, 8);
      const std::uint64_t high = (bits >> 4) & 0x0F0F0F0F0F0F0F0Fu;
      const std::uint64_t low = bits & 0x0F0F0F0F0F0F0F0Fu;
      const std::uint64_t first = vertex_spread_to_even_bytes(static_cast<std::uint32_t>(high)) |
                                  (vertex_spread_to_even_bytes(static_cast<std::uint32_t>(low)) << 8);
      const std::uint64_t second = vertex_spread_to_even_bytes(static_cast<std::uint32_t>(high >> 32)) |
                                   (vertex_spread_to_even_bytes(static_cast<std::uint32_t>(low >> 32)) << 8);
      std::memcpy(values, &first, 8);
      std::memcpy(values + 8, &second, 8);
      return data + 8;
    } else if constexpr (Width == 2 && std::endian::native == std::endian::little) {
      std::uint32_t bits;
      std::memcpy(&bits, data, 4);
      const std::uint32_t v0 = (bits >> 6) & 0x03030303u;
      const std::uint32_t v1 = (bits >> 4) & 0x03030303u;
      const std::uint32_t v2 = (bits >> 2) & 0x03030303u;
      const std::uint32_t v3 = bits & 0x03030303u;
      const std::uint64_t first = vertex_spread_to_fourth_bytes(v0) | (vertex_spread_to_fourth_bytes(v1) << 8) |
                                  (vertex_spread_to_fourth_bytes(v2) << 16) | (vertex_spread_to_fourth_bytes(v3) << 24);
      const std::uint64_t second = vertex_spread_to_fourth_bytes(v0 >> 16) |
                                   (vertex_spread_to_fourth_bytes(v1 >> 16) << 8) |
                                   (vertex_spread_to_fourth_bytes(v2 >> 16) << 16) |
                                   (vertex_spread_to_fourth_bytes(v3 >> 16) << 24);
      std::memcpy(values, &first, 8);
      std::memcpy(values + 8, &second, 8);
      return data + 4;
    }
    for (unsigned b = 0; b < 2 * Width; ++b) {
      for (unsigned k = 0; k < kPerByte; ++k) {
        const unsigned shift = Width == 1 ? k : 8 - Width * (k + 1);
        values[b * kPerByte + k] = static_cast<std::uint8_t>((data[b] >> shift) & kSentinel);
      }
    }
    return data + 2 * Width;
  }
  // The packed values first, then the escaped ones replaced: the extra byte is read for every
  // value (its index stays below 16, inside the 24-byte margin) so no branch depends on the data.
  const std::uint8_t* extra = data + 2 * Width;
  std::array<std::uint8_t, 16> packed;
  unsigned escapes = 0;
  for (unsigned b = 0; b < 2 * Width; ++b) {
    for (unsigned k = 0; k < kPerByte; ++k) {
      const unsigned shift = Width == 1 ? k : 8 - Width * (k + 1);
      const unsigned v = (data[b] >> shift) & kSentinel;
      packed[b * kPerByte + k] = static_cast<std::uint8_t>(v);
      escapes |= (v == kSentinel ? 1u : 0u) << (b * kPerByte + k);
    }
  }
  unsigned used = 0;
  for (unsigned k = 0; k < 16; ++k) {
    const unsigned escaped = (escapes >> k) & 1;
    const std::uint8_t extra_byte = extra[used];
    values[k] = escaped != 0 ? extra_byte : packed[k];
    used += escaped;
  }
  return extra + used;
}

// One byte column of a block: `n` values into `values` (room for n rounded up to 16).
std::expected<void, MeshoptError> decode_vertex_column(VertexReader& reader, std::size_t n, unsigned control,
                                                       unsigned version, std::uint8_t* values) {
  if (control == 3) {
    if (reader.left() < n) return std::unexpected(vertex_truncated());
    std::memcpy(values, reader.at, n);
    reader.at += n;
    return {};
  }
  if (control == 2) {
    std::memset(values, 0, n);
    return {};
  }
  static constexpr std::array<std::array<unsigned, 4>, 3> kWidths{{{0, 2, 4, 8}, {0, 1, 2, 4}, {1, 2, 4, 8}}};
  const std::array<unsigned, 4>& widths = kWidths[version == 0 ? 0 : 1 + control];
  const std::size_t groups = (n + kVertexGroupValues - 1) / kVertexGroupValues;
  const std::size_t header_bytes = (groups + 3) / 4;
  if (reader.left() < header_bytes) return std::unexpected(vertex_truncated());
  const std::uint8_t* header = reader.at;
  reader.at += header_bytes;
  for (std::size_t g = 0; g < groups; ++g) {
    if (reader.left() < kVertexGroupMargin) return std::unexpected(vertex_truncated());
    const unsigned width = widths[(header[g / 4] >> (2 * (g % 4))) & 3];
    std::uint8_t* group = values + g * kVertexGroupValues;
    switch (width) {
      case 0: std::memset(group, 0, kVertexGroupValues); break;
      case 1: reader.at = unpack_vertex_group<1>(reader.at, group); break;
      case 2: reader.at = unpack_vertex_group<2>(reader.at, group); break;
      case 4: reader.at = unpack_vertex_group<4>(reader.at, group); break;
      default:
        std::memcpy(group, reader.at, kVertexGroupValues);
        reader.at += kVertexGroupValues;
        break;
    }
  }
  return {};
}

std::uint16_t vertex_unzigzag16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 1) ^ (0u - (v & 1u))); }

std::uint16_t vertex_load_u16(const std::uint8_t* p) { return vesk::load_le<std::uint16_t>(p); }
std::uint32_t vertex_load_u32(const std::uint8_t* p) { return vesk::load_le<std::uint32_t>(p); }
void vertex_store_u32(std::uint8_t* p, std::uint32_t v) { vesk::store_le(p, v); }

// Undoes the deltas of column group `g` (bytes 4g..4g+3 of each element) into the block.
std::expected<void, MeshoptError> undo_vertex_deltas(
    const std::array<std::array<std::uint8_t, kVertexMaxBlockElements>, 4>& columns, std::size_t n, std::size_t stride,
    std::size_t g, std::uint8_t channel, const std::uint8_t* last, std::uint8_t* block) {
  std::uint8_t* out = block + 4 * g;
  const std::uint8_t* c0 = columns[0].data();
  const std::uint8_t* c1 = columns[1].data();
  const std::uint8_t* c2 = columns[2].data();
  const std::uint8_t* c3 = columns[3].data();
  switch (channel & 3) {
    case 0: {
      // The four byte columns at once, each byte its own lane: unzigzag is a shift and a
      // conditional complement per byte, and the sum keeps each byte's carry to itself.
      std::uint32_t p = vertex_load_u32(last + 4 * g);
      const auto step = [&](std::uint32_t v, std::size_t i) {
        const std::uint32_t d = ((v >> 1) & 0x7F7F7F7Fu) ^ ((v & 0x01010101u) * 0xFFu);
        p = ((p & 0x7F7F7F7Fu) + (d & 0x7F7F7F7Fu)) ^ ((p ^ d) & 0x80808080u);
        vertex_store_u32(out + i * stride, p);
      };
      std::size_t i = 0;
      if constexpr (std::endian::native == std::endian::little) {
        // Four elements at a time: the four columns' bytes transposed into element words.
        for (; i + 4 <= n; i += 4) {
          const std::uint64_t ab = vertex_spread_to_even_bytes(vertex_load_u32(c0 + i)) |
                                   (vertex_spread_to_even_bytes(vertex_load_u32(c1 + i)) << 8);
          const std::uint64_t cd = vertex_spread_to_even_bytes(vertex_load_u32(c2 + i)) |
                                   (vertex_spread_to_even_bytes(vertex_load_u32(c3 + i)) << 8);
          step(static_cast<std::uint32_t>((ab & 0xFFFFu) | ((cd & 0xFFFFu) << 16)), i);
          step(static_cast<std::uint32_t>(((ab >> 16) & 0xFFFFu) | (cd & 0xFFFF0000u)), i + 1);
          step(static_cast<std::uint32_t>(((ab >> 32) & 0xFFFFu) | ((cd >> 16) & 0xFFFF0000u)), i + 2);
          step(static_cast<std::uint32_t>((ab >> 48) | ((cd >> 32) & 0xFFFF0000u)), i + 3);
        }
      }
      for (; i < n; ++i) {
        step(static_cast<std::uint32_t>(c0[i]) | (static_cast<std::uint32_t>(c1[i]) << 8) |
                 (static_cast<std::uint32_t>(c2[i]) << 16) | (static_cast<std::uint32_t>(c3[i]) << 24),
             i);
      }
      return {};
    }
    case 1: {
      std::uint16_t low = vertex_load_u16(last + 4 * g);
      std::uint16_t high = vertex_load_u16(last + 4 * g + 2);
      for (std::size_t i = 0; i < n; ++i) {
        low = static_cast<std::uint16_t>(low + vertex_unzigzag16(static_cast<std::uint16_t>(c0[i] | (c1[i] << 8))));
        high = static_cast<std::uint16_t>(high + vertex_unzigzag16(static_cast<std::uint16_t>(c2[i] | (c3[i] << 8))));
        vertex_store_u32(out + i * stride, static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
      }
      return {};
    }
    case 2: {
      std::uint32_t p = vertex_load_u32(last + 4 * g);
      const int rotation = static_cast<int>((32 - (channel >> 4)) % 32);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(c0[i]) | (static_cast<std::uint32_t>(c1[i]) << 8) |
                                (static_cast<std::uint32_t>(c2[i]) << 16) | (static_cast<std::uint32_t>(c3[i]) << 24);
        p ^= std::rotl(v, rotation);
        vertex_store_u32(out + i * stride, p);
      }
      return {};
    }
    default: return std::unexpected(MeshoptError{MeshoptError::BadChannel{channel}});
  }
}

// Decodes every block, handing each to `emit(bytes, size)` once; `emit` returns nothing.
template <class Emit>
std::expected<void, MeshoptError> decode_vertex_blocks(const VertexStreamLayout& layout, std::size_t count,
                                                       std::size_t stride, std::span<const std::uint8_t> stream,
                                                       Emit&& emit) {
  const std::size_t block_size = vertex_block_size(stride);
  const std::size_t groups = stride / 4;
  std::array<std::uint8_t, 256> last{};
  std::memcpy(last.data(), layout.initial, stride);
  std::array<std::array<std::uint8_t, kVertexMaxBlockElements>, 4> columns;
  std::array<std::uint8_t, kVertexBlockBytes> block;
  VertexReader reader{stream.data() + 1, stream.data() + stream.size()};
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(block_size, count - done);
    const std::uint8_t* control = nullptr;
    if (layout.version == 1) {
      if (reader.left() < groups) return std::unexpected(vertex_truncated());
      control = reader.at;
      reader.at += groups;
    }
    for (std::size_t g = 0; g < groups; ++g) {
      for (unsigned j = 0; j < 4; ++j) {
        const unsigned column_control = control == nullptr ? 0 : (control[g] >> (2 * j)) & 3;
        if (auto ok = decode_vertex_column(reader, n, column_control, layout.version, columns[j].data()); !ok) {
          return ok;
        }
      }
      const std::uint8_t channel = layout.channels == nullptr ? 0 : layout.channels[g];
      if (auto ok = undo_vertex_deltas(columns, n, stride, g, channel, last.data(), block.data()); !ok) return ok;
    }
    emit(block.data(), n * stride);
    std::memcpy(last.data(), block.data() + (n - 1) * stride, stride);
    done += n;
  }
  if (reader.left() != layout.tail_pad) {
    return std::unexpected(MeshoptError{MeshoptError::LengthMismatch{StreamKind::Vertex}});
  }
  return {};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, MeshoptError> decode_vertex_stream(std::size_t count, std::size_t stride,
                                                                            std::span<const std::uint8_t> stream) {
  if (!vertex_stride_valid(stride)) {
    return std::unexpected(MeshoptError{MeshoptError::BadStride{MeshoptMode::Attributes, stride}});
  }
  auto layout = read_vertex_layout(stride, stream);
  if (!layout) return std::unexpected(layout.error());
  std::vector<std::uint8_t> output;
  // A valid stream never needs more than this bound, so it is reserved once at its final size; a
  // stream that claims more than its bytes can hold stops growing at the bound and then fails.
  const std::size_t block_bytes = stream.size() - 1 - layout->tail_pad;
  const std::size_t bound = vertex_output_bound(layout->version, stride, block_bytes);
  const std::size_t claimed = count > bound / stride ? bound : count * stride;
  output.reserve(claimed);
  auto decoded = decode_vertex_blocks(*layout, count, stride, stream, [&](const std::uint8_t* bytes, std::size_t size) {
    output.insert(output.end(), bytes, bytes + size);
  });
  if (!decoded) return std::unexpected(decoded.error());
  return output;
}

std::expected<void, MeshoptError> decode_vertex_stream_into(std::span<std::uint8_t> output, std::size_t stride,
                                                            std::span<const std::uint8_t> stream) {
  if (!vertex_stride_valid(stride)) {
    return std::unexpected(MeshoptError{MeshoptError::BadStride{MeshoptMode::Attributes, stride}});
  }
  auto layout = read_vertex_layout(stride, stream);
  if (!layout) return std::unexpected(layout.error());
  std::uint8_t* at = output.data();
  return decode_vertex_blocks(*layout, output.size() / stride, stride, stream,
                              [&](const std::uint8_t* bytes, std::size_t size) {
                                std::memcpy(at, bytes, size);
                                at += size;
                              });
}

}  // namespace vesk_assets::meshopt
