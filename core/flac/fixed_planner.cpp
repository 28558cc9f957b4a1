#include "core/flac/fixed_planner.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace murmel::flac_detail {
namespace {

using CostRow = std::array<std::uint64_t, kRiceParams>;

constexpr std::size_t kFullBlock = 4096;
constexpr std::size_t kLeaves = kMaxPartitions;         // a full block always reaches order 8
constexpr std::size_t kLeafLen = kFullBlock / kLeaves;  // 16 residuals per leaf partition
constexpr std::size_t kHistory = kMaxFixedOrder;        // samples before a leaf that predictors see
// The vector code is written once over a lane width: four 32-bit lanes are one SSE2 register,
// which every x86-64 processor has; eight are one AVX2 register, used where the processor has it
// (wider generic vectors without it are split by the compiler in ways that keep accumulators in
// memory). Every helper that handles the vectors is inlined into the function compiled for its
// width, so that no vector crosses a call.
// g++ notes that 32-byte vectors would pass differently between code built with and without AVX;
// none is ever passed, so the note is silenced here.
#define MURMEL_LANES_INLINE [[gnu::always_inline]] inline
#pragma GCC diagnostic ignored "-Wpsabi"

struct Sse2Lanes {
  static constexpr std::size_t count = 4;
  using u32 = std::uint32_t __attribute__((vector_size(16)));
  using i32 = std::int32_t __attribute__((vector_size(16)));
};
struct Avx2Lanes {
  static constexpr std::size_t count = 8;
  using u32 = std::uint32_t __attribute__((vector_size(32)));
  using i32 = std::int32_t __attribute__((vector_size(32)));
};

template <class W>
MURMEL_LANES_INLINE typename W::u32 as_unsigned(typename W::i32 v) {
  return (typename W::u32)v;
}

// Costs at or above this never win: a node's cheapest parameter costs below 2^20 bits. Sums are
// clamped here so that 32 bits always suffice.
constexpr std::uint32_t kCostCap = 1u << 30;

template <class V>
MURMEL_LANES_INLINE V load(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
MURMEL_LANES_INLINE void store(void* p, const V& v) {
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

// The index of node j among 2^p nodes in the bit-reversed layout of the leaf tables.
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

// The order-K residuals at position i of one vector of leaves, from the history-extended rows.
template <class W, unsigned K, class Leaves>
MURMEL_LANES_INLINE typename W::i32 residual(const std::int32_t* rows, const Leaves& leaves, std::size_t i,
                                             std::size_t lane) {
  using V = typename W::i32;
  const std::int32_t* at = rows + (i + kHistory) * leaves.count + lane;
  const std::size_t back = leaves.count;
  if constexpr (K == 0) return load<V>(at);
  if constexpr (K == 1) return load<V>(at) - load<V>(at - back);
  if constexpr (K == 2) return load<V>(at) - 2 * load<V>(at - back) + load<V>(at - 2 * back);
  if constexpr (K == 3)
    return load<V>(at) - 3 * load<V>(at - back) + 3 * load<V>(at - 2 * back) - load<V>(at - 3 * back);
  if constexpr (K == 4)
    return load<V>(at) - 4 * load<V>(at - back) + 6 * load<V>(at - 2 * back) - 4 * load<V>(at - 3 * back) +
           load<V>(at - 4 * back);
}

// Leaf costs of order K for every slot: cost[m * count + slot] = sum of (u >> m) + len (1 + m),
// clamped to the cap. A leaf goes through in pieces of 16 residuals that stay in registers.
template <class W, unsigned K, class Leaves>
MURMEL_LANES_INLINE void leaf_costs(const std::int32_t* rows, const Leaves& leaves, std::uint32_t* cost) {
  constexpr std::size_t kPiece = 16;
  for (std::size_t lane = 0; lane < leaves.count; lane += W::count) {
    for (std::size_t start = 0; start < leaves.len; start += kPiece) {
      const std::size_t n = std::min(kPiece, leaves.len - start);
      typename W::u32 u[kPiece];
      for (std::size_t i = 0; i < n; ++i) {
        const typename W::i32 r = residual<W, K>(rows, leaves, start + i, lane);
        u[i] = as_unsigned<W>(r) << 1 ^ as_unsigned<W>(r >> 31);
      }
      for (unsigned m = 0; m < kRiceParams; ++m) {
        typename W::u32 acc = u[0] >> m;
        for (std::size_t i = 1; i < n; ++i) acc += u[i] >> m;
        std::uint32_t* at = cost + m * leaves.count + lane;
        store(at, start == 0 ? acc : load<typename W::u32>(at) + acc);
      }
    }
    for (unsigned m = 0; m < kRiceParams; ++m) {
      std::uint32_t* at = cost + m * leaves.count + lane;
      typename W::u32 c = load<typename W::u32>(at) + static_cast<std::uint32_t>(leaves.len * (1 + m));
      // Leaves of 512 residuals or more can reach the cap (folded residuals stay below 2^21).
      if (leaves.len >= kCostCap >> 21) {
        const typename W::u32 over = as_unsigned<W>(c > kCostCap);
        c = (c & ~over) | ((typename W::u32{} + kCostCap) & over);
      }
      store(at, c);
    }
  }
}

// Sums of the folded order-K residuals of every leaf slot.
template <class W, unsigned K, class Leaves>
MURMEL_LANES_INLINE void leaf_sums(const std::int32_t* rows, const Leaves& leaves, std::uint32_t* sums) {
  for (std::size_t lane = 0; lane < leaves.count; lane += W::count) {
    typename W::u32 acc = {};
    for (std::size_t i = 0; i < leaves.len; ++i) {
      const typename W::i32 r = residual<W, K>(rows, leaves, i, lane);
      acc += as_unsigned<W>(r) << 1 ^ as_unsigned<W>(r >> 31);
    }
    store(sums + lane, acc);
  }
}

// Calls f with the predictor order k as a compile-time constant, for the templates above.
template <class F>
MURMEL_LANES_INLINE void with_fixed_order(unsigned k, F&& f) {
  switch (k) {
    case 0: f(std::integral_constant<unsigned, 0>{}); break;
    case 1: f(std::integral_constant<unsigned, 1>{}); break;
    case 2: f(std::integral_constant<unsigned, 2>{}); break;
    case 3: f(std::integral_constant<unsigned, 3>{}); break;
    default: f(std::integral_constant<unsigned, 4>{}); break;
  }
}

// Lower bounds are kept in units of 2^-14 bits, where every g(m) below is an exact integer.
constexpr unsigned kFloorShift = kRiceParams - 1;

// A lower bound on the cheapest Rice cost of n residuals summing to `sum`: (u >> m) is at least
// (u - 2^m + 1) / 2^m, so the cost at m is at least g(m) = (sum + n) / 2^m + n m. g(m + 1) - g(m)
// = n - (sum + n) / 2^(m + 1) grows with m, so the smallest g over the parameters is at the first
// m with sum + n <= n 2^(m + 1), clamped into range. For m0 = bit_width(sum + n) - bit_width(n),
// (sum + n) / n lies strictly between 2^(m0 - 1) and 2^(m0 + 1), so that m is m0 - 1 or m0: one
// comparison finds it, without a division or a search over candidates.
MURMEL_LANES_INLINE std::uint64_t rice_cost_floor(std::uint64_t sum, std::uint64_t n) {
  const std::uint64_t x = sum + n;
  // Unsigned throughout: x >= n keeps m0 >= 0, and m0 - 1 is taken only when m0 > 0 (a signed
  // clamp here was turned into vector code that passed its result through memory).
  const unsigned m0 = static_cast<unsigned>(std::bit_width(x) - std::bit_width(n));
  const unsigned first = m0 - static_cast<unsigned>((m0 != 0) & (x <= (n << m0)));
  const unsigned c = std::min(first, kRiceParams - 1);
  return (x << (kFloorShift - c)) + ((n * c) << kFloorShift);
}

}  // namespace

unsigned max_partition_order(std::size_t block, unsigned order) {
  for (unsigned p = kMaxPartitionOrder; p > 0; --p) {
    if (block % (std::size_t{1} << p) == 0 && (block >> p) > order) return p;
  }
  return 0;
}

void fold_residuals(std::span<const std::int16_t> s, unsigned order, std::uint32_t* out) {
  const std::int16_t* __restrict x = s.data();
  std::uint32_t* __restrict to = out;
  const std::size_t b = s.size();
  // In runs of 16 with the rest one by one: g++ -O2 vectorises only loops of a known trip count.
  auto each = [b](std::size_t from, auto&& residual) {
    std::size_t i = from;
    for (; i + 16 <= b; i += 16) {
      for (std::size_t j = 0; j < 16; ++j) residual(i + j);
    }
    for (; i < b; ++i) residual(i);
  };
  switch (order) {
    case 0:
      each(0, [&](std::size_t i) { to[i] = fold(x[i]); });
      break;
    case 1:
      each(1, [&](std::size_t i) { to[i] = fold(x[i] - x[i - 1]); });
      break;
    case 2:
      each(2, [&](std::size_t i) { to[i] = fold(x[i] - 2 * x[i - 1] + x[i - 2]); });
      break;
    case 3:
      each(3, [&](std::size_t i) { to[i] = fold(x[i] - 3 * x[i - 1] + 3 * x[i - 2] - x[i - 3]); });
      break;
    default:
      each(4, [&](std::size_t i) { to[i] = fold(x[i] - 4 * x[i - 1] + 6 * x[i - 2] - 4 * x[i - 3] + x[i - 4]); });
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

namespace {

// The block's leaf partitions are the same for every order (a full block has 256 of 16). The
// leaves sit in bit-reversed order, so that merging partitions 2j and 2j + 1 adds the upper half
// of a table to its lower half, and one vector of leaves at a time goes through the arithmetic.
// An order whose lower bound already exceeds the best exact size found is never worked out in
// full: it could neither win nor tie.
template <class W, class Leaves>
MURMEL_LANES_INLINE FixedChoice choose_with_lanes(std::span<const std::int16_t> s, const Leaves& leaves,
                                                  std::vector<std::int32_t>& rows, std::vector<std::uint32_t>& cost,
                                                  std::vector<std::uint32_t>& folded) {
  const std::size_t count = leaves.count;
  const std::size_t len = leaves.len;
  rows.resize((len + kHistory) * count);
  cost.resize(kRiceParams * count);
  // rows[r][slot] = s[leaf * len + r - 4] for the leaf in that slot; 0 before the block. Filled a
  // leaf at a time: its samples are read in a row and land at a fixed stride (for a full block a
  // constant one, so the loop unrolls), with the slot's leaf looked up once rather than per row.
  for (std::size_t slot = 0; slot < count; ++slot) {
    const std::size_t leaf_start = reversed_slot(slot, leaves.order) * len;
    std::int32_t* const column = rows.data() + slot;
    if (leaf_start == 0) {  // leaf 0: nothing before the block
      for (std::size_t r = 0; r < kHistory; ++r) column[r * count] = 0;
      for (std::size_t r = kHistory; r < len + kHistory; ++r) column[r * count] = s[r - kHistory];
      continue;
    }
    const std::int16_t* const from = s.data() + (leaf_start - kHistory);
    for (std::size_t r = 0; r < len + kHistory; ++r) column[r * count] = from[r];
  }
  folded.resize(len);
  std::uint32_t* const u0 = folded.data();  // leaf 0's folded residuals, from the samples alone

  // Lower bounds of every order from its leaf sums (leaf 0 without its warm-up samples).
  std::array<std::uint64_t, kMaxFixedOrder + 1> floor_bits{};  // in units of 2^-kFloorShift bits
  {
    std::array<std::uint32_t, kLeaves> sums;
    for (unsigned k = 0; k <= kMaxFixedOrder; ++k) {
      with_fixed_order(k, [&](auto order) { leaf_sums<W, order>(rows.data(), leaves, sums.data()); });
      fold_residuals(s.first(len), k, u0);
      std::uint64_t sum0 = 0;
      for (std::size_t i = k; i < len; ++i) sum0 += u0[i];
      std::uint64_t bound = rice_cost_floor(sum0, len - k);
      for (std::size_t slot = 1; slot < count; ++slot) bound += rice_cost_floor(sums[slot], len);
      // Every partitioning pays at least one 4-bit parameter.
      floor_bits[k] = bound + ((4 + 16 * std::uint64_t{k} + 14) << kFloorShift);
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
    if (best.plan.bits != std::numeric_limits<std::uint64_t>::max() && floor_bits[k] > best.plan.bits << kFloorShift)
      continue;
    with_fixed_order(k, [&](auto order) { leaf_costs<W, order>(rows.data(), leaves, cost.data()); });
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
          for (; j + W::count <= nodes; j += W::count) {
            const typename W::u32 sum = load<typename W::u32>(row + j) + load<typename W::u32>(row + j + nodes);
            const typename W::u32 over = as_unsigned<W>(sum > kCostCap);
            store(row + j, (sum & ~over) | ((typename W::u32{} + kCostCap) & over));
          }
          for (; j < nodes; ++j) row[j] = std::min(row[j] + row[j + nodes], kCostCap);
        }
      }
      std::uint64_t total = 4 * nodes;
      std::size_t j = 0;
      for (; j + W::count <= nodes; j += W::count) {
        typename W::u32 low = load<typename W::u32>(cost.data() + j);
        typename W::u32 arg = {};
        for (unsigned m = 1; m < kRiceParams; ++m) {
          const typename W::u32 c = load<typename W::u32>(cost.data() + m * count + j);
          const typename W::u32 lower = as_unsigned<W>(c < low);  // strictly: on a tie the smaller m stays
          low = (c & lower) | (low & ~lower);
          arg = ((typename W::u32{} + m) & lower) | (arg & ~lower);
        }
        for (std::size_t l = 0; l < W::count; ++l) {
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

template <class Leaves>
[[gnu::target("avx2")]] FixedChoice choose_with_avx2(std::span<const std::int16_t> s, const Leaves& leaves,
                                                     std::vector<std::int32_t>& rows,
                                                     std::vector<std::uint32_t>& cost,
                                                     std::vector<std::uint32_t>& folded) {
  return choose_with_lanes<Avx2Lanes>(s, leaves, rows, cost, folded);
}

}  // namespace

template <class Leaves>
FixedChoice FixedPlanner::choose_by_leaves(std::span<const std::int16_t> s, const Leaves& leaves) {
  static const bool has_avx2 = __builtin_cpu_supports("avx2");
  if (has_avx2 && leaves.count >= Avx2Lanes::count) return choose_with_avx2(s, leaves, rows_, cost_, folded_);
  return choose_with_lanes<Sse2Lanes>(s, leaves, rows_, cost_, folded_);
}

}  // namespace murmel::flac_detail

// Not for the files compiled after this one in a batch.
#undef MURMEL_LANES_INLINE
