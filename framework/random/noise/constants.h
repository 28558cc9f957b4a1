/*
 * Defines the integer and float constants the noise kernels share, then lists them again in two
 * name-to-value tables. Floats are built from bit patterns through f32, which leaves no decimal
 * rounding between the written constant and its value. A changed constant reaches its table entry
 * by itself, but a new one has to be added to the table by hand.
 */
#pragma once
// The noise kernels' constants, as exact f32 bit patterns. The CPU kernels use these values and
// the WGSL text declares the same bits (wgsl.cpp), so both compute with identical numbers.
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace vesk_random::noise_constants {

// Lattice coordinates are multiplied by these before hashing, one prime per axis. A step to the
// next cell is then one wrapping addition of the prime, and a step of two adds the matching X2, Y2
// or Z2 constant.
inline constexpr std::int32_t kPrimeX = 501125321;
inline constexpr std::int32_t kPrimeY = 1136930381;
inline constexpr std::int32_t kPrimeZ = 1720413743;
inline constexpr std::int32_t kPrimeX2 = 1002250642;
inline constexpr std::int32_t kPrimeY2 = -2021106534;  // 2 × kPrimeY wrapped to 32 bits
inline constexpr std::int32_t kPrimeZ2 = -854139810;   // 2 × kPrimeZ wrapped to 32 bits
inline constexpr std::int32_t kHashMul = 668265261;
inline constexpr std::int32_t kSeedOffset3d = 1293373;

struct IntConstant {
  std::string_view name;
  std::int32_t value;
};

// The size is part of the type: an extra entry fails to compile, while a missing one leaves an
// empty name with value 0.
inline constexpr std::array<IntConstant, 8> kIntConstants = {{
    {"PRIME_X", kPrimeX},
    {"PRIME_Y", kPrimeY},
    {"PRIME_Z", kPrimeZ},
    {"PRIME_X2", kPrimeX2},
    {"PRIME_Y2", kPrimeY2},
    {"PRIME_Z2", kPrimeZ2},
    {"HASH_MUL", kHashMul},
    {"SEED_OFFSET_3D", kSeedOffset3d},
}};

// Reinterprets the bits and converts nothing: f32(0x41800000) is 16.0, not 1098907648.
constexpr float f32(std::uint32_t bits) { return std::bit_cast<float>(bits); }

inline constexpr float kF2 = f32(0x3EBB67AE);                  // (√3 − 1) / 2, the 2D skew
inline constexpr float kG2 = f32(0x3E58658C);                  // (3 − √3) / 6, the 2D unskew
inline constexpr float kG2X2M1 = f32(0xBF13CD3A);              // 2·G2 − 1
inline constexpr float kG2M1 = f32(0xBF49E69D);                // G2 − 1
inline constexpr float kG2X3M1 = f32(0xBEBB67AE);              // 3·G2 − 1
inline constexpr float kG2X3M2 = f32(0xBFAED9EC);              // 3·G2 − 2
inline constexpr float kOneMG2 = f32(0x3F49E69D);              // 1 − G2
inline constexpr float kOneMG2X2 = f32(0x3F13CD3A);            // 1 − 2·G2
inline constexpr float kSimplexCT = f32(0x4049E69D);           // 2(1 − 2·G2)(1/G2 − 2)
// In magnitude this is one bit step below kTwoThirds, so negating that constant would not give the
// same value.
inline constexpr float kSimplexCA = f32(0xBF2AAAAA);           // −2(1 − 2·G2)²
inline constexpr float kTwoThirds = f32(0x3F2AAAAB);
// The bits of kG2 with the sign set, that is −G2.
inline constexpr float kImproveSkew = f32(0xBE58658C);
inline constexpr float kImproveScale = f32(0x3F13CD3A);
inline constexpr float kSimplex2dScale = f32(0x42C7AC78);
inline constexpr float kOpenSimplex2_3dScale = f32(0x4202C6F2);
inline constexpr float kOpenSimplex2S_2dScale = f32(0x4191EF8A);
inline constexpr float kOpenSimplex2S_3dScale = f32(0x4110BC86);
inline constexpr float kPerlin2dScale = f32(0x3FB65ED6);
inline constexpr float kPerlin3dScale = f32(0x3F770517);
inline constexpr float kValueCubic2dScale = f32(0x3EE38E39);
inline constexpr float kValueCubic3dScale = f32(0x3E97B426);
// Exactly 2^-31; it scales a signed 32-bit hash to -1..1.
inline constexpr float kInv2p31 = f32(0x30000000);
inline constexpr float kCellularJitter2d = f32(0x3EDFC08E);
inline constexpr float kCellularJitter3d = f32(0x3ECAD353);
inline constexpr float kWarpOs2_2dAmp = f32(0x4219227F);
inline constexpr float kWarpOs2Reduced2dAmp = f32(0x41800000);
inline constexpr float kWarpOs2_3dAmp = f32(0x4202C6F2);
inline constexpr float kWarpOs2Reduced3dAmp = f32(0x40F6E9E0);
// The largest finite float, the starting distance of the cellular search.
inline constexpr float kF32Max = f32(0x7F7FFFFF);
// 0.6, the 3D OpenSimplex2 kernel radius; written into the body as a literal of its own.
inline constexpr float kOpenSimplex2_3dRadius = 0.6f;

struct FloatConstant {
  std::string_view name;
  float value;
};

// kF32Max and kOpenSimplex2_3dRadius have no entry here. As with the integer table, the stated
// size must follow the number of entries.
inline constexpr std::array<FloatConstant, 28> kFloatConstants = {{
    {"F2", kF2},
    {"G2", kG2},
    {"G2_X2_M1", kG2X2M1},
    {"G2_M1", kG2M1},
    {"G2_X3_M1", kG2X3M1},
    {"G2_X3_M2", kG2X3M2},
    {"ONE_M_G2", kOneMG2},
    {"ONE_M_G2_X2", kOneMG2X2},
    {"SIMPLEX_C_T", kSimplexCT},
    {"SIMPLEX_C_A", kSimplexCA},
    {"TWO_THIRDS", kTwoThirds},
    {"IMPROVE_SKEW", kImproveSkew},
    {"IMPROVE_SCALE", kImproveScale},
    {"SIMPLEX_2D_SCALE", kSimplex2dScale},
    {"OPENSIMPLEX2_3D_SCALE", kOpenSimplex2_3dScale},
    {"OPENSIMPLEX2S_2D_SCALE", kOpenSimplex2S_2dScale},
    {"OPENSIMPLEX2S_3D_SCALE", kOpenSimplex2S_3dScale},
    {"PERLIN_2D_SCALE", kPerlin2dScale},
    {"PERLIN_3D_SCALE", kPerlin3dScale},
    {"VALUE_CUBIC_2D_SCALE", kValueCubic2dScale},
    {"VALUE_CUBIC_3D_SCALE", kValueCubic3dScale},
    {"INV_2P31", kInv2p31},
    {"CELLULAR_JITTER_2D", kCellularJitter2d},
    {"CELLULAR_JITTER_3D", kCellularJitter3d},
    {"WARP_OS2_2D_AMP", kWarpOs2_2dAmp},
    {"WARP_OS2_REDUCED_2D_AMP", kWarpOs2Reduced2dAmp},
    {"WARP_OS2_3D_AMP", kWarpOs2_3dAmp},
    {"WARP_OS2_REDUCED_3D_AMP", kWarpOs2Reduced3dAmp},
}};

}  // namespace vesk_random::noise_constants
