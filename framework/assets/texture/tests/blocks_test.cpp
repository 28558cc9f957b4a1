/*
 * Tests the block decoders one block at a time and decode_texture_blocks on whole textures.
 * Expected texels come from libsquish for random BC1 and BC3 blocks, from libastcenc for ASTC, and
 * from values written out by hand for BC7, ETC2 and EAC blocks. Those last blocks are assembled by
 * the small bit writers write_bc7 and EtcWord, which share no code with the decoders, so a field
 * placed differently on the two sides shows up as a mismatch. The remaining tests cover clipping
 * at image edges, truncated data, threads, colour spaces, refused formats and the output size
 * limit.
 */
#include "framework/assets/texture/blocks.h"

#include <astcenc.h>
#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <atomic>
#include <thread>
#include <optional>
#include <random>
#include <vector>

#include "framework/assets/texture/block_decoders.h"
#include "framework/testing/bounded_child.h"

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;
using BlockTestTexel = std::array<int, 4>;

// Wraps the bytes as the one level of a D2 texture without checking their length against the
// format, so tests can pass truncated levels or huge dimensions with a tiny buffer.
Texture blocks_test_texture(TextureFormat format, std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> level) {
  return Texture{.format = format, .dimension = TextureDimension::D2, .width = width, .height = height,
                 .depth_or_layers = 1, .levels = {std::move(level)}};
}

// Rows are tightly packed, so width must be the full image width, not the block width. Texel (4,
// 2) of a 5-wide image starts at byte (2 x 5 + 4) x 4 = 56.
BlockTestTexel blocks_test_texel_at(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

BlockTestTexel blocks_test_texel_of(const BlockTexels& texels, unsigned i) {
  return {texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2], texels[i * 4 + 3]};
}

// ---- BC1 and BC3 against libsquish ----

TEST(BlockDecoding, Bc1AndBc3MatchLibsquishOnRandomBlocks) {
  // The fixed seed repeats the same blocks on every run of a build, so the block number in a
  // failure message is enough to find the block again.
  std::mt19937 random(20261229);
  std::uniform_int_distribution<int> byte(0, 255);
  struct Case {
    const char* name;
    std::size_t bytes;
    int flags;
  };
  for (const Case& c : {Case{"bc1", 8, squish::kDxt1}, Case{"bc3", 16, squish::kDxt5}}) {
    std::size_t endpoint_texels = 0;
    for (int n = 0; n < 10000; ++n) {
      std::uint8_t block[16];
      for (std::size_t i = 0; i < c.bytes; ++i) block[i] = static_cast<std::uint8_t>(byte(random));
      if (n % 4 == 0) std::swap(block[c.bytes - 8], block[c.bytes - 6]);  // both colour orders often
      BlockTexels ours{};
      if (c.bytes == 8) {
        decode_bc1_block(block, ours);
      } else {
        decode_bc3_block(block, ours);
      }
      squish::u8 theirs[64];
      squish::Decompress(theirs, block, c.flags);
      // The colour half is the last 8 bytes: the whole of a BC1 block, bytes 8 to 15 of a BC3
      // block. Its index word is little-endian with two bits per texel, texel 0 lowest. The last
      // byte is cast before its shift because a promoted int could not hold a set top bit.
      const std::uint8_t* colour = block + c.bytes - 8;
      const std::uint32_t indices = colour[4] | colour[5] << 8 | colour[6] << 16 | static_cast<std::uint32_t>(colour[7]) << 24;
      std::uint64_t alpha_indices = 0;
      // Bytes 2 to 7 hold sixteen 3-bit alpha indices, little-endian. Starting from byte 7 leaves
      // byte 2 in the low bits, so texel t sits at bit 3t.
      for (int i = 7; i >= 2; --i) alpha_indices = alpha_indices << 8 | block[i];
      for (unsigned t = 0; t < 16; ++t) {
        // Indices 0 and 1 name a stored endpoint, which both decoders merely expand to 8 bits, so
        // the results must be identical. Higher indices are mostly blends, where the rounding of
        // the two libraries may differ by one step.
        const bool colour_endpoint = (indices >> (2 * t) & 3) < 2;
        // BC1 has no alpha indices; its alpha is either 0 or 255, so it is compared exactly for
        // every texel.
        const bool alpha_endpoint = c.bytes == 8 || (alpha_indices >> (3 * t) & 7) < 2;
        for (unsigned ch = 0; ch < 4; ++ch) {
          const int a = ours[t * 4 + ch], b = theirs[t * 4 + ch];
          const bool endpoint = ch < 3 ? colour_endpoint : alpha_endpoint;
          if (endpoint) {
            ASSERT_EQ(a, b) << c.name << " block " << n << " texel " << t << " channel " << ch;
            // Counted on channel 0 so that each texel adds at most one, whatever its alpha index.
            endpoint_texels += ch == 0;
          } else {
            ASSERT_LE(std::abs(a - b), 1) << c.name << " block " << n << " texel " << t << " channel " << ch;
          }
        }
      }
    }
    // Random indices should make about half of the 160000 texels endpoints. This much lower floor
    // shows that the exact comparison really ran and that the tolerant branch did not take
    // everything.
    EXPECT_GT(endpoint_texels, 10000u) << c.name;
  }
}

TEST(BlockDecoding, Bc1ThreeColourModeAndBc3AlphaModes) {
  // c0 = c1 = pure red selects the three-colour mode: index 2 is the midpoint, 3 transparent black.
  const std::uint8_t three_colour[8] = {0x00, 0xf8, 0x00, 0xf8, 0b11100100, 0, 0, 0};
  // Both endpoints are the little-endian word 0xf800, which is full red in 5:6:5. The index byte
  // 0b11100100 read from its low end gives texels 0 to 3 the indices 0, 1, 2 and 3.
  BlockTexels texels{};
  decode_bc1_block(three_colour, texels);
  EXPECT_EQ(blocks_test_texel_of(texels, 0), (BlockTestTexel{255, 0, 0, 255}));
  EXPECT_EQ(blocks_test_texel_of(texels, 2), (BlockTestTexel{255, 0, 0, 255}));
  EXPECT_EQ(blocks_test_texel_of(texels, 3), (BlockTestTexel{0, 0, 0, 0}));

  // BC3's colour half is always four-colour: index 3 is opaque.
  std::uint8_t bc3[16] = {0, 255, 0, 0, 0, 0, 0, 0};
  // The same colour half now follows alpha endpoints 0 and 255. The first is not greater than the
  // second, which selects the six-value alpha mode.
  std::copy(std::begin(three_colour), std::end(three_colour), bc3 + 8);
  // Alpha indices 6 and 7 of the six-value mode are 0 and 255.
  const std::uint64_t alpha_indices = 6u | 7u << 3 | 2u << 6;
  // Texel 0 takes alpha index 6, texel 1 index 7, texel 2 index 2 and the rest index 0. The 48
  // index bits are stored low byte first after the two endpoints.
  for (int i = 0; i < 6; ++i) bc3[2 + i] = static_cast<std::uint8_t>(alpha_indices >> (8 * i));
  decode_bc3_block(bc3, texels);
  EXPECT_EQ(blocks_test_texel_of(texels, 3)[3], 0);  // alpha index 0 on a0 = 0
  EXPECT_EQ(blocks_test_texel_of(texels, 0), (BlockTestTexel{255, 0, 0, 0}));
  EXPECT_EQ(blocks_test_texel_of(texels, 1)[3], 255);
  EXPECT_EQ(blocks_test_texel_of(texels, 2)[3], 51);  // (4 x 0 + 1 x 255) / 5
  // Red rather than black: the equal endpoints that meant three colours in BC1 must not do so
  // here.
  EXPECT_EQ(blocks_test_texel_of(texels, 3)[0], 255);
}

TEST(BlockDecoding, EdgeBlocksAreClippedAndMissingBlocksStayTransparent) {
  // Two BC1 blocks for a 5 x 3 image: block 1 contributes only its first column.
  std::vector<std::uint8_t> level;
  // Appends a red block and then a blue one. Block 0 is patched below; block 1 stays solid and
  // covers x = 4 to 7, of which the 5-wide image keeps x = 4.
  for (std::uint16_t colour : {std::uint16_t{0xf800}, std::uint16_t{0x001f}}) {
    // A solid block: both endpoints the colour, every index 0.
    level.insert(level.end(), {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8), 0, 0, 0, 0});
  }
  // Block 0 marks texel (1, 2) with index 1 and the dropped texel (1, 3) as well.
  level[4 + 2] = 0b00000100;
  // Index byte 3 is row 3 of the block, outside the 3-row image. A decoder that failed to clip it
  // would write beyond the 60 bytes of output.
  level[4 + 3] = 0b00000100;
  // Endpoint 0 is still 0xf800 and endpoint 1 becomes 0x07e0, so index 0 stays red while the
  // marked texel turns green.
  level[0] = 0x00;
  level[1] = 0xf8;
  level[2] = 0xe0;
  level[3] = 0x07;  // endpoint 1 pure green
  const auto decoded = decode_texture_blocks(blocks_test_texture({FK::Bc1RgbaUnorm}, 5, 3, level));
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->format.kind, FK::Rgba8Unorm);
  const auto& rgba = decoded->levels[0];
  ASSERT_EQ(rgba.size(), 5u * 3 * 4);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      const BlockTestTexel expected = x == 4 ? BlockTestTexel{0, 0, 255, 255} : (x == 1 && y == 2) ? BlockTestTexel{0, 255, 0, 255}
                                                                                 : BlockTestTexel{255, 0, 0, 255};
      EXPECT_EQ(blocks_test_texel_at(rgba, 5, x, y), expected) << x << "," << y;
    }
  }

  // BC3, 8 x 4, one and a half blocks: only the first decodes.
  std::vector<std::uint8_t> bc3(24, 0);
  bc3[0] = bc3[1] = 255;  // opaque
  bc3[8] = 0xff;
  bc3[9] = 0xff;
  bc3[10] = 0xff;
  bc3[11] = 0xff;  // white
  // Non-zero filler, so that reading the partial block would disturb the transparent black
  // expected on the right.
  for (std::size_t i = 16; i < 24; ++i) bc3[i] = 0xff;
  const auto half = decode_texture_blocks(blocks_test_texture({FK::Bc3RgbaUnorm}, 8, 4, bc3));
  ASSERT_TRUE(half);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const BlockTestTexel expected = x < 4 ? BlockTestTexel{255, 255, 255, 255} : BlockTestTexel{0, 0, 0, 0};
      EXPECT_EQ(blocks_test_texel_at(half->levels[0], 8, x, y), expected) << x << "," << y;
    }
  }
}

// ---- BC7, one hand-built block per mode ----

struct Bc7Layout {
  // Field widths in bits, in the order in which write_bc7 emits them. colour_bits and alpha_bits
  // are per channel and per endpoint, without the p-bit; a width of 0 means the mode lacks the
  // field.
  unsigned subsets, partition_bits, rotation_bits, selection_bits, colour_bits, alpha_bits;
  // endpoint_p gives every endpoint its own low bit, while shared_p gives one to both endpoints of
  // a subset. No mode sets both.
  bool endpoint_p, shared_p;
  unsigned index_bits, second_index_bits;
};
// Indexed by mode number. Each row must make the fields add up to 128 bits; for mode 0 that is 1 +
// 4 + 72 colour + 6 p + 45 index bits.
constexpr Bc7Layout kBc7Layouts[8] = {
    {3, 4, 0, 0, 4, 0, true, false, 3, 0}, {2, 6, 0, 0, 6, 0, false, true, 3, 0},
    {3, 6, 0, 0, 5, 0, false, false, 2, 0}, {2, 6, 0, 0, 7, 0, true, false, 2, 0},
    {1, 0, 2, 1, 5, 6, false, false, 2, 3}, {1, 0, 2, 0, 7, 8, false, false, 2, 2},
    {1, 0, 0, 0, 7, 7, true, false, 4, 0}, {2, 6, 0, 0, 5, 5, true, false, 2, 0},
};

// Holds field values before packing. Everything defaults to 0, so a test sets just what differs
// from an all-black block, and entries beyond the subsets of a mode are ignored by write_bc7.
struct Bc7Block {
  unsigned mode = 0, partition = 0, rotation = 0, selection = 0;
  std::array<std::array<unsigned, 4>, 6> endpoints{};  // raw values, subset by subset, endpoint 0 then 1
  std::array<unsigned, 6> p{};                         // per endpoint, or per subset when shared
  std::array<unsigned, 16> indices{}, second_indices{};
};

// Partition 0 only: the anchors are texel 15 (two subsets) and texels 3 and 15 (three).
std::array<std::uint8_t, 16> write_bc7(const Bc7Block& b) {
  // Must start at zero, because put only ORs bits in.
  std::array<std::uint8_t, 16> out{};
  unsigned at = 0;
  // Appends the low bits of value at the running position, least significant bit first. Higher
  // bits are dropped silently, so a value too wide for its field would change without a failure.
  const auto put = [&](unsigned value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i, ++at) out[at / 8] |= static_cast<std::uint8_t>((value >> i & 1) << (at % 8));
  };
  const Bc7Layout& l = kBc7Layouts[b.mode];
  // The mode is written as that many zeros followed by a one: mode 3 gives 0b1000 in four bits,
  // and the decoder finds the lowest set bit.
  put(1u << b.mode, b.mode + 1);
  put(b.partition, l.partition_bits);
  put(b.rotation, l.rotation_bits);
  put(b.selection, l.selection_bits);
  // Endpoints are stored channel by channel: all reds across the subsets, then all greens, blues
  // and alphas. Swapping the two loops would scramble every block.
  for (unsigned c = 0; c < 4; ++c) {
    const unsigned bits = c < 3 ? l.colour_bits : l.alpha_bits;
    for (unsigned e = 0; e < l.subsets * 2; ++e) put(b.endpoints[e][c], bits);
  }
  const unsigned p_count = l.endpoint_p ? l.subsets * 2 : l.shared_p ? l.subsets : 0;
  for (unsigned i = 0; i < p_count; ++i) put(b.p[i], 1);
  // The top index bit of an anchor texel is implied to be 0 and not stored. Callers must therefore
  // keep anchor indices in the lower half of the range; the tests leave them at 0.
  const auto anchor = [&](unsigned t) {
    return t == 0 || (l.subsets == 2 && t == 15) || (l.subsets == 3 && (t == 3 || t == 15));
  };
  for (unsigned t = 0; t < 16; ++t) put(b.indices[t], anchor(t) ? l.index_bits - 1 : l.index_bits);
  // The modes with a second index set have a single subset, so texel 0 is the sole anchor here.
  for (unsigned t = 0; l.second_index_bits > 0 && t < 16; ++t) {
    put(b.second_indices[t], t == 0 ? l.second_index_bits - 1 : l.second_index_bits);
  }
  // A wrong width in the layout table or a wrong anchor count shows up here, before the decoder is
  // blamed for it.
  EXPECT_EQ(at, 128u) << "mode " << b.mode;
  return out;
}

TEST(BlockDecoding, Bc7EveryMode) {
  // Endpoint 0 of every subset is black (and transparent where there is alpha); endpoint 1 is full
  // red, half green, no blue, opaque, with a p-bit of 1 where the mode has one per endpoint (so
  // its blue is 1 before expansion). BlockTestTexel 0 picks endpoint 0, texel 1 endpoint 1, texel 2 index 1.
  struct Case {
    unsigned mode;
    unsigned red, half_green, alpha;  // endpoint 1 raw values
    BlockTestTexel t0, t1, t2;
    unsigned rotation = 0, selection = 0;
  };
  // In mode 0, half green is 8 with p-bit 1, so 17 in five bits, which expands to 136 + 4 = 140.
  // Texel 2 has weight 9 of 64, giving (140 x 9 + 32) / 64 = 20. Mode 1 peaks at 253 because its
  // shared p-bit stays 0: 126 in seven bits expands to 252 + 1.
  const Case cases[] = {
      {0, 15, 8, 0, {0, 0, 0, 255}, {255, 140, 8, 255}, {36, 20, 1, 255}},
      {1, 63, 32, 0, {0, 0, 0, 255}, {253, 129, 0, 255}, {36, 18, 0, 255}},
      {2, 31, 16, 0, {0, 0, 0, 255}, {255, 132, 0, 255}, {84, 43, 0, 255}},
      {3, 127, 64, 0, {0, 0, 0, 255}, {255, 129, 1, 255}, {84, 42, 0, 255}},
      {4, 31, 16, 63, {0, 0, 0, 0}, {255, 132, 0, 0}, {84, 43, 0, 255}},
      {5, 127, 64, 255, {0, 0, 0, 0}, {255, 129, 0, 0}, {84, 42, 0, 255}},
      {6, 127, 64, 127, {0, 0, 0, 0}, {255, 129, 1, 255}, {16, 8, 0, 16}},
      {7, 31, 16, 31, {0, 0, 0, 0}, {255, 134, 4, 255}, {84, 44, 1, 84}},
      // Mode 4 with the index sets swapped and alpha rotated into red.
      {4, 31, 16, 63, {0, 0, 0, 0}, {255, 0, 0, 0}, {84, 132, 0, 255}, 1, 1},
  };
  for (const Case& c : cases) {
    const Bc7Layout& layout = kBc7Layouts[c.mode];
    Bc7Block block{.mode = c.mode, .rotation = c.rotation, .selection = c.selection};
    // Every subset gets the same pair of endpoints, so the partition shape cannot affect these
    // results; the shaped block further down tests it.
    for (unsigned s = 0; s < layout.subsets; ++s) {
      block.endpoints[2 * s + 1] = {c.red, c.half_green, 0, c.alpha};
      if (layout.endpoint_p) block.p[2 * s + 1] = 1;
    }
    const unsigned top = (1u << layout.index_bits) - 1;
    // Texels 1 and 2 are never anchors for partition 0, so they can carry the full index range.
    block.indices[1] = top;
    block.indices[2] = 1;
    // The second set drives alpha in modes 4 and 5. Texel 1 keeps second index 0, so it shows full
    // colour with alpha 0, while texel 2 shows weak colour with full alpha. A decoder mixing up
    // the sets would swap the two. With selection 1 the roles of the sets are exchanged.
    if (layout.second_index_bits > 0) block.second_indices[2] = (1u << layout.second_index_bits) - 1;
    if (c.selection == 1) {
      block.second_indices = {};
      block.second_indices[2] = (1u << layout.second_index_bits) - 1;
    }
    const auto bytes = write_bc7(block);
    BlockTexels texels{};
    decode_bc7_block(bytes.data(), texels);
    EXPECT_EQ(blocks_test_texel_of(texels, 0), c.t0) << "mode " << c.mode;
    EXPECT_EQ(blocks_test_texel_of(texels, 1), c.t1) << "mode " << c.mode;
    EXPECT_EQ(blocks_test_texel_of(texels, 2), c.t2) << "mode " << c.mode;
    // These texels have index 0 throughout. An anchor read with the wrong width would shift the
    // following bits and could make one of them non-black.
    for (unsigned t = 3; t < 16; ++t) EXPECT_EQ(blocks_test_texel_of(texels, t), c.t0) << "mode " << c.mode << " texel " << t;
  }

  // Mode 0's three subsets by shape 0, each endpoint 0 a primary: the colours draw the shape, and
  // the texels after the anchors still read their own indices.
  Bc7Block shaped{.mode = 0};
  // Endpoint 0 of subset s has 15 in channel s and p-bit 0, so 30 in five bits, which expands to
  // 240 + 7 = 247. Endpoint 1 is white through its p-bit of 1.
  for (unsigned s = 0; s < 3; ++s) {
    shaped.endpoints[2 * s][s] = 15;
    shaped.endpoints[2 * s + 1] = {15, 15, 15, 0};
    shaped.p[2 * s + 1] = 1;
  }
  shaped.indices[1] = 7;
  // Texel 4 comes straight after the anchor at texel 3, so it turns white only if that anchor was
  // read as two bits.
  shaped.indices[4] = 7;
  const auto bytes = write_bc7(shaped);
  BlockTexels texels{};
  decode_bc7_block(bytes.data(), texels);
  const char* shape = "0011001102212222";
  for (unsigned t = 0; t < 16; ++t) {
    BlockTestTexel expected{0, 0, 0, 255};
    if (t == 1 || t == 4) {
      expected = {255, 255, 255, 255};
    } else {
      expected[static_cast<std::size_t>(shape[t] - '0')] = 247;
    }
    EXPECT_EQ(blocks_test_texel_of(texels, t), expected) << "texel " << t;
  }

  // A first byte of zero is no mode: transparent black.
  const std::uint8_t reserved[16] = {0, 0xff, 0xff, 0xff};
  // Filled with junk first, so the comparison proves that the decoder writes zeros and does not
  // just leave the buffer alone.
  texels.fill(7);
  decode_bc7_block(reserved, texels);
  EXPECT_EQ(texels, BlockTexels{});
}

// ---- ETC2 and EAC, against the Khronos examples ----

struct EtcWord {
  // The block as one number, with bit 63 the top bit of byte 0. Bit ranges in the tests can then
  // be written as high and low positions.
  std::uint64_t word = 0;
  // Overwrites bits high to low, both included, and masks off excess value bits. The range must be
  // shorter than 64 bits, since the mask shifts by its length.
  void set(unsigned high, unsigned low, std::uint64_t value) {
    const std::uint64_t mask = ((std::uint64_t{1} << (high - low + 1)) - 1) << low;
    word = (word & ~mask) | (value << low & mask);
  }
  unsigned get(unsigned high, unsigned low) const {
    return static_cast<unsigned>(word >> low & ((std::uint64_t{1} << (high - low + 1)) - 1));
  }
  // Big-endian: bits 63 to 56 become byte 0. The byte order of the machine plays no part.
  std::array<std::uint8_t, 8> bytes() const {
    std::array<std::uint8_t, 8> out{};
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (56 - 8 * i));
    return out;
  }
  // BlockTestTexel (x, y) is pixel x * 4 + y: its index MSB at bit 16 + k, LSB at bit k.
  void set_index(unsigned x, unsigned y, unsigned index) {
    // ETC numbers pixels down the columns, while the decoded texels are row by row. The two bits
    // of one index also lie 16 positions apart.
    const unsigned k = x * 4 + y;
    set(16 + k, 16 + k, index >> 1);
    set(k, k, index & 1);
  }
};

// Computes the 5-bit base plus the signed 3-bit offset of one channel, whose field starts at
// base_high (63 red, 55 green, 47 blue). Offsets 4 to 7 mean -4 to -1, so base 29 with offset
// 0b100 gives 25.
int etc_sum(const EtcWord& w, unsigned base_high) {
  const int base = static_cast<int>(w.get(base_high, base_high - 4));
  const int delta = static_cast<int>(w.get(base_high - 5, base_high - 7));
  return base + (delta >= 4 ? delta - 8 : delta);
}

// Sets the bits a mode leaves unused so that the differential sums select the mode: red
// overflowing for T, green for H, blue for planar.
void force_etc_mode(EtcWord& w, char mode, std::initializer_list<unsigned> free_bits) {
  // Tries every pattern of the free bits and leaves the first that works in w. The payload bits
  // must be set beforehand, because they are part of the same sums and a later change could select
  // another mode.
  const std::vector<unsigned> bits(free_bits);
  for (std::uint32_t pattern = 0; pattern < (1u << bits.size()); ++pattern) {
    for (std::size_t i = 0; i < bits.size(); ++i) w.set(bits[i], bits[i], pattern >> i & 1);
    const auto out = [](int s) { return s < 0 || s > 31; };
    const bool r = out(etc_sum(w, 63)), g = out(etc_sum(w, 55)), b = out(etc_sum(w, 47));
    // The decoder tests red first, then green, then blue. H therefore needs red in range, and
    // planar needs both red and green in range.
    if ((mode == 'T' && r) || (mode == 'H' && !r && g) || (mode == 'P' && !r && !g && b)) return;
  }
  ADD_FAILURE() << "no unused bits select mode " << mode;
}

// Returns the texels row by row, so texel (x, y) is at y * 4 + x, unlike the column order used by
// set_index.
std::vector<BlockTestTexel> decode_etc_rgb(const EtcWord& w) {
  BlockTexels texels{};
  decode_etc2_rgb_block(w.bytes().data(), texels);
  std::vector<BlockTestTexel> out;
  for (unsigned i = 0; i < 16; ++i) out.push_back(blocks_test_texel_of(texels, i));
  return out;
}

TEST(BlockDecoding, Etc2IndividualAndDifferentialModes) {
  // Individual: base colours (4, 11, 9) with table 4 and (14, 3, 8) with table 0, side by side.
  EtcWord individual;
  // Bits 33 and 32 stay 0, which selects individual mode and side-by-side halves. The two 4-bit
  // colours alternate channel by channel.
  individual.set(63, 60, 4);
  individual.set(59, 56, 14);
  individual.set(55, 52, 11);
  individual.set(51, 48, 3);
  individual.set(47, 44, 9);
  individual.set(43, 40, 8);
  individual.set(39, 37, 4);
  individual.set(36, 34, 0);
  // Pixel index values 0..3 give +a, +b, -a, -b.
  for (unsigned x = 0; x < 4; ++x) {
    for (unsigned y = 0; y < 4; ++y) individual.set_index(x, y, y);
  }
  // (The worked example's table prints 58 for 68 - 18.)
  const BlockTestTexel left[4] = {{86, 205, 171, 255}, {128, 247, 213, 255}, {50, 169, 135, 255}, {8, 127, 93, 255}};
  const BlockTestTexel right[4] = {{240, 53, 138, 255}, {246, 59, 144, 255}, {236, 49, 134, 255}, {230, 43, 128, 255}};
  auto texels = decode_etc_rgb(individual);
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(texels[y * 4 + x], x < 2 ? left[y] : right[y]) << x << "," << y;
  }

  // Differential: (29, 26, 8) and the offset (-4, -3, +3), tables 2 and 3, stacked (flip).
  EtcWord differential;
  differential.set(63, 59, 29);
  // Offsets are two's complement: 0b100 is -4 and 0b101 is -3. The second colour is thus (25, 23,
  // 11), with all three sums within 0 to 31, as this mode requires.
  differential.set(58, 56, 0b100);
  differential.set(55, 51, 26);
  differential.set(50, 48, 0b101);
  differential.set(47, 43, 8);
  differential.set(42, 40, 0b011);
  differential.set(39, 37, 2);
  differential.set(36, 34, 3);
  // Bit 33 selects the differential family and bit 32 stacks the halves.
  differential.set(33, 33, 1);
  differential.set(32, 32, 1);
  for (unsigned x = 0; x < 4; ++x) {
    for (unsigned y = 0; y < 4; ++y) differential.set_index(x, y, x);
  }
  // Red 29 expands to 232 + 7 = 239. Table 2 holds 9 and 29, so the row starts with 248, and then
  // 268 clamped to 255.
  const BlockTestTexel top[4] = {{248, 223, 75, 255}, {255, 243, 95, 255}, {230, 205, 57, 255}, {210, 185, 37, 255}};
  const BlockTestTexel bottom[4] = {{219, 202, 103, 255}, {248, 231, 132, 255}, {193, 176, 77, 255}, {164, 147, 48, 255}};
  texels = decode_etc_rgb(differential);
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(texels[y * 4 + x], y < 2 ? top[x] : bottom[x]) << x << "," << y;
  }
}

TEST(BlockDecoding, Etc2TAndHAndPlanarModes) {
  // T: base colours (13, 1, 8) and (4, 12, 13), distance index 5 (32).
  EtcWord t;
  // Red 13 is split around bit 58, which lies in the offset field and is left free for
  // force_etc_mode, as are bits 63 to 61.
  t.set(60, 59, 13 >> 2);
  t.set(57, 56, 13 & 3);
  t.set(55, 52, 1);
  t.set(51, 48, 8);
  t.set(47, 44, 4);
  t.set(43, 40, 12);
  t.set(39, 36, 13);
  // The distance index is split as well: 0b10 here and the 1 in bit 32 make 5. Bit 33 between them
  // is the differential flag, which T needs.
  t.set(35, 34, 0b10);
  t.set(33, 33, 1);
  t.set(32, 32, 1);
  force_etc_mode(t, 'T', {63, 62, 61, 58});
  // The index equals the row, so each row shows one paint colour.
  for (unsigned i = 0; i < 16; ++i) t.set_index(i / 4, i % 4, i % 4);
  // Index 0 is the first colour alone, 13 x 17 = 221 in red. The others are the second colour plus
  // 32, unchanged and minus 32: 100, 68 and 36 in red.
  const BlockTestTexel t_paint[4] = {{221, 17, 136, 255}, {100, 236, 253, 255}, {68, 204, 221, 255}, {36, 172, 189, 255}};
  auto texels = decode_etc_rgb(t);
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(texels[y * 4 + x], t_paint[y]) << "T " << x << "," << y;
  }

  // H: the same colours; distance index 5 = da 1, db 0 and base 1 >= base 2.
  EtcWord h;
  h.set(62, 59, 13);
  // Green 1 and blue 8 are cut into pieces around the bits that force_etc_mode needs, so each
  // piece is written with its own shift or mask.
  h.set(58, 56, 1 >> 1);
  h.set(52, 52, 1 & 1);
  h.set(51, 51, 8 >> 3);
  h.set(49, 47, 8 & 7);
  h.set(46, 43, 4);
  h.set(42, 39, 12);
  h.set(38, 35, 13);
  h.set(34, 34, 1);
  h.set(33, 33, 1);
  h.set(32, 32, 0);
  force_etc_mode(h, 'H', {63, 55, 54, 53, 50});
  for (unsigned i = 0; i < 16; ++i) h.set_index(i / 4, i % 4, i % 4);
  // Both colours are moved up and down by 32 here. Green of the first is 17, so 17 - 32 clamps to
  // 0.
  const BlockTestTexel h_paint[4] = {{253, 49, 168, 255}, {189, 0, 104, 255}, {100, 236, 253, 255}, {36, 172, 189, 255}};
  texels = decode_etc_rgb(h);
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(texels[y * 4 + x], h_paint[y]) << "H " << x << "," << y;
  }

  // Planar: origin (12, 64, 62), horizontal (50, 5, 37), vertical (40, 112, 45).
  EtcWord planar;
  // Red and blue have 6 bits and green 7. The origin and the horizontal red are scattered around
  // the free bits and the differential flag in bit 33; the fields from bit 31 down are contiguous.
  planar.set(62, 57, 12);
  planar.set(56, 56, 64 >> 6);
  planar.set(54, 49, 64 & 63);
  planar.set(48, 48, 62 >> 5);
  planar.set(44, 43, 62 >> 3 & 3);
  planar.set(41, 39, 62 & 7);
  planar.set(38, 34, 50 >> 1);
  planar.set(33, 33, 1);
  planar.set(32, 32, 50 & 1);
  planar.set(31, 25, 5);
  planar.set(24, 19, 37);
  planar.set(18, 13, 40);
  planar.set(12, 6, 112);
  planar.set(5, 0, 45);
  force_etc_mode(planar, 'P', {63, 55, 47, 46, 45, 42});
  // Origin red 12 expands to 48 and horizontal red 50 to 203. Texel 1 is a quarter of the way:
  // (203 - 48 + 4 x 48 + 2) / 4 = 87.
  const BlockTestTexel expected[16] = {
      {48, 129, 251, 255},  {87, 99, 226, 255},  {126, 70, 201, 255},  {164, 40, 175, 255},
      {77, 153, 234, 255},  {115, 123, 209, 255}, {154, 94, 183, 255},  {193, 64, 158, 255},
      {105, 177, 217, 255}, {144, 147, 191, 255}, {183, 118, 166, 255}, {221, 88, 141, 255},
      {134, 201, 199, 255}, {172, 171, 174, 255}, {211, 142, 149, 255}, {250, 112, 124, 255},
  };
  texels = decode_etc_rgb(planar);
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(texels[i], expected[i]) << "planar texel " << i;
}

TEST(BlockDecoding, EacAlpha) {
  struct Case {
    std::uint8_t base, multiplier, table;
    std::array<int, 8> alpha_by_index;
  };
  const Case cases[] = {
      // Table 13 is (-1, -2, -3, -10, 0, 1, 2, 9); the Khronos example is index 3: 103 - 20 = 83.
      {103, 2, 13, {101, 99, 97, 83, 103, 105, 107, 121}},
      // Clamped at both ends; table 0 is (-3, -6, -9, -15, 2, 5, 8, 14).
      {250, 15, 0, {205, 160, 115, 25, 255, 255, 255, 255}},
      {5, 15, 0, {0, 0, 0, 0, 35, 80, 125, 215}},
  };
  for (const Case& c : cases) {
    // The remaining bytes start at 0, so the colour half is a valid dark block. Its colours are
    // not checked.
    std::uint8_t block[16] = {c.base, static_cast<std::uint8_t>(c.multiplier << 4 | c.table)};
    // BlockTestTexel k (down the columns) takes index k mod 8, most significant index first.
    std::uint64_t indices = 0;
    for (unsigned k = 0; k < 16; ++k) indices = indices << 3 | (k % 8);
    // The 48 index bits are stored high byte first, so pixel 0 occupies the top three bits of byte
    // 2.
    for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<std::uint8_t>(indices >> (40 - 8 * i));
    BlockTexels texels{};
    decode_etc2_rgba_block(block, texels);
    for (unsigned x = 0; x < 4; ++x) {
      for (unsigned y = 0; y < 4; ++y) {
        // Alpha is the base plus multiplier times table entry, clamped to 0 to 255: 250 + 15 x -3
        // = 205, while 250 + 15 x 2 = 280 becomes 255. The expected index counts down the columns,
        // the texel offset along the rows.
        EXPECT_EQ(texels[(y * 4 + x) * 4 + 3], c.alpha_by_index[(x * 4 + y) % 8]) << int{c.base} << " " << x << "," << y;
      }
    }
  }
}

// ---- ASTC through libastcenc ----

struct AstcCodec {
  astcenc_context* context = nullptr;
  // Uses EXPECT because the ASSERT macros return from the enclosing function and cannot be used in
  // a constructor. The context is allocated for a single thread.
  AstcCodec(unsigned block_w, unsigned block_h, bool srgb) {
    astcenc_config config{};
    EXPECT_EQ(astcenc_config_init(srgb ? ASTCENC_PRF_LDR_SRGB : ASTCENC_PRF_LDR, block_w, block_h, 1,
                                  ASTCENC_PRE_FASTEST, 0, &config),
              ASTCENC_SUCCESS);
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
  }
  ~AstcCodec() { astcenc_context_free(context); }
  // A copy would hold the same context and free it a second time.
  AstcCodec(const AstcCodec&) = delete;
  AstcCodec& operator=(const AstcCodec&) = delete;
};

TEST(BlockDecoding, AstcDecodesAsLibastcencDoes) {
  // Neither side is a multiple of any block size used below, so every case also clips blocks at
  // the right and bottom edges.
  constexpr std::uint32_t width = 13, height = 7;
  std::vector<std::uint8_t> image(width * height * 4);
  std::mt19937 random(7);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 37 + random() % 64) & 0xff);
  const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  struct Case {
    AstcBlock block;
    bool srgb;
  };
  // The profile given to the codec must match the colour space of the format, since sRGB and
  // linear blocks decode with different rounding.
  for (const Case& c : {Case{AstcBlock::B6x6, false}, Case{AstcBlock::B6x6, true}, Case{AstcBlock::B4x4, false},
                        Case{AstcBlock::B12x10, true}, Case{AstcBlock::B10x5, false}}) {
    const TextureFormat format = TextureFormat::astc(c.block, c.srgb ? AstcChannel::UnormSrgb : AstcChannel::Unorm);
    const auto [block_w, block_h] = format.block_dimensions();
    AstcCodec codec(block_w, block_h, c.srgb);
    // libastcenc takes an array of slice pointers, so the address of this local stands for a
    // one-slice array and must stay valid during the call.
    void* source_slice = image.data();
    astcenc_image source{width, height, 1, ASTCENC_TYPE_U8, &source_slice};
    std::vector<std::uint8_t> compressed(Texture::level_size(format, width, height));
    ASSERT_EQ(astcenc_compress_image(codec.context, &source, &identity, compressed.data(), compressed.size(), 0),
              ASTCENC_SUCCESS);
    std::vector<std::uint8_t> reference(image.size());
    void* reference_slice = reference.data();
    astcenc_image out{width, height, 1, ASTCENC_TYPE_U8, &reference_slice};
    // The reference is what libastcenc decodes from the same bytes, not the source image:
    // compression is lossy, but the two decodes must agree byte for byte.
    ASSERT_EQ(astcenc_decompress_image(codec.context, compressed.data(), compressed.size(), &out, &identity, 0),
              ASTCENC_SUCCESS);

    const auto decoded = decode_texture_blocks(blocks_test_texture(format, width, height, compressed));
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->format.kind, c.srgb ? FK::Rgba8UnormSrgb : FK::Rgba8Unorm);
    EXPECT_EQ(decoded->levels[0], reference) << name_of(format);
  }
}

TEST(BlockDecoding, AstcDecodesOnSeveralThreadsAtOnce) {
  // Import workers decode at the same time; each thread's decoder state is its own.
  constexpr std::uint32_t width = 24, height = 24;
  std::vector<std::uint8_t> image(width * height * 4);
  // A row is 96 bytes, so i / 96 shifts the pattern by one on every row and the blocks differ from
  // each other.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 96);
  const TextureFormat format = TextureFormat::astc(AstcBlock::B6x6, AstcChannel::Unorm);
  std::vector<std::uint8_t> compressed(Texture::level_size(format, width, height));
  {
    AstcCodec codec(6, 6, false);
    void* slice = image.data();
    astcenc_image source{width, height, 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    ASSERT_EQ(astcenc_compress_image(codec.context, &source, &identity, compressed.data(), compressed.size(), 0),
              ASTCENC_SUCCESS);
  }
  const Texture texture = blocks_test_texture(format, width, height, compressed);
  // Decoded on the main thread before any worker starts, then only read, so the workers can share
  // it without a lock.
  const auto expected = decode_texture_blocks(texture);
  ASSERT_TRUE(expected);
  std::atomic<int> mismatches = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Capturing by reference is sound because the threads are joined before the texture, the
    // expected result and the counter go out of scope.
    threads.emplace_back([&] {
      for (int n = 0; n < 25; ++n) {
        const auto decoded = decode_texture_blocks(texture);
        // A failed decode counts as a mismatch too, and the short circuit keeps its missing levels
        // from being read.
        if (!decoded || decoded->levels[0] != expected->levels[0]) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(BlockDecoding, AstcErrorBlocksArePaintedMagenta) {
  // Block mode bits [3:0] all zero (and not the void-extent pattern) are reserved.
  const std::vector<std::uint8_t> reserved(16, 0);
  {
    AstcCodec codec(6, 6, false);
    astcenc_block_info info{};
    // Confirms that libastcenc itself classes these bytes as an error block, so the magenta below
    // is tested on the intended input.
    ASSERT_EQ(astcenc_get_block_info(codec.context, reserved.data(), &info), ASTCENC_SUCCESS);
    ASSERT_TRUE(info.is_error_block);
  }
  const auto decoded =
      decode_texture_blocks(blocks_test_texture(TextureFormat::astc(AstcBlock::B6x6, AstcChannel::Unorm), 5, 8, reserved));
  ASSERT_TRUE(decoded);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      // The second row of blocks is missing: transparent black below the first.
      const BlockTestTexel expected = y < 6 ? BlockTestTexel{255, 0, 255, 255} : BlockTestTexel{0, 0, 0, 0};
      EXPECT_EQ(blocks_test_texel_at(decoded->levels[0], 5, x, y), expected) << x << "," << y;
    }
  }
}

// ---- What the decoder takes and gives ----

TEST(BlockDecoding, ColourSpacesCopiesAndRefusals) {
  // Enough for one 4 x 4 block of any format here. For BC1 and ETC2 RGB, whose blocks take 8
  // bytes, the surplus must not cause an error.
  const std::vector<std::uint8_t> sixteen(16, 0x55);
  struct Case {
    TextureFormat format;
    FK result;
  };
  const Case cases[] = {
      {{FK::Bc1RgbaUnormSrgb}, FK::Rgba8UnormSrgb}, {{FK::Bc3RgbaUnorm}, FK::Rgba8Unorm},
      {{FK::Bc7RgbaUnormSrgb}, FK::Rgba8UnormSrgb}, {{FK::Bc7RgbaUnorm}, FK::Rgba8Unorm},
      {{FK::Etc2Rgb8Unorm}, FK::Rgba8Unorm},        {{FK::Etc2Rgba8UnormSrgb}, FK::Rgba8UnormSrgb},
      {TextureFormat::astc(AstcBlock::B4x4, AstcChannel::UnormSrgb), FK::Rgba8UnormSrgb},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_texture_blocks(blocks_test_texture(c.format, 4, 4, sixteen));
    ASSERT_TRUE(decoded) << name_of(c.format);
    EXPECT_EQ(decoded->format.kind, c.result) << name_of(c.format);
    EXPECT_EQ(decoded->dimension, TextureDimension::D2);
    EXPECT_EQ(decoded->levels.size(), 1u);
  }
  const auto etc = decode_texture_blocks(blocks_test_texture({FK::Etc2Rgb8Unorm}, 4, 4, sixteen));
  // This format stores no alpha, so every texel must come out opaque.
  for (std::size_t i = 3; i < etc->levels[0].size(); i += 4) EXPECT_EQ(etc->levels[0][i], 255);

  Texture srgb = blocks_test_texture({FK::Rgba8UnormSrgb}, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // A second level that must not reach the copy: the result keeps level 0 alone, with its format
  // and bytes unchanged.
  srgb.levels.push_back({9, 9, 9, 9});
  const auto copy = decode_texture_blocks(srgb);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->format.kind, FK::Rgba8UnormSrgb);
  EXPECT_EQ(copy->levels, std::vector<std::vector<std::uint8_t>>{srgb.levels[0]});

  // Expects DecodeUnsupported carrying the format and dimension of the input. The inner check is
  // needed because EXPECT_FALSE continues after a failure, and a successful result has no error to
  // read.
  const auto refused = [](const Texture& texture, TextureDimension dimension) {
    const auto result = decode_texture_blocks(texture);
    EXPECT_FALSE(result) << name_of(texture.format) << " " << name_of(texture.dimension);
    if (!result) {
      EXPECT_EQ(result.error(),
                TextureError::with_format(TextureError::Kind::DecodeUnsupported, texture.format, dimension));
    }
  };
  for (const TextureFormat format : {TextureFormat{FK::Bc4RUnorm}, TextureFormat{FK::Bc5RgUnorm},
                                     TextureFormat{FK::Bc6hRgbUfloat}, TextureFormat{FK::EacR11Unorm},
                                     TextureFormat{FK::EacRg11Unorm}, TextureFormat{FK::R8Unorm},
                                     TextureFormat{FK::Rgba16Float},
                                     TextureFormat::astc(AstcBlock::B4x4, AstcChannel::Hdr)}) {
    refused(blocks_test_texture(format, 4, 4, sixteen), TextureDimension::D2);
  }
  EXPECT_EQ(decode_texture_blocks(blocks_test_texture({FK::Bc4RUnorm}, 4, 4, sixteen)).error().text(),
            "Bc4RUnorm D2 has no software decoder; decode BC1/BC3/BC7, ASTC LDR or ETC2 2D textures");
  // The layer counts suit each dimension, so the dimension itself is the reason for refusal, even
  // for an array of one layer.
  for (const auto& [dimension, layers] : {std::pair{TextureDimension::D2Array, 1u}, std::pair{TextureDimension::Cube, 6u},
                                          std::pair{TextureDimension::D3, 1u}}) {
    Texture shaped = blocks_test_texture({FK::Bc1RgbaUnorm}, 4, 4, sixteen);
    shaped.dimension = dimension;
    shaped.depth_or_layers = layers;
    refused(shaped, dimension);
  }
  Texture two_layers = blocks_test_texture({FK::Bc1RgbaUnorm}, 4, 4, sixteen);
  // A D2 texture claiming two layers is refused as well, although its dimension is a supported
  // one.
  two_layers.depth_or_layers = 2;
  refused(two_layers, TextureDimension::D2);
  Texture no_levels = blocks_test_texture({FK::Bc1RgbaUnorm}, 4, 4, {});
  // The helper has added one empty level; clearing the list leaves a texture with no level at all.
  no_levels.levels.clear();
  refused(no_levels, TextureDimension::D2);
}

struct OversizedDecodeCase {
  std::uint32_t width, height;
  const char* text;
};
// The first case would need 1 GiB, twice the limit. The second has a byte count near 2^66, beyond
// 64 bits, so the check must hold even where a plain product would wrap.
constexpr OversizedDecodeCase kOversizedDecodes[] = {
    {16384, 16384, "decoded size 16384x16384 exceeds 512 MiB"},
    {0xffffffff, 0xffffffff, "decoded size 4294967295x4294967295 exceeds 512 MiB"},
};

TEST(BlockDecoding, OutputAbove512MiBIsRefusedBeforeAllocating) {
  vesk_testing::use_threadsafe_children();
  // The statement runs in a child process, so its limits do not touch the other tests. The 256 MiB
  // of address space is below the 1 GiB the first case would produce, and the child must exit with
  // code 0.
  EXPECT_EXIT(
      {
        vesk_testing::bound_this_process({.seconds = 60, .address_space_bytes = std::uint64_t{256} << 20});
        for (const OversizedDecodeCase& c : kOversizedDecodes) {
          // Eight bytes are a single BC1 block, so the input stays tiny and the refusal has to
          // come from the dimensions alone.
          const auto result = decode_texture_blocks(blocks_test_texture({FK::Bc1RgbaUnorm}, c.width, c.height,
                                                                  std::vector<std::uint8_t>(8)));
          EXPECT_FALSE(result);
          if (!result) {
            EXPECT_EQ(result.error(), TextureError::image(c.text));
          }
        }
        vesk_testing::end_child(true);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vesk_assets::texture
