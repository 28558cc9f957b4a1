// The world step beside the work it schedules, same run:
// - one phase of 50 parameterised systems with empty bodies and a cached plan, against 50 direct
//   calls of the same bodies: the step's cost per step and per system;
// - eight independent systems, each summing 4,194,304 floats of its own resource, in one batch,
//   against the same bodies run one after another and through tbb::parallel_invoke (what the pool
//   itself reaches). Each reports its speed-up over the serial run and the core count.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/parallel_invoke.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/schedule/add_system.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/ecs/world.h"

namespace bench_schedule {
// Each N makes a distinct type, so one world can hold eight separate resources and every summing
// system can borrow its own mutably without sharing one with a neighbour.
template <int N>
struct Floats {
  std::vector<float> values;
  float sum = 0.0f;
};
}  // namespace bench_schedule

// The # operator turns the argument into text, so BENCH_SCHEDULE_FLOATS(3) gives the name
// "bench_schedule::Floats<3>". The list below covers 0 to kSummers - 1 and has to grow with that
// constant.
#define BENCH_SCHEDULE_FLOATS(N) \
  template <>                    \
  struct vesk::TypeName<bench_schedule::Floats<N>> : vesk::NamedAs<"bench_schedule::Floats<" #N ">"> {};
BENCH_SCHEDULE_FLOATS(0)
BENCH_SCHEDULE_FLOATS(1)
BENCH_SCHEDULE_FLOATS(2)
BENCH_SCHEDULE_FLOATS(3)
BENCH_SCHEDULE_FLOATS(4)
BENCH_SCHEDULE_FLOATS(5)
BENCH_SCHEDULE_FLOATS(6)
BENCH_SCHEDULE_FLOATS(7)
#undef BENCH_SCHEDULE_FLOATS

namespace {

using bench_schedule::Floats;
using vesk_ecs::Phase;
using vesk_ecs::World;
using vesk_ecs::schedule::param::ResMut;

constexpr int kEmptySystems = 50;
constexpr std::size_t kFloats = 4'194'304;
// The array, the systems and the resources follow this count by themselves. The TypeName list
// above and the hand-written parallel_invoke call do not.
constexpr int kSummers = 8;

// ClobberMemory emits no work of its own but acts as a compiler barrier, so the otherwise empty
// call is not optimised away.
void empty_body() { benchmark::ClobberMemory(); }

// The rate flag multiplies 50 by the iterations and divides by the elapsed time, and kInvert turns
// that into seconds per system. For 100 steps in 50 microseconds, 5,000 system runs give 10 ns
// each.
void set_per_system(benchmark::State& state) {
  state.counters["per_system"] = benchmark::Counter(
      kEmptySystems, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StepFiftyEmptySystems(benchmark::State& state) {
  World world;
  for (int k = 0; k < kEmptySystems; ++k) add_system(world, Phase::Late, "empty " + std::to_string(k), [] { empty_body(); });
  // One step before the loop keeps first-run work, such as building the plan, out of the timing.
  vesk_ecs::run_schedule_step(world, Phase::Late);
  for (auto _ : state) vesk_ecs::run_schedule_step(world, Phase::Late);
  set_per_system(state);
}
BENCHMARK(BM_StepFiftyEmptySystems);

void BM_FiftyDirectCalls(benchmark::State& state) {
  // std::function makes each call indirect, so the baseline pays for fifty type-erased calls
  // rather than one inlined loop.
  std::vector<std::function<void()>> bodies(kEmptySystems, [] { empty_body(); });
  for (auto _ : state) {
    for (const auto& body : bodies) body();
  }
  set_per_system(state);
}
BENCHMARK(BM_FiftyDirectCalls);

float sum_of(const std::vector<float>& values) {
  float sum = 0.0f;
  for (const float value : values) sum += value;
  return sum;
}

template <int N>
void sum_floats(ResMut<Floats<N>> floats) {
  Floats<N>& resource = floats.get_mut();
  resource.sum = sum_of(resource.values);
  benchmark::DoNotOptimize(resource.sum);
}

// Since 7 and 13 share no factor, the values run through all of 0 to 12 every 13 elements. Seed 1
// starts 1, 8, 2. The seed must not be negative, because it is cast to an unsigned type.
std::vector<float> filled(int seed) {
  std::vector<float> values(kFloats);
  for (std::size_t i = 0; i < kFloats; ++i) values[i] = static_cast<float>((i * 7 + static_cast<std::size_t>(seed)) % 13);
  return values;
}

std::array<std::vector<float>, kSummers> all_floats() {
  std::array<std::vector<float>, kSummers> arrays;
  for (int k = 0; k < kSummers; ++k) arrays[k] = filled(k);
  return arrays;
}

void run_serial(const std::array<std::vector<float>, kSummers>& arrays) {
  for (const auto& values : arrays) benchmark::DoNotOptimize(sum_of(values));
}

// The serial run's time per pass, measured once for the speed-up counters.
double serial_seconds() {
  // A function-local static is initialised once, on the first call, so every speed-up in the
  // process is divided out of the same serial time. The first pass is left untimed as a warm-up.
  static const double seconds = [] {
    const auto arrays = all_floats();
    run_serial(arrays);
    const auto start = std::chrono::steady_clock::now();
    constexpr int kPasses = 5;
    for (int pass = 0; pass < kPasses; ++pass) run_serial(arrays);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPasses;
  }();
  return seconds;
}

template <class Pass>
void measure_against_serial(benchmark::State& state, Pass pass) {
  // This has to come before the clock starts, or the first caller would count the serial
  // measurement as part of its own passes.
  const double serial = serial_seconds();
  std::size_t passes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    pass();
    ++passes;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // With a serial pass of 40 ms and 100 passes in 1 s, each pass takes 10 ms and the speed-up is
  // 4. The guard avoids dividing by zero when the loop never ran.
  if (passes > 0) state.counters["speedup"] = serial / (seconds / static_cast<double>(passes));
  state.counters["cores"] = std::thread::hardware_concurrency();
}

template <int... N>
void add_summers(World& world, std::integer_sequence<int, N...>) {
  (vesk_ecs::add_system<&sum_floats<N>>(world, Phase::Fixed, "sum " + std::to_string(N)), ...);
}
template <int... N>
void insert_floats(World& world, std::integer_sequence<int, N...>) {
  (world.insert_resource(Floats<N>{filled(N), 0.0f}), ...);
}

void BM_EightSummersInOneBatch(benchmark::State& state) {
  World world;
  // The resources go in before the first step, because each system borrows its Floats<N> as soon
  // as it runs.
  insert_floats(world, std::make_integer_sequence<int, kSummers>{});
  add_summers(world, std::make_integer_sequence<int, kSummers>{});
  vesk_ecs::run_schedule_step(world, Phase::Fixed);
  measure_against_serial(state, [&] { vesk_ecs::run_schedule_step(world, Phase::Fixed); });
}
// The sums run on pool threads, so the main thread's CPU time would miss most of the work; wall
// time is used for the report and for choosing the iteration count.
BENCHMARK(BM_EightSummersInOneBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// This passes the baseline through the same measuring code, so its speed-up should be close to 1;
// the distance from 1 shows the noise in the other two.
void BM_EightSummersSerial(benchmark::State& state) {
  const auto arrays = all_floats();
  measure_against_serial(state, [&] { run_serial(arrays); });
}
BENCHMARK(BM_EightSummersSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EightSummersParallelInvoke(benchmark::State& state) {
  const auto arrays = all_floats();
  // k is copied into the returned lambda because the parameter is gone once this call returns;
  // arrays outlives all the passes and is only referenced.
  const auto sum = [&](int k) { return [&arrays, k] { benchmark::DoNotOptimize(sum_of(arrays[k])); }; };
  measure_against_serial(state, [&] {
    tbb::parallel_invoke(sum(0), sum(1), sum(2), sum(3), sum(4), sum(5), sum(6), sum(7));
  });
}
BENCHMARK(BM_EightSummersParallelInvoke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
