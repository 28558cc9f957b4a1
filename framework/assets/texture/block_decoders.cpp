/*
 * Unpacks single compressed blocks into caller-supplied RGBA texels, using integer arithmetic and
 * constant tables only, with no state kept between calls. BC1 and ETC2 RGB read 8 bytes at the
 * block pointer and the other decoders read 16; no length is passed, so the caller must guarantee
 * those bytes. The BC3 and ETC2 RGBA decoders first run the colour decoder on the second 8 bytes,
 * then overwrite the alpha it left. BC7 is table driven: the mode row decides how many bits each
 * field takes from one sequential reader. ETC2 loads its block as one big-endian word and passes
 * that word to a helper for the T, H and planar modes.
 */
#include "framework/assets/texture/block_decoders.h"

#include <algorithm>

namespace vesk_assets::texture {
namespace {

// ---- BC1 / BC3 ----

struct BcRgb565 {
  std::uint8_t r, g, b;
};

// Copies the top bits of each field into the vacated low bits, so 0 maps to 0 and the field
// maximum to 255. For 0x8410 the fields are 16, 32 and 16, which become 132, 130 and 132.
BcRgb565 bc_expand_565(std::uint16_t c) {
  const unsigned r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
  return {static_cast<std::uint8_t>(r << 3 | r >> 2), static_cast<std::uint8_t>(g << 2 | g >> 4),
          static_cast<std::uint8_t>(b << 3 | b >> 2)};
}

// Weights the first argument twice and truncates: (255, 0) gives 170 and (0, 255) gives 85.
// Swapping the arguments yields the other third point.
std::uint8_t bc_mix_thirds(unsigned a, unsigned b) { return static_cast<std::uint8_t>((2 * a + b) / 3); }

// ---- BC7 ----

// Texel i belongs to subset (mask >> i) & 1 of the 2-subset shapes, and to subset (mask >> 2i) & 3
// of the 3-subset shapes; the anchors are the texels whose index drops its top bit.
constexpr std::uint16_t kBptcTwoSubsetShapes[64] = {
    0xcccc, 0x8888, 0xeeee, 0xecc8, 0xc880, 0xfeec, 0xfec8, 0xec80, 0xc800, 0xffec, 0xfe80, 0xe800, 0xffe8,
    0xff00, 0xfff0, 0xf000, 0xf710, 0x008e, 0x7100, 0x08ce, 0x008c, 0x7310, 0x3100, 0x8cce, 0x088c, 0x3110,
    0x6666, 0x366c, 0x17e8, 0x0ff0, 0x718e, 0x399c, 0xaaaa, 0xf0f0, 0x5a5a, 0x33cc, 0x3c3c, 0x55aa, 0x9696,
    0xa55a, 0x73ce, 0x13c8, 0x324c, 0x3bdc, 0x6996, 0xc33c, 0x9966, 0x0660, 0x0272, 0x04e4, 0x4e40, 0x2720,
    0xc936, 0x936c, 0x39c6, 0x639c, 0x9336, 0x9cc6, 0x817e, 0xe718, 0xccf0, 0x0fcc, 0x7744, 0xee22,
};
// Two bits for each of 16 texels fill the 32-bit entry exactly.
constexpr std::uint32_t kBptcThreeSubsetShapes[64] = {
    0xaa685050, 0x6a5a5040, 0x5a5a4200, 0x5450a0a8, 0xa5a50000, 0xa0a05050, 0x5555a0a0, 0x5a5a5050,
    0xaa550000, 0xaa555500, 0xaaaa5500, 0x90909090, 0x94949494, 0xa4a4a4a4, 0xa9a59450, 0x2a0a4250,
    0xa5945040, 0x0a425054, 0xa5a5a500, 0x55a0a0a0, 0xa8a85454, 0x6a6a4040, 0xa4a45000, 0x1a1a0500,
    0x0050a4a4, 0xaaa59090, 0x14696914, 0x69691400, 0xa08585a0, 0xaa821414, 0x50a4a450, 0x6a5a0200,
    0xa9a58000, 0x5090a0a8, 0xa8a09050, 0x24242424, 0x00aa5500, 0x24924924, 0x24499224, 0x50a50a50,
    0x500aa550, 0xaaaa4444, 0x66660000, 0xa5a0a5a0, 0x50a050a0, 0x69286928, 0x44aaaa44, 0x66666600,
    0xaa444444, 0x54a854a8, 0x95809580, 0x96969600, 0xa85454a8, 0x80959580, 0xaa141414, 0x96960000,
    0xaaaa1414, 0xa05050a0, 0xa0a5a5a0, 0x96000000, 0x40804080, 0xa9a8a9a8, 0xaaaaaa44, 0x2a4a5254,
};
// Holds the anchor of subset 1, indexed by partition. Subset 0 needs no entry because its anchor
// is texel 0 in every shape.
constexpr std::uint8_t kBptcTwoSubsetAnchor[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2,  8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2,  2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};
// The two three-subset anchor tables share the partition index, and together with texel 0 they
// name the three texels with a shortened index.
constexpr std::uint8_t kBptcThreeSubsetAnchorSecond[64] = {
    3, 3, 15, 15, 8, 3,  15, 15, 8,  8, 6,  6, 6, 5, 3, 3, 3,  3, 8, 15, 3, 3,
    6, 10, 5, 8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5, 6, 10, 8, 15, 15, 3, 15, 5,
    15, 15, 15, 15, 3, 15, 5, 5,  5,  8, 5, 10, 5, 10, 8, 13, 15, 12, 3, 3,
};
constexpr std::uint8_t kBptcThreeSubsetAnchorThird[64] = {
    15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8, 15, 8,  15, 3, 15, 8,
    15, 8,  3,  15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8, 9,  10, 6,  15, 8, 15,
    3,  6,  6,  8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3, 15, 15, 8,
};
// Interpolation weights are in 64ths. They start at 0 and end at 64, so the first and last index
// reproduce the endpoints exactly.
constexpr std::uint8_t kBptcWeights2[4] = {0, 21, 43, 64};
constexpr std::uint8_t kBptcWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr std::uint8_t kBptcWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Field widths of one mode, in bits. The colour and alpha widths exclude the p-bit, which the
// decoder adds later; a width of zero means the field is absent from the block.
struct BptcMode {
  std::uint8_t subsets, partition_bits, rotation_bits, selection_bits, colour_bits, alpha_bits;
  // With endpoint_p each endpoint has its own extra low bit; with shared_p both endpoints of a
  // subset use one. No row sets both.
  bool endpoint_p, shared_p;
  std::uint8_t index_bits, second_index_bits;
};
// Row n describes mode n. Every row adds up to exactly 128 bits: mode 6 has 7 mode bits, 56
// endpoint bits, 2 p-bits and 63 index bits. Changing one width shifts every field read after it.
constexpr BptcMode kBptcModes[8] = {
    {3, 4, 0, 0, 4, 0, true, false, 3, 0}, {2, 6, 0, 0, 6, 0, false, true, 3, 0},
    {3, 6, 0, 0, 5, 0, false, false, 2, 0}, {2, 6, 0, 0, 7, 0, true, false, 2, 0},
    {1, 0, 2, 1, 5, 6, false, false, 2, 3}, {1, 0, 2, 0, 7, 8, false, false, 2, 2},
    {1, 0, 0, 0, 7, 7, true, false, 4, 0}, {2, 6, 0, 0, 5, 5, true, false, 2, 0},
};

// Bits are read from the least significant bit of byte 0 upwards.
struct BptcBits {
  const std::uint8_t* bytes;
  // Absolute bit position from the start of the block, advanced by each take, so the order of the
  // calls is the layout of the format.
  unsigned at = 0;
  // Returns the first bit read as the lowest bit of the value. A count of zero returns 0 and moves
  // nothing, which lets callers read absent fields unconditionally. The end of the block is not
  // checked here; the mode widths keep the position within 128 bits.
  unsigned take(unsigned count) {
    unsigned value = 0;
    for (unsigned i = 0; i < count; ++i, ++at) value |= static_cast<unsigned>(bytes[at >> 3] >> (at & 7) & 1) << i;
    return value;
  }
};

// Left-aligns the value in 8 bits and fills the gap with its own top bits. The 5-bit value 16
// becomes 128, then 128 | 4 = 132. Bits must be 1 to 8; an 8-bit value passes through, since the
// second shift leaves zero.
std::uint8_t bptc_expand(unsigned value, unsigned bits) {
  value <<= 8 - bits;
  return static_cast<std::uint8_t>(value | value >> bits);
}

// The 32 rounds to nearest before the division by 64. Endpoints 0 and 255 with weight 21 give
// (5355 + 32) >> 6 = 84.
std::uint8_t bptc_mix(unsigned e0, unsigned e1, unsigned weight) {
  return static_cast<std::uint8_t>(((64 - weight) * e0 + weight * e1 + 32) >> 6);
}

// Any width other than 2 or 3 uses the 16-entry table, so the index must be below 1 << bits.
unsigned bptc_weight(unsigned bits, unsigned index) {
  return bits == 2 ? kBptcWeights2[index] : bits == 3 ? kBptcWeights3[index] : kBptcWeights4[index];
}

// ---- ETC2 / EAC ----

constexpr int kEtcModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Offsets added to and subtracted from the base colours in T and H modes.
constexpr int kEtcDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// In each row the first four entries are negative and the last four are not, so the top bit of the
// 3-bit index acts as the sign.
constexpr int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Puts byte 0 in bits 63 to 56, so the bit numbers used by the ETC helpers count down from the
// start of the block.
std::uint64_t etc_big_endian_word(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = word << 8 | bytes[i];
  return word;
}

// Both bounds are inclusive, so (63, 60) extracts four bits. The range must be narrower than 64
// bits, because the mask is built by shifting a 64-bit one.
unsigned etc_bits(std::uint64_t word, unsigned high, unsigned low) {
  return static_cast<unsigned>(word >> low & ((std::uint64_t{1} << (high - low + 1)) - 1));
}

std::uint8_t etc_clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
// The extend helpers replicate high bits to reach 8 bits: 4-bit 10 becomes 170 and 7-bit 64
// becomes 129. They return int so that later offsets can go below 0 or above 255 before clamping.
int etc_extend4(unsigned v) { return static_cast<int>(v << 4 | v); }
int etc_extend5(unsigned v) { return static_cast<int>(v << 3 | v >> 2); }
int etc_extend6(unsigned v) { return static_cast<int>(v << 2 | v >> 4); }
int etc_extend7(unsigned v) { return static_cast<int>(v << 1 | v >> 6); }

// Texel indices run down the columns: texel (x, y) is number x * 4 + y.
unsigned etc_pixel_index(std::uint64_t word, unsigned x, unsigned y) {
  // The high bits of the indices lie in bits 31 to 16 and the low bits in bits 15 to 0. Texel (1,
  // 2) has k = 6 and combines bits 22 and 6.
  const unsigned k = x * 4 + y;
  return static_cast<unsigned>((word >> (16 + k) & 1) << 1 | (word >> k & 1));
}

// Converts from column-ordered indices to row-ordered output, clamps each channel and sets alpha
// to opaque. Code that supplies its own alpha must therefore write it after the colours.
void etc_put(BlockTexels& out, unsigned x, unsigned y, int r, int g, int b) {
  std::uint8_t* texel = out.data() + (y * 4 + x) * 4;
  texel[0] = etc_clamp(r);
  texel[1] = etc_clamp(g);
  texel[2] = etc_clamp(b);
  texel[3] = 255;
}

// Shared last step of T and H modes, which differ only in how they build the four paint colours.
// Paint values may lie outside 0 to 255, as etc_put clamps them.
void etc_paint_block(std::uint64_t word, const int (&paint)[4][3], BlockTexels& out) {
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 4; ++x) {
      const int* c = paint[etc_pixel_index(word, x, y)];
      etc_put(out, x, y, c[0], c[1], c[2]);
    }
  }
}

// Planar mode has no texel indices: the whole word holds three colours, at the origin, at x = 4
// and at y = 4, and the texels are interpolated between them.
void etc_planar(std::uint64_t word, BlockTexels& out) {
  const int r = etc_extend6(etc_bits(word, 62, 57));
  // The colour fields skip bits such as 55, 47 to 45 and 42, which only serve to keep red and
  // green in range and push blue out of it, the condition that selects this mode.
  const int g = etc_extend7(etc_bits(word, 56, 56) << 6 | etc_bits(word, 54, 49));
  const int b = etc_extend6(etc_bits(word, 48, 48) << 5 | etc_bits(word, 44, 43) << 3 | etc_bits(word, 41, 39));
  const int rh = etc_extend6(etc_bits(word, 38, 34) << 1 | etc_bits(word, 32, 32));
  const int gh = etc_extend7(etc_bits(word, 31, 25));
  const int bh = etc_extend6(etc_bits(word, 24, 19));
  const int rv = etc_extend6(etc_bits(word, 18, 13));
  const int gv = etc_extend7(etc_bits(word, 12, 6));
  const int bv = etc_extend6(etc_bits(word, 5, 0));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Works in quarters, with 2 added for rounding. At (0, 0) it gives o exactly; with o = 0, h
      // = 255 and v = 0, x = 3 gives 767 >> 2 = 191. Slopes can carry a corner past the byte
      // range, so the clamp in etc_put is needed.
      const auto plane = [x, y](int o, int h, int v) { return (x * (h - o) + y * (v - o) + 4 * o + 2) >> 2; };
      etc_put(out, static_cast<unsigned>(x), static_cast<unsigned>(y), plane(r, rh, rv), plane(g, gh, gv),
              plane(b, bh, bv));
    }
  }
}

void etc_t_mode(std::uint64_t word, BlockTexels& out) {
  // Red is split around bit 58, which belongs to the red delta whose overflow selects this mode.
  const int c1[3] = {etc_extend4(etc_bits(word, 60, 59) << 2 | etc_bits(word, 57, 56)),
                     etc_extend4(etc_bits(word, 55, 52)), etc_extend4(etc_bits(word, 51, 48))};
  const int c2[3] = {etc_extend4(etc_bits(word, 47, 44)), etc_extend4(etc_bits(word, 43, 40)),
                     etc_extend4(etc_bits(word, 39, 36))};
  // Bit 33 is skipped because it is the differential flag, which is set whenever this mode is
  // reached.
  const int d = kEtcDistances[etc_bits(word, 35, 34) << 1 | etc_bits(word, 32, 32)];
  // Index 0 is the lone first colour; indices 1 to 3 are the second colour brighter, unchanged and
  // darker. The row order is part of the format.
  const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                           {c2[0] + d, c2[1] + d, c2[2] + d},
                           {c2[0], c2[1], c2[2]},
                           {c2[0] - d, c2[1] - d, c2[2] - d}};
  etc_paint_block(word, paint, out);
}

void etc_h_mode(std::uint64_t word, BlockTexels& out) {
  const unsigned r1 = etc_bits(word, 62, 59);
  const unsigned g1 = etc_bits(word, 58, 56) << 1 | etc_bits(word, 52, 52);
  const unsigned b1 = etc_bits(word, 51, 51) << 3 | etc_bits(word, 49, 47);
  const unsigned r2 = etc_bits(word, 46, 43), g2 = etc_bits(word, 42, 39), b2 = etc_bits(word, 38, 35);
  const int c1[3] = {etc_extend4(r1), etc_extend4(g1), etc_extend4(b1)};
  const int c2[3] = {etc_extend4(r2), etc_extend4(g2), etc_extend4(b2)};
  // The order of the two colours carries the lowest bit of the distance index. Equal colours count
  // as 1, so with bits 34 and 32 clear they use entry 1, a distance of 6.
  const bool first_not_smaller = (c1[0] << 16 | c1[1] << 8 | c1[2]) >= (c2[0] << 16 | c2[1] << 8 | c2[2]);
  const int d = kEtcDistances[etc_bits(word, 34, 34) << 2 | etc_bits(word, 32, 32) << 1 | (first_not_smaller ? 1 : 0)];
  const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                           {c1[0] - d, c1[1] - d, c1[2] - d},
                           {c2[0] + d, c2[1] + d, c2[2] + d},
                           {c2[0] - d, c2[1] - d, c2[2] - d}};
  etc_paint_block(word, paint, out);
}

// Reads three bits as two's complement: 3 stays 3, 4 becomes -4 and 7 becomes -1.
int etc_signed3(unsigned v) { return v >= 4 ? static_cast<int>(v) - 8 : static_cast<int>(v); }

}  // namespace

void decode_bc1_block(const std::uint8_t* block, BlockTexels& out, bool three_colour) {
  const std::uint16_t c0 = static_cast<std::uint16_t>(block[0] | block[1] << 8);
  const std::uint16_t c1 = static_cast<std::uint16_t>(block[2] | block[3] << 8);
  const BcRgb565 a = bc_expand_565(c0), b = bc_expand_565(c1);
  std::uint8_t palette[4][4] = {{a.r, a.g, a.b, 255}, {b.r, b.g, b.b, 255}, {}, {}};
  // The packed 16-bit values are compared, not the expanded colours. BC3 passes false to get four
  // opaque colours whichever endpoint is larger.
  if (c0 > c1 || !three_colour) {
    palette[2][0] = bc_mix_thirds(a.r, b.r);
    palette[2][1] = bc_mix_thirds(a.g, b.g);
    palette[2][2] = bc_mix_thirds(a.b, b.b);
    palette[3][0] = bc_mix_thirds(b.r, a.r);
    palette[3][1] = bc_mix_thirds(b.g, a.g);
    palette[3][2] = bc_mix_thirds(b.b, a.b);
    palette[2][3] = palette[3][3] = 255;
  } else {
    palette[2][0] = static_cast<std::uint8_t>((a.r + b.r) / 2);
    palette[2][1] = static_cast<std::uint8_t>((a.g + b.g) / 2);
    palette[2][2] = static_cast<std::uint8_t>((a.b + b.b) / 2);
    palette[2][3] = 255;
    // palette[3] stays transparent black
  }
  // The last byte is widened before its shift because a value of 128 or more shifted by 24 does
  // not fit a signed int. Texel 0 uses the lowest two bits.
  const std::uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | static_cast<std::uint32_t>(block[7]) << 24;
  for (unsigned i = 0; i < 16; ++i) std::copy_n(palette[indices >> (2 * i) & 3], 4, out.data() + i * 4);
}

void decode_bc3_block(const std::uint8_t* block, BlockTexels& out) {
  // Must run before the alpha loop, since it writes all four channels, alpha included.
  decode_bc1_block(block + 8, out, false);
  const unsigned a0 = block[0], a1 = block[1];
  std::uint8_t alphas[8] = {static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  // The order of the endpoints selects the ramp. A larger a0 gives six values in between: 255 and
  // 0 yield 218 at entry 2. Otherwise, equality included, there are four in between plus fixed 0
  // and 255: 0 and 255 yield 51 at entry 2.
  if (a0 > a1) {
    for (unsigned i = 1; i < 7; ++i) alphas[i + 1] = static_cast<std::uint8_t>(((7 - i) * a0 + i * a1) / 7);
  } else {
    for (unsigned i = 1; i < 5; ++i) alphas[i + 1] = static_cast<std::uint8_t>(((5 - i) * a0 + i * a1) / 5);
    alphas[6] = 0;
    alphas[7] = 255;
  }
  std::uint64_t indices = 0;
  // Assembles 48 bits with byte 2 lowest, three bits per texel, so texel 15 takes bits 47 to 45.
  for (int i = 7; i >= 2; --i) indices = indices << 8 | block[i];
  for (unsigned i = 0; i < 16; ++i) out[i * 4 + 3] = alphas[indices >> (3 * i) & 7];
}

void decode_bc7_block(const std::uint8_t* block, BlockTexels& out) {
  // The mode is the number of zero bits below the lowest set bit of byte 0: 0x40 means mode 6.
  unsigned mode_number = 0;
  while (mode_number < 8 && (block[0] >> mode_number & 1) == 0) ++mode_number;
  if (mode_number == 8) {
    out.fill(0);
    return;
  }
  const BptcMode& mode = kBptcModes[mode_number];
  // Starts after the mode's zero bits and the set bit that ends them.
  BptcBits bits{block, mode_number + 1};
  const unsigned partition = bits.take(mode.partition_bits);
  const unsigned rotation = bits.take(mode.rotation_bits);
  const unsigned selection = bits.take(mode.selection_bits);

  // Endpoints: every red value first (subset by subset, endpoint 0 then 1), then green, blue, alpha.
  const unsigned endpoints = mode.subsets * 2u;
  // Room for three subsets of two endpoints; subset s owns rows 2s and 2s + 1.
  unsigned raw[6][4] = {};
  for (unsigned c = 0; c < 3; ++c) {
    for (unsigned e = 0; e < endpoints; ++e) raw[e][c] = bits.take(mode.colour_bits);
  }
  // Modes without alpha read nothing here and leave zeros, which the expansion step replaces by
  // 255.
  for (unsigned e = 0; e < endpoints; ++e) raw[e][3] = bits.take(mode.alpha_bits);
  unsigned colour_bits = mode.colour_bits, alpha_bits = mode.alpha_bits;
  if (mode.endpoint_p || mode.shared_p) {
    unsigned p[6] = {};
    if (mode.endpoint_p) {
      for (unsigned e = 0; e < endpoints; ++e) p[e] = bits.take(1);
    } else {
      // One bit is copied to both endpoints of the subset.
      for (unsigned s = 0; s < mode.subsets; ++s) p[2 * s] = p[2 * s + 1] = bits.take(1);
    }
    for (unsigned e = 0; e < endpoints; ++e) {
      // The p-bit becomes the new lowest bit of every channel. In modes without alpha this also
      // alters the alpha slot, which stays unused because alpha_bits remains 0.
      for (unsigned c = 0; c < 4; ++c) raw[e][c] = raw[e][c] << 1 | p[e];
    }
    // Expansion must see the widened size: mode 1 stores 6 bits and expands 7.
    ++colour_bits;
    if (alpha_bits > 0) ++alpha_bits;
  }
  std::uint8_t colour[6][4];
  for (unsigned e = 0; e < endpoints; ++e) {
    for (unsigned c = 0; c < 3; ++c) colour[e][c] = bptc_expand(raw[e][c], colour_bits);
    colour[e][3] = alpha_bits > 0 ? bptc_expand(raw[e][3], alpha_bits) : 255;
  }

  const auto subset_of = [&](unsigned texel) -> unsigned {
    if (mode.subsets == 2) return kBptcTwoSubsetShapes[partition] >> texel & 1;
    if (mode.subsets == 3) return kBptcThreeSubsetShapes[partition] >> (2 * texel) & 3;
    return 0;
  };
  // Tells which texels store one index bit less. Their top bit is implicitly zero, so reading the
  // full width would shift all later indices.
  const auto is_anchor = [&](unsigned texel) {
    if (texel == 0) return true;
    if (mode.subsets == 2) return texel == kBptcTwoSubsetAnchor[partition];
    if (mode.subsets == 3) {
      return texel == kBptcThreeSubsetAnchorSecond[partition] || texel == kBptcThreeSubsetAnchorThird[partition];
    }
    return false;
  };
  unsigned first[16], second[16] = {};
  // Mode 0 shows the sum: 16 indices of 3 bits less three anchors make 45 bits, ending at bit 128.
  for (unsigned i = 0; i < 16; ++i) first[i] = bits.take(is_anchor(i) ? mode.index_bits - 1u : mode.index_bits);
  if (mode.second_index_bits > 0) {
    // The modes with a second index set have a single subset, so texel 0 is the only anchor.
    for (unsigned i = 0; i < 16; ++i) second[i] = bits.take(i == 0 ? mode.second_index_bits - 1u : mode.second_index_bits);
  }

  for (unsigned i = 0; i < 16; ++i) {
    const unsigned s = subset_of(i);
    const std::uint8_t* e0 = colour[2 * s];
    const std::uint8_t* e1 = colour[2 * s + 1];
    unsigned colour_index = first[i], colour_index_bits = mode.index_bits;
    unsigned alpha_index = first[i], alpha_index_bits = mode.index_bits;
    if (mode.second_index_bits > 0) {
      // Modes 4 and 5: one index set for colour, the other for alpha; mode 4's selection bit swaps them.
      alpha_index = second[i];
      alpha_index_bits = mode.second_index_bits;
      // The widths must be swapped along with the indices, as the width chooses the weight table.
      // In mode 4 colour then uses 3-bit indices and alpha 2-bit ones.
      if (selection == 1) {
        std::swap(colour_index, alpha_index);
        std::swap(colour_index_bits, alpha_index_bits);
      }
    }
    std::uint8_t* texel = out.data() + i * 4;
    const unsigned colour_weight = bptc_weight(colour_index_bits, colour_index);
    for (unsigned c = 0; c < 3; ++c) texel[c] = bptc_mix(e0[c], e1[c], colour_weight);
    texel[3] = bptc_mix(e0[3], e1[3], bptc_weight(alpha_index_bits, alpha_index));
    // Undoes the channel rotation after interpolation: 1 exchanges alpha with red, 2 with green
    // and 3 with blue.
    if (rotation != 0) std::swap(texel[3], texel[rotation - 1]);
  }
}

void decode_etc2_rgb_block(const std::uint8_t* block, BlockTexels& out) {
  const std::uint64_t word = etc_big_endian_word(block);
  const bool differential = (word >> 33 & 1) != 0;
  const bool flip = (word >> 32 & 1) != 0;
  int base[2][3];
  if (!differential) {
    for (unsigned c = 0; c < 3; ++c) {
      // Byte c holds two 4-bit values, the first subblock's in the high half. Green, with c = 1,
      // uses bits 55 to 52 and 51 to 48.
      base[0][c] = etc_extend4(etc_bits(word, 63 - 8 * c, 60 - 8 * c));
      base[1][c] = etc_extend4(etc_bits(word, 59 - 8 * c, 56 - 8 * c));
    }
  } else {
    int five[3], sum[3];
    for (unsigned c = 0; c < 3; ++c) {
      five[c] = static_cast<int>(etc_bits(word, 63 - 8 * c, 59 - 8 * c));
      // The second colour is stored as a signed offset from the first. A sum outside 0 to 31 is
      // not a colour but a mode signal: 30 + 3 = 33 in red selects T mode.
      sum[c] = five[c] + etc_signed3(etc_bits(word, 58 - 8 * c, 56 - 8 * c));
    }
    // The order of the tests matters: red decides before green and green before blue, so an
    // overflow in a later channel is ignored once an earlier one has matched.
    if (sum[0] < 0 || sum[0] > 31) return etc_t_mode(word, out);
    if (sum[1] < 0 || sum[1] > 31) return etc_h_mode(word, out);
    if (sum[2] < 0 || sum[2] > 31) return etc_planar(word, out);
    for (unsigned c = 0; c < 3; ++c) {
      base[0][c] = etc_extend5(static_cast<unsigned>(five[c]));
      base[1][c] = etc_extend5(static_cast<unsigned>(sum[c]));
    }
  }
  const unsigned tables[2] = {etc_bits(word, 39, 37), etc_bits(word, 36, 34)};
  for (unsigned y = 0; y < 4; ++y) {
    for (unsigned x = 0; x < 4; ++x) {
      // With flip set the halves are top and bottom, otherwise left and right.
      const unsigned sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
      const unsigned index = etc_pixel_index(word, x, y);
      const int* pair = kEtcModifiers[tables[sub]];
      // Indices 0 and 1 add the small and large magnitude, 2 and 3 subtract them. Table 0 with
      // index 3 gives -8.
      const int modifier = (index & 2) != 0 ? -pair[index & 1] : pair[index & 1];
      etc_put(out, x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier);
    }
  }
}

void decode_etc2_rgba_block(const std::uint8_t* block, BlockTexels& out) {
  // Colours come first because they set alpha to 255, which the loop below replaces.
  decode_etc2_rgb_block(block + 8, out);
  const std::uint64_t word = etc_big_endian_word(block);
  const int base = static_cast<int>(block[0]);
  // A multiplier of zero makes every texel's alpha equal to the base.
  const int multiplier = block[1] >> 4;
  const int* table = kEacModifiers[block[1] & 15];
  for (unsigned x = 0; x < 4; ++x) {
    for (unsigned y = 0; y < 4; ++y) {
      const unsigned k = x * 4 + y;
      // Indices fill the low 48 bits from the top down in column order: k = 0 uses bits 47 to 45
      // and k = 15 bits 2 to 0.
      const unsigned index = static_cast<unsigned>(word >> (45 - 3 * k) & 7);
      // The sum can leave the byte range: base 250 plus 14 gives 264, stored as 255.
      out[(y * 4 + x) * 4 + 3] = etc_clamp(base + table[index] * multiplier);
    }
  }
}

}  // namespace vesk_assets::texture
