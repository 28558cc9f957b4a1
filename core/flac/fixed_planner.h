#pragma once
// Choosing the Rice coding of a block's fixed-prediction residuals: for each predictor order, the
// partition order and per-partition parameters with the fewest bits (ties: the smaller parameter,
// the higher partition order).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace murmel::flac_detail {

inline constexpr unsigned kMaxFixedOrder = 4;
inline constexpr unsigned kMaxPartitionOrder = 8;
inline constexpr unsigned kMaxPartitions = 1u << kMaxPartitionOrder;
inline constexpr unsigned kRiceParams = 15;  // 0 to 14; 15 would be the escape code, never used

struct RicePlan {
  unsigned partition_order = 0;
  std::array<std::uint8_t, kMaxPartitions> params{};
  std::uint64_t bits = 0;  // the whole fixed subframe, header byte and warm-up samples included

  friend bool operator==(const RicePlan&, const RicePlan&) = default;
};

// The largest partition order at most 8 that divides the block evenly and leaves every partition
// longer than the predictor order.
unsigned max_partition_order(std::size_t block, unsigned order);

// The order-k residual of s at i >= k, folded to unsigned: 2r for r >= 0, -2r - 1 below.
// 16-bit samples keep |r| below 2^20, so the result stays below 2^21.
void fold_residuals(std::span<const std::int16_t> s, unsigned order, std::uint32_t* out);

// The fixed order whose subframe is smallest (on a tie the lower order) and its Rice plan.
struct FixedChoice {
  unsigned order = 0;
  RicePlan plan;

  friend bool operator==(const FixedChoice&, const FixedChoice&) = default;
};

class FixedPlanner {
 public:
  // For a block of 2 to 4096 samples, not all equal; orders 0 to min(B - 1, 4) compete.
  FixedChoice choose(std::span<const std::int16_t> s);

  // The same choice by the plain route (every order, every table in full) for any block length.
  // choose() takes a faster route for most block lengths and must agree with this.
  FixedChoice choose_reference(std::span<const std::int16_t> s);

 private:
  template <class Leaves>
  FixedChoice choose_by_leaves(std::span<const std::int16_t> s, const Leaves& leaves);
  void plan_order_reference(std::span<const std::int16_t> s, unsigned k, RicePlan& plan);

  std::vector<std::uint32_t> folded_;
  std::vector<std::int32_t> rows_;
  std::vector<std::uint32_t> cost_;
};

}  // namespace murmel::flac_detail
