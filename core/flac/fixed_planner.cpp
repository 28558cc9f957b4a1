#include "core/flac/fixed_planner.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace murmel::flac_detail {
namespace {

using CostRow = std::array<std::uint64_t, kRiceParams>;

constexpr std::size_t kFullBlock = 4096;
constexpr std::size_t kLeaves = kMaxPartitions;         // a full block always reaches order 8
constexpr std::size_t kLeafLen = kFullBlock / kLeaves;  // 16 residuals per leaf partition
constexpr std::size_t kHistory = kMaxFixedOrder;        // samples before a leaf that predictors see
constexpr std::size_t kLanes = 4;

// Four 32-bit lanes: one SSE2 register, which every x86-64 processor has. (Wider generic vectors
// are split by the compiler in ways that keep accumulators in memory.)
using u32x4 = std::uint32_t __attribute__((vector_size(16)));
using i32x4 = std::int32_t __attribute__((vector_size(16)));

inline u32x4 as_unsigned(i32x4 v) { return (u32x4)v; }

// Costs at or above this never win: a node's cheapest parameter costs below 2^20 bits. Sums are
// clamped here so that 32 bits always suffice.
constexpr std::uint32_t kCostCap = 1u << 30;

template <class V>
V load(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
void store(void* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

constexpr std::array<std::uint8_t, 256> make_bit_reversal() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
    t[i] = static_cast<std::uint8_t>(r);
  }
  return t;
}
constexpr auto kBitReversed = make_bit_reversal();

// The index of node j among 2^p nodes in the bit-reversed layout of the full-block tables.
std::size_t reversed_slot(std::size_t j, unsigned p) { return p == 0 ? 0 : kBitReversed[j] >> (8 - p); }

// Folds a signed residual to the unsigned value Rice codes carry.
inline std::uint32_t fold(std::int32_t r) {
  return static_cast<std::uint32_t>(r) << 1 ^ static_cast<std::uint32_t>(r >> 31);
}

// Sums of (u >> m) over `u`, for every Rice parameter m.
void shifted_sums(const std::uint32_t* u, std::size_t n, CostRow& sums) {
  sums.fill(0);
  // Folded residuals stay below 2^21, so 2048 of them fit a 32-bit sum.
  constexpr std::size_t kChunk = 2048;
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t len = std::min(kChunk, n - start);
    const std::uint32_t* p = u + start;
    for (unsigned m = 0; m < kRiceParams; ++m) {
      std::uint32_t s = 0;
      for (std::size_t i = 0; i < len; ++i) s += p[i] >> m;
      sums[m] += s;
    }
  }
}

// How a block splits into the leaf partitions of its highest partition order: a full block has
// 256 leaves of 16 (known at compile time, so its loops unroll), a shorter one 4 to 256 leaves.
struct FullBlockLeaves {
  static constexpr unsigned order = kMaxPartitionOrder;
  static constexpr std::size_t count = kLeaves;
  static constexpr std::size_t len = kLeafLen;
};
struct AnyBlockLeaves {
  unsigned order;
  std::size_t count;
  std::size_t len;
};

// The order-K residuals at position i of four leaves, from the history-extended sample rows.
template <unsigned K, class Leaves>
inline i32x4 residual(const std::int32_t* rows, const Leaves& leaves, std::size_t i, std::size_t lane) {
  auto x = [&](unsigned back) { return load<i32x4>(rows + (i + kHistory - back) * leaves.count + lane); };
  if constexpr (K == 0) return x(0);
  if constexpr (K == 1) return x(0) - x(1);
  if constexpr (K == 2) return x(0) - 2 * x(1) + x(2);
  if constexpr (K == 3) return x(0) - 3 * x(1) + 3 * x(2) - x(3);
  if constexpr (K == 4) return x(0) - 4 * x(1) + 6 * x(2) - 4 * x(3) + x(4);
}

// Leaf costs of order K for every slot: cost[m * count + slot] = sum of (u >> m) + len (1 + m),
// clamped to the cap. A leaf goes through in pieces of 16 residuals that stay in registers.
template <unsigned K, class Leaves>
void leaf_costs(const std::int32_t* rows, const Leaves& leaves, std::uint32_t* cost) {
  constexpr std::size_t kPiece = 16;
  for (std::size_t lane = 0; lane < leaves.count; lane += kLanes) {
    for (std::size_t start = 0; start < leaves.len; start += kPiece) {
      const std::size_t n = std::min(kPiece, leaves.len - start);
      u32x4 u[kPiece];
      for (std::size_t i = 0; i < n; ++i) {
        const i32x4 r = residual<K>(rows, leaves, start + i, lane);
        u[i] = as_unsigned(r) << 1 ^ as_unsigned(r >> 31);
      }
      for (unsigned m = 0; m < kRiceParams; ++m) {
        u32x4 acc = u[0] >> m;
        for (std::size_t i = 1; i < n; ++i) acc += u[i] >> m;
        std::uint32_t* at = cost + m * leaves.count + lane;
        store(at, start == 0 ? acc : load<u32x4>(at) + acc);
      }
    }
    for (unsigned m = 0; m < kRiceParams; ++m) {
      std::uint32_t* at = cost + m * leaves.count + lane;
      u32x4 c = load<u32x4>(at) + static_cast<std::uint32_t>(leaves.len * (1 + m));
      // Leaves of 512 residuals or more can reach the cap (folded residuals stay below 2^21).
      if (leaves.len >= kCostCap >> 21) {
        const u32x4 over = as_unsigned(c > kCostCap);
        c = (c & ~over) | ((u32x4{} + kCostCap) & over);
      }
      store(at, c);
    }
  }
}

// Sums of the folded order-K residuals of every leaf slot.
template <unsigned K, class Leaves>
void leaf_sums(const std::int32_t* rows, const Leaves& leaves, std::uint32_t* sums) {
  for (std::size_t lane = 0; lane < leaves.count; lane += kLanes) {
    u32x4 acc = {};
    for (std::size_t i = 0; i < leaves.len; ++i) {
      const i32x4 r = residual<K>(rows, leaves, i, lane);
      acc += as_unsigned(r) << 1 ^ as_unsigned(r >> 31);
    }
    store(sums + lane, acc);
  }
}

// A lower bound on the cheapest Rice cost of n residuals summing to `sum`: (u >> m) is at least
// (u - 2^m + 1) / 2^m, so the cost at m is at least g(m) = (sum + n) / 2^m + n m. g is convex and
// its real minimum lies at log2((sum + n) ln 2 / n), so the best integer m is one of three.
double rice_cost_floor(std::uint64_t sum, std::uint64_t n) {
  const unsigned b = static_cast<unsigned>(std::bit_width((sum + n) / n));
  static constexpr auto kInversePowers = [] {
    std::array<double, kRiceParams> t{};
    for (unsigned m = 0; m < kRiceParams; ++m) t[m] = 1.0 / static_cast<double>(1u << m);
    return t;
  }();
  // A mean residual of 2^16 or more puts the real minimum beyond the largest parameter; g then
  // falls all the way to it, and that parameter is the bound (never an empty range, which would
  // make the bound infinite and drop the order).
  const unsigned low = std::min(b >= 2 ? b - 2 : 0, kRiceParams - 1);
  double best = std::numeric_limits<double>::infinity();
  for (unsigned m = low; m <= std::min(b, kRiceParams - 1); ++m)
    best = std::min(best, static_cast<double>(sum + n) * kInversePowers[m] + static_cast<double>(n * m));
  return best;
}

}  // namespace

unsigned max_partition_order(std::size_t block, unsigned order) {
  for (unsigned p = kMaxPartitionOrder; p > 0; --p) {
    if (block % (std::size_t{1} << p) == 0 && (block >> p) > order) return p;
  }
  return 0;
}

void fold_residuals(std::span<const std::int16_t> s, unsigned order, std::uint32_t* out) {
  const std::int16_t* x = s.data();
  const std::size_t b = s.size();
  switch (order) {
    case 0:
      for (std::size_t i = 0; i < b; ++i) out[i] = fold(x[i]);
      break;
    case 1:
      for (std::size_t i = 1; i < b; ++i) out[i] = fold(x[i] - x[i - 1]);
      break;
    case 2:
      for (std::size_t i = 2; i < b; ++i) out[i] = fold(x[i] - 2 * x[i - 1] + x[i - 2]);
      break;
    case 3:
      for (std::size_t i = 3; i < b; ++i) out[i] = fold(x[i] - 3 * x[i - 1] + 3 * x[i - 2] - x[i - 3]);
      break;
    default:
      for (std::size_t i = 4; i < b; ++i)
        out[i] = fold(x[i] - 4 * x[i - 1] + 6 * x[i - 2] - 4 * x[i - 3] + x[i - 4]);
      break;
  }
}

FixedChoice FixedPlanner::choose(std::span<const std::int16_t> s) {
  if (s.size() == kFullBlock) return choose_by_leaves(s, FullBlockLeaves{});
  // Shorter blocks take the same route when every order shares one highest partition order that
  // leaves at least four partitions (one vector of leaves); the rest are small or odd-sized.
  const unsigned top = max_partition_order(s.size(), kMaxFixedOrder);
  if (s.size() > kMaxFixedOrder && top >= 2 && max_partition_order(s.size(), 0) == top) {
    return choose_by_leaves(s, AnyBlockLeaves{top, std::size_t{1} << top, s.size() >> top});
  }
  return choose_reference(s);
}

FixedChoice FixedPlanner::choose_reference(std::span<const std::int16_t> s) {
  const unsigned top = static_cast<unsigned>(std::min<std::size_t>(s.size() - 1, kMaxFixedOrder));
  FixedChoice best;
  plan_order_reference(s, 0, best.plan);
  RicePlan candidate;
  for (unsigned k = 1; k <= top; ++k) {
    plan_order_reference(s, k, candidate);
    if (candidate.bits < best.plan.bits) best = {k, candidate};  // on a tie the lower order stays
  }
  return best;
}

void FixedPlanner::plan_order_reference(std::span<const std::int16_t> s, unsigned k, RicePlan& plan) {
  const std::size_t b = s.size();
  folded_.resize(b);
  std::vector<CostRow> costs(kMaxPartitions);
  std::array<std::uint8_t, kMaxPartitions> params{};
  fold_residuals(s, k, folded_.data());
  const unsigned top = max_partition_order(b, k);
  const std::size_t parts = std::size_t{1} << top;
  const std::size_t len = b >> top;
  // Cost of partition j with parameter m: sum of (u >> m) + (1 + m) per residual.
  for (std::size_t j = 0; j < parts; ++j) {
    const std::size_t from = j == 0 ? k : j * len;
    const std::size_t n = (j + 1) * len - from;
    shifted_sums(folded_.data() + from, n, costs[j]);
    for (unsigned m = 0; m < kRiceParams; ++m) costs[j][m] += n * (1 + m);
  }
  plan.bits = std::numeric_limits<std::uint64_t>::max();
  for (unsigned p = top + 1; p-- > 0;) {
    const std::size_t count = std::size_t{1} << p;
    if (p != top) {  // one order down: partitions 2j and 2j + 1 become partition j
      for (std::size_t j = 0; j < count; ++j)
        for (unsigned m = 0; m < kRiceParams; ++m) costs[j][m] = costs[2 * j][m] + costs[2 * j + 1][m];
    }
    std::uint64_t total = 0;
    for (std::size_t j = 0; j < count; ++j) {
      unsigned best_m = 0;
      for (unsigned m = 1; m < kRiceParams; ++m)
        if (costs[j][m] < costs[j][best_m]) best_m = m;  // on a tie the smaller parameter stays
      params[j] = static_cast<std::uint8_t>(best_m);
      total += costs[j][best_m] + 4;
    }
    if (total < plan.bits) {  // on a tie the higher partition order, found first, stays
      plan.bits = total;
      plan.partition_order = p;
      plan.params.fill(0);
      std::copy_n(params.begin(), count, plan.params.begin());
    }
  }
  plan.bits += 16 * k + 14;  // header byte, warm-up samples, coding method, partition order
}

// The block's leaf partitions are the same for every order (a full block has 256 of 16). The
// leaves sit in bit-reversed order, so that merging partitions 2j and 2j + 1 adds the upper half of a table
// to its lower half, and four leaves at a time go through vector arithmetic. An order whose lower
// bound already exceeds the best exact size found is never worked out in full: it could neither
// win nor tie.
template <class Leaves>
FixedChoice FixedPlanner::choose_by_leaves(std::span<const std::int16_t> s, const Leaves& leaves) {
  std::vector<std::int32_t>& rows = rows_;
  std::vector<std::uint32_t>& cost = cost_;
  const std::size_t count = leaves.count;
  const std::size_t len = leaves.len;
  rows.resize((len + kHistory) * count);
  cost.resize(kRiceParams * count);
  // rows[r][slot] = s[leaf * len + r - 4] for the leaf in that slot; 0 before the block.
  for (std::size_t r = 0; r < len + kHistory; ++r) {
    std::int32_t* row = rows.data() + r * count;
    for (std::size_t slot = 0; slot < count; ++slot) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(reversed_slot(slot, leaves.order) * len + r) -
                                static_cast<std::ptrdiff_t>(kHistory);
      row[slot] = at >= 0 ? s[static_cast<std::size_t>(at)] : 0;
    }
  }
  folded_.resize(len);
  std::uint32_t* const u0 = folded_.data();  // leaf 0's folded residuals, from the samples alone

  // Lower bounds of every order from its leaf sums (leaf 0 without its warm-up samples).
  std::array<double, kMaxFixedOrder + 1> floor_bits{};
  {
    std::array<std::uint32_t, kLeaves> sums;
    for (unsigned k = 0; k <= kMaxFixedOrder; ++k) {
      switch (k) {
        case 0: leaf_sums<0>(rows.data(), leaves, sums.data()); break;
        case 1: leaf_sums<1>(rows.data(), leaves, sums.data()); break;
        case 2: leaf_sums<2>(rows.data(), leaves, sums.data()); break;
        case 3: leaf_sums<3>(rows.data(), leaves, sums.data()); break;
        default: leaf_sums<4>(rows.data(), leaves, sums.data()); break;
      }
      fold_residuals(s.first(len), k, u0);
      std::uint64_t sum0 = 0;
      for (std::size_t i = k; i < len; ++i) sum0 += u0[i];
      double bound = rice_cost_floor(sum0, len - k);
      for (std::size_t slot = 1; slot < count; ++slot) bound += rice_cost_floor(sums[slot], len);
      // Every partitioning pays at least one 4-bit parameter; a small margin covers rounding.
      floor_bits[k] = bound + 4 + 16.0 * k + 14 - 0.5;
    }
  }
  std::array<unsigned, kMaxFixedOrder + 1> order_by_floor{0, 1, 2, 3, 4};
  std::stable_sort(order_by_floor.begin(), order_by_floor.end(),
                   [&](unsigned a, unsigned b) { return floor_bits[a] < floor_bits[b]; });

  FixedChoice best;
  best.plan.bits = std::numeric_limits<std::uint64_t>::max();
  RicePlan plan;
  std::array<std::uint8_t, kMaxPartitions> best_m{};
  for (unsigned k : order_by_floor) {
    if (floor_bits[k] > static_cast<double>(best.plan.bits)) continue;
    switch (k) {
      case 0: leaf_costs<0>(rows.data(), leaves, cost.data()); break;
      case 1: leaf_costs<1>(rows.data(), leaves, cost.data()); break;
      case 2: leaf_costs<2>(rows.data(), leaves, cost.data()); break;
      case 3: leaf_costs<3>(rows.data(), leaves, cost.data()); break;
      default: leaf_costs<4>(rows.data(), leaves, cost.data()); break;
    }
    // Leaf 0 (slot 0) starts after the k warm-up samples, which are not coded.
    fold_residuals(s.first(len), k, u0);
    for (unsigned m = 0; m < kRiceParams; ++m) {
      std::uint32_t sum = 0;
      for (std::size_t i = k; i < len; ++i) sum += u0[i] >> m;
      cost[m * count] = std::min(sum + static_cast<std::uint32_t>((len - k) * (1 + m)), kCostCap);
    }

    std::uint64_t best_total = std::numeric_limits<std::uint64_t>::max();
    for (unsigned p = leaves.order + 1; p-- > 0;) {
      const std::size_t nodes = std::size_t{1} << p;
      if (p != leaves.order) {
        for (unsigned m = 0; m < kRiceParams; ++m) {
          std::uint32_t* row = cost.data() + m * count;
          std::size_t j = 0;
          for (; j + kLanes <= nodes; j += kLanes) {
            const u32x4 sum = load<u32x4>(row + j) + load<u32x4>(row + j + nodes);
            const u32x4 over = as_unsigned(sum > kCostCap);
            store(row + j, (sum & ~over) | ((u32x4{} + kCostCap) & over));
          }
          for (; j < nodes; ++j) row[j] = std::min(row[j] + row[j + nodes], kCostCap);
        }
      }
      std::uint64_t total = 4 * nodes;
      std::size_t j = 0;
      for (; j + kLanes <= nodes; j += kLanes) {
        u32x4 low = load<u32x4>(cost.data() + j);
        u32x4 arg = {};
        for (unsigned m = 1; m < kRiceParams; ++m) {
          const u32x4 c = load<u32x4>(cost.data() + m * count + j);
          const u32x4 lower = as_unsigned(c < low);  // strictly: on a tie the smaller m stays
          low = (c & lower) | (low & ~lower);
          arg = ((u32x4{} + m) & lower) | (arg & ~lower);
        }
        for (std::size_t l = 0; l < kLanes; ++l) {
          total += low[l];
          best_m[j + l] = static_cast<std::uint8_t>(arg[l]);
        }
      }
      for (; j < nodes; ++j) {
        unsigned arg = 0;
        for (unsigned m = 1; m < kRiceParams; ++m)
          if (cost[m * count + j] < cost[arg * count + j]) arg = m;
        best_m[j] = static_cast<std::uint8_t>(arg);
        total += cost[arg * count + j];
      }
      if (total < best_total) {  // the higher partition order, found first, keeps a tie
        best_total = total;
        plan.partition_order = p;
        plan.params.fill(0);
        for (std::size_t n = 0; n < nodes; ++n) plan.params[n] = best_m[reversed_slot(n, p)];
      }
    }
    plan.bits = best_total + 16 * k + 14;
    // The smallest size wins; on a tie the lower order.
    if (plan.bits < best.plan.bits || (plan.bits == best.plan.bits && k < best.order)) best = {k, plan};
  }
  return best;
}

}  // namespace murmel::flac_detail
