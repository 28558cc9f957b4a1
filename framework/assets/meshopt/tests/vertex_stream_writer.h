/*
 * Encodes elements block by block: write_vertex_stream turns each 4-byte group into differences
 * from the previous element, splits them into four byte columns, and passes the bit-packed ones to
 * write_packed_column. One generator seeded from the options makes every random choice, so adding
 * or reordering a draw changes all later choices for that seed. The element that ends a block is
 * carried over as the reference for the next. The tail comes last, because a decoder finds the
 * initial element and the channels by counting back from the end.
 */
#pragma once
// Writes vertex streams of either version by the published layout, choosing column encodings,
// group widths and (version 1) channels at random from a seed: the reference encoder writes
// version 0 only, so version 1 streams come from here. Test-only; nothing in it is tuned.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace vesk_assets::meshopt::test_streams {

struct VertexWriterOptions {
  unsigned version = 1;
  std::uint32_t seed = 1;
  // Version 1: one channel byte per 4-byte column group (low bits 0..2, high nibble the rotation).
  std::vector<std::uint8_t> channels;
  // The reference element deltas start from; empty means all zero.
  std::vector<std::uint8_t> initial;
};

// Maps small signed differences to small unsigned values, which fit narrow widths: 3 becomes 6 and
// 0xFF, read as -1, becomes 1.
inline std::uint8_t writer_zigzag8(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 1) ^ static_cast<std::uint8_t>(static_cast<std::int8_t>(v) >> 7));
}
inline std::uint16_t writer_zigzag16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v << 1) ^ static_cast<std::uint16_t>(static_cast<std::int16_t>(v) >> 15));
}

// Stride 48 gives 170 elements, rounded down to 160; stride 4 gives 2048, capped at 256. A
// multiple of 16 means only the last block can need padding. It must agree with the decoder's
// block size, or the two split the stream differently.
inline std::size_t writer_block_size(std::size_t stride) { return std::min<std::size_t>(8192 / stride / 16 * 16, 256); }

// One byte column of a block as bit-packed groups with widths from `widths`, chosen at random
// among those that can hold the group (width 0 only for an all-zero group).
inline void write_packed_column(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& values,
                                const std::array<unsigned, 4>& widths, std::mt19937& rng) {
  // The caller pads `values` to a multiple of 16; a partial group would be dropped here.
  const std::size_t groups = values.size() / 16;
  // Kept as an index, since later inserts may reallocate `out`.
  const std::size_t header_at = out.size();
  out.resize(out.size() + (groups + 3) / 4, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t* v = values.data() + g * 16;
    const bool all_zero = std::all_of(v, v + 16, [](std::uint8_t x) { return x == 0; });
    unsigned selector;
    // Width 0 stores nothing, so it would lose a non-zero group. The loop ends because every row
    // of widths has non-zero entries.
    do {
      selector = std::uniform_int_distribution<unsigned>(0, 3)(rng);
    } while (widths[selector] == 0 && !all_zero);
    out[header_at + g / 4] = static_cast<std::uint8_t>(out[header_at + g / 4] | (selector << (2 * (g % 4))));
    const unsigned width = widths[selector];
    if (width == 0) continue;
    if (width == 8) {
      out.insert(out.end(), v, v + 16);
      continue;
    }
    const unsigned sentinel = (1u << width) - 1;
    const unsigned per_byte = 8 / width;
    std::vector<std::uint8_t> extra;
    for (unsigned b = 0; b < 2 * width; ++b) {
      unsigned byte = 0;
      for (unsigned k = 0; k < per_byte; ++k) {
        const std::uint8_t value = v[b * per_byte + k];
        // A value equal to the sentinel must be escaped too, as all ones always reads as an
        // escape. At width 2 the sentinel is 3: 2 is packed as itself, while 3 and 200 are both
        // packed as 3 and put in `extra`.
        const unsigned packed = value >= sentinel ? sentinel : value;
        if (value >= sentinel) extra.push_back(value);
        // At width 2 the first value lands in bits 6 and 7; at width 1 it lands in bit 0.
        const unsigned shift = width == 1 ? k : 8 - width * (k + 1);
        byte |= packed << shift;
      }
      out.push_back(static_cast<std::uint8_t>(byte));
    }
    out.insert(out.end(), extra.begin(), extra.end());
  }
}

inline std::vector<std::uint8_t> write_vertex_stream(const std::vector<std::uint8_t>& elements, std::size_t stride,
                                                     const VertexWriterOptions& options) {
  std::mt19937 rng(options.seed);
  const std::size_t count = elements.size() / stride;
  const std::size_t groups = stride / 4;
  std::vector<std::uint8_t> channels = options.channels;
  channels.resize(groups, 0);
  std::vector<std::uint8_t> initial = options.initial;
  initial.resize(stride, 0);
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(0xA0 | options.version)};
  std::vector<std::uint8_t> last = initial;
  const std::size_t block_size = writer_block_size(stride);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(block_size, count - done);
    const std::size_t padded = (n + 15) / 16 * 16;
    const std::size_t control_at = out.size();
    // Reserves the control bytes ahead of the block's columns; each is filled in once its group's
    // four encodings are chosen.
    if (options.version == 1) out.resize(out.size() + groups, 0);
    for (std::size_t g = 0; g < groups; ++g) {
      std::array<std::vector<std::uint8_t>, 4> columns;
      // Zeros past `n` fill up the last group of 16: 17 elements are padded to 32.
      for (auto& c : columns) c.assign(padded, 0);
      const std::uint8_t channel = options.version == 1 ? channels[g] : 0;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* cur = elements.data() + (done + i) * stride + 4 * g;
        const std::uint8_t* prev = i == 0 ? last.data() + 4 * g : cur - stride;
        if ((channel & 3) == 0) {
          for (unsigned j = 0; j < 4; ++j) columns[j][i] = writer_zigzag8(static_cast<std::uint8_t>(cur[j] - prev[j]));
        } else if ((channel & 3) == 1) {
          for (unsigned h = 0; h < 2; ++h) {
            const auto c16 = static_cast<std::uint16_t>(cur[2 * h] | (cur[2 * h + 1] << 8));
            const auto p16 = static_cast<std::uint16_t>(prev[2 * h] | (prev[2 * h + 1] << 8));
            const std::uint16_t z = writer_zigzag16(static_cast<std::uint16_t>(c16 - p16));
            columns[2 * h][i] = static_cast<std::uint8_t>(z);
            columns[2 * h + 1][i] = static_cast<std::uint8_t>(z >> 8);
          }
        } else {
          std::uint32_t c32;
          std::uint32_t p32;
          std::memcpy(&c32, cur, 4);
          std::memcpy(&p32, prev, 4);
          // The decoder rotates left by this same amount, undoing the right rotation. The
          // remainder turns 32 into 0 when the high nibble is 0.
          const int rotation = static_cast<int>((32 - (channel >> 4)) % 32);
          const std::uint32_t v = std::rotr(c32 ^ p32, rotation);
          for (unsigned j = 0; j < 4; ++j) columns[j][i] = static_cast<std::uint8_t>(v >> (8 * j));
        }
      }
      unsigned control_byte = 0;
      for (unsigned j = 0; j < 4; ++j) {
        unsigned control = 0;
        if (options.version == 1) {
          const bool all_zero = std::all_of(columns[j].begin(), columns[j].end(), [](std::uint8_t x) { return x == 0; });
          do {
            control = std::uniform_int_distribution<unsigned>(0, 3)(rng);
          } while (control == 2 && !all_zero);
        }
        control_byte |= control << (2 * j);
        if (control == 3) {
          // Literal columns hold exactly `n` bytes, without the padding.
          out.insert(out.end(), columns[j].begin(), columns[j].begin() + static_cast<std::ptrdiff_t>(n));
        } else if (control != 2) {
          static constexpr std::array<std::array<unsigned, 4>, 3> kWriterWidths{
              {{0, 2, 4, 8}, {0, 1, 2, 4}, {1, 2, 4, 8}}};
          // Version 0 uses the first row; version 1 uses the second for control 0 and the third
          // for control 1.
          write_packed_column(out, columns[j], kWriterWidths[options.version == 0 ? 0 : 1 + control], rng);
        }
      }
      if (options.version == 1) out[control_at + g] = static_cast<std::uint8_t>(control_byte);
    }
    std::memcpy(last.data(), elements.data() + (done + n - 1) * stride, stride);
    done += n;
  }
  const std::size_t tail_size = options.version == 0 ? stride : stride + groups;
  const std::size_t tail_pad = std::max<std::size_t>(tail_size, options.version == 0 ? 32 : 24);
  // The padding goes before the initial element: version 1 at stride 4 has a 5-byte tail, so 19
  // zeros bring it to 24. That minimum also leaves the 24 readable bytes the decoder demands
  // before every packed group, even the last.
  out.resize(out.size() + tail_pad - tail_size, 0);
  out.insert(out.end(), initial.begin(), initial.end());
  if (options.version == 1) out.insert(out.end(), channels.begin(), channels.end());
  return out;
}

}  // namespace vesk_assets::meshopt::test_streams
