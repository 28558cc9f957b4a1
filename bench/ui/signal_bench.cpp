// Signal::get and Signal::set outside any computation, beside a plain vector of (generation,
// value) pairs doing the same checks (bounds, generation, equality): the cost of the handle's
// lookup, borrow flags and write notification over the bare table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/ui/signal.h"

namespace {

using vesk_ui::Signal;

void Signal_Get(benchmark::State& state) {
  const Signal<int> signal(7);
  for (auto _ : state) {
    int value = signal.get();
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(Signal_Get);

void Signal_Set(benchmark::State& state) {
  const Signal<int> signal(0);
  int value = 0;
  for (auto _ : state) signal.set(++value);
  benchmark::DoNotOptimize(signal.get_untracked());
}
BENCHMARK(Signal_Set);

struct PlainTable {
  std::vector<std::pair<std::uint32_t, int>> slots;

  int get(std::uint32_t index, std::uint32_t generation) const {
    if (index >= slots.size() || slots[index].first != generation) std::abort();
    return slots[index].second;
  }
  void set(std::uint32_t index, std::uint32_t generation, int value) {
    if (index >= slots.size() || slots[index].first != generation) std::abort();
    if (slots[index].second == value) return;
    slots[index].second = value;
  }
};

void PlainTable_Get(benchmark::State& state) {
  PlainTable table{{{0, 0}, {3, 7}}};
  std::uint32_t index = 1;
  benchmark::DoNotOptimize(index);
  for (auto _ : state) {
    int value = table.get(index, 3);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(PlainTable_Get);

void PlainTable_Set(benchmark::State& state) {
  PlainTable table{{{0, 0}, {3, 7}}};
  std::uint32_t index = 1;
  benchmark::DoNotOptimize(index);
  int value = 0;
  for (auto _ : state) {
    table.set(index, 3, ++value);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PlainTable_Set);

}  // namespace
