// Nanoseconds per frame of the capture data callback for a 10 ms buffer of 48 kHz stereo, with
// memcpy of the same bytes as the floor, and items per second through our ring beside
// moodycamel::ReaderWriterQueue, one thread each, same run, and the two alternating with their
// time ratio.
//
// Target: the callback takes at most 8x the time of memcpy of the same bytes, for i16 and for f32,
// with no allocation and no lock (the allocation test in input_callback_test holds the latter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <readerwriterqueue.h>
#include <thread>
#include <vector>

#include "framework/audio/capture/input_callback.h"

namespace {

using namespace vesk_audio;

constexpr std::size_t kFrames = 480;  // 10 ms at 48 kHz
constexpr std::size_t kChannels = 2;

template <class Sample>
void BM_Callback(benchmark::State& bench) {
  auto [sp, sc] = make_spsc_ring<float>(1 << 16);
  auto [ep, ec] = make_spsc_ring<BlockEvent>(1 << 10);
  InputCallbackState state;
  state.samples = std::move(sp);
  state.events = std::move(ep);
  state.shared = std::make_shared<CaptureShared>();
  state.channels = kChannels;
  state.shared->session.store(1);
  std::vector<Sample> buffer(kFrames * kChannels);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<Sample>(i % 100);
  for (auto _ : bench) {
    on_input_buffer<Sample>(state, buffer);
    // Drained as the pump would: one pop and one release per buffer, small beside the callback.
    while (auto e = ec.pop()) sc.release(e->frames);
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kFrames));
  bench.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(bench.iterations() * kFrames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Sample>
void BM_Memcpy(benchmark::State& bench) {
  std::vector<Sample> from(kFrames * kChannels, Sample{1});
  std::vector<Sample> to(kFrames * kChannels);
  for (auto _ : bench) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(Sample));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  bench.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(bench.iterations() * kFrames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Callback<std::int16_t>)->Name("callback/i16_stereo_48k");
BENCHMARK(BM_Memcpy<std::int16_t>)->Name("memcpy/i16_stereo_48k");
BENCHMARK(BM_Callback<float>)->Name("callback/f32_stereo_48k");
BENCHMARK(BM_Memcpy<float>)->Name("memcpy/f32_stereo_48k");

constexpr std::uint64_t kItems = 1 << 20;

// One pass of kItems through our ring, a writer thread beside the calling reader.
void pass_our_ring() {
  auto [producer, consumer] = make_spsc_ring<std::uint64_t>(4096);
  std::thread writer([&producer] {
    for (std::uint64_t i = 0; i < kItems;) {
      if (producer.push(i)) ++i;
    }
  });
  std::uint64_t sum = 0;
  for (std::uint64_t got = 0; got < kItems;) {
    if (auto v = consumer.pop()) {
      sum += *v;
      ++got;
    }
  }
  writer.join();
  benchmark::DoNotOptimize(sum);
}

void pass_reader_writer_queue() {
  moodycamel::ReaderWriterQueue<std::uint64_t> queue(4096);
  std::thread writer([&queue] {
    for (std::uint64_t i = 0; i < kItems;) {
      if (queue.try_enqueue(i)) ++i;  // never grows, like our bounded ring
    }
  });
  std::uint64_t sum = 0;
  std::uint64_t v = 0;
  for (std::uint64_t got = 0; got < kItems;) {
    if (queue.try_dequeue(v)) {
      sum += v;
      ++got;
    }
  }
  writer.join();
  benchmark::DoNotOptimize(sum);
}

void BM_OurRing(benchmark::State& bench) {
  for (auto _ : bench) pass_our_ring();
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kItems));
}

void BM_ReaderWriterQueue(benchmark::State& bench) {
  for (auto _ : bench) pass_reader_writer_queue();
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kItems));
}

double timed_ms(void (*pass)()) {
  const auto begin = std::chrono::steady_clock::now();
  pass();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The two alternating within each iteration, so that a loaded machine slows both alike; the
// medians and their time ratio, ours_over_reference.
void BM_OurRingBesideReaderWriterQueue(benchmark::State& bench) {
  std::vector<double> ours_ms;
  std::vector<double> reference_ms;
  for (auto _ : bench) {
    ours_ms.push_back(timed_ms(&pass_our_ring));
    reference_ms.push_back(timed_ms(&pass_reader_writer_queue));
  }
  const double ours = median(ours_ms);
  const double reference = median(reference_ms);
  bench.counters["ours_ms"] = ours;
  bench.counters["moodycamel_ms"] = reference;
  bench.counters["ours_over_reference"] = ours / reference;
}

BENCHMARK(BM_OurRing)->Name("ring/spsc_ring")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderWriterQueue)->Name("ring/moodycamel_reader_writer_queue")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurRingBesideReaderWriterQueue)
    ->Name("ring/spsc_ring_beside_moodycamel")
    ->Iterations(21)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
