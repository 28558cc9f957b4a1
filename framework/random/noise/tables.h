#pragma once
// The noise kernels' lookup tables, generated from a pinned package (scripts/generate_tables.mjs).
#include <array>

namespace vesk_random {

// 128 unit gradients as x, y pairs.
extern const std::array<float, 256> kGradients2d;
// 256 random unit vectors as x, y pairs (cellular jitter, value-cubic warp).
extern const std::array<float, 512> kRandVecs2d;
// 64 gradients as x, y, z, 0.
extern const std::array<float, 256> kGradients3d;
// 256 random unit vectors as x, y, z, 0.
extern const std::array<float, 1024> kRandVecs3d;

}  // namespace vesk_random
