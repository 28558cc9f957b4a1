// The style list beside its natural limit, a flat array of 96 optional slots, same run: a get of a
// present and of an absent id (no allocation either way), a setter, an equal update and a copy.
// Items per second give ns per operation.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/style/style.h"

namespace {

using vesk_ui::Style;

Style typical_style() {
  Style style = Style::new_style_arc({});
  style.set_padding({8.0f, 4.0f, 8.0f, 4.0f});
  style.set_width(120.0f);
  style.set_gap(6.0f);
  style.set_radius(4.0f);
  style.set_font_size(14.0f);
  style.set_weight(600);
  style.set_clip(true);
  return style;
}

// Every property a slot of its own, shared by reference as a whole, as a dense style would be.
struct FlatStyle {
  std::array<std::optional<float>, 96> slots{};
};

// Runs `op` once per iteration and reports its allocations per call beside the time.
template <class Op>
void run_counting_allocations(benchmark::State& state, Op op) {
  vesk_testing::AllocationCounts counts;
  {
    vesk_testing::CountAllocations counting;
    for (auto _ : state) op();
    counts = counting.counts();
  }
  state.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(counts.allocations), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

void BM_StyleGetPresent(benchmark::State& state) {
  const Style style = typical_style();
  run_counting_allocations(state, [&] { benchmark::DoNotOptimize(style.radius()); });
}

void BM_StyleGetAbsent(benchmark::State& state) {
  const Style style = typical_style();
  run_counting_allocations(state, [&] { benchmark::DoNotOptimize(style.prop_50()); });
}

void BM_StyleSetter(benchmark::State& state) {
  Style style = typical_style();
  float value = 1.0f;
  for (auto _ : state) {
    style.set_gap(value);
    value += 1.0f;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StyleEqualUpdate(benchmark::State& state) {
  Style style = typical_style();
  const Style other = style;  // shared, so a write would copy the list
  run_counting_allocations(state, [&] { style.update_width(120.0f); });
}

void BM_StyleCopy(benchmark::State& state) {
  const Style style = typical_style();
  for (auto _ : state) {
    Style copy = style;
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FlatGetPresent(benchmark::State& state) {
  auto flat = std::make_shared<FlatStyle>();
  flat->slots[19] = 4.0f;
  for (auto _ : state) benchmark::DoNotOptimize(flat->slots[19]);
  state.SetItemsProcessed(state.iterations());
}

void BM_FlatGetAbsent(benchmark::State& state) {
  auto flat = std::make_shared<FlatStyle>();
  for (auto _ : state) benchmark::DoNotOptimize(flat->slots[50].value_or(0.0f));
  state.SetItemsProcessed(state.iterations());
}

void BM_FlatSetter(benchmark::State& state) {
  auto flat = std::make_shared<FlatStyle>();
  float value = 1.0f;
  for (auto _ : state) {
    flat->slots[10] = value;
    value += 1.0f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FlatEqualUpdate(benchmark::State& state) {
  auto flat = std::make_shared<FlatStyle>();
  flat->slots[4] = 120.0f;
  for (auto _ : state) {
    if (flat->slots[4] != 120.0f) flat->slots[4] = 120.0f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FlatCopy(benchmark::State& state) {
  const auto flat = std::make_shared<FlatStyle>();
  for (auto _ : state) {
    auto copy = flat;
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_StyleGetPresent);
BENCHMARK(BM_FlatGetPresent);
BENCHMARK(BM_StyleGetAbsent);
BENCHMARK(BM_FlatGetAbsent);
BENCHMARK(BM_StyleSetter);
BENCHMARK(BM_FlatSetter);
BENCHMARK(BM_StyleEqualUpdate);
BENCHMARK(BM_FlatEqualUpdate);
BENCHMARK(BM_StyleCopy);
BENCHMARK(BM_FlatCopy);

}  // namespace
