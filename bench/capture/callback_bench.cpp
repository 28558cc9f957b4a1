// Nanoseconds per frame of the capture data callback for a 10 ms buffer of 48 kHz stereo, with
// memcpy of the same bytes as the floor, and items per second through our ring beside
// moodycamel::ReaderWriterQueue, one thread each, same run, and the two alternating with their
// time ratio.
//
// The ring rows pin their reader and writer to two fixed processors, the same two for both queues:
// unpinned, the scheduler's placement (one core or two, a loaded one or an idle one) decides the
// ratio more than either queue does. VESK_RING_CORES=<reader>,<writer> names them; by default they
// are the first two processors the process may run on (so `taskset -c 0,7` gives reader 0 and
// writer 7), or the one processor for both when it may run on one only.
//
// Target: the callback takes at most 8x the time of memcpy of the same bytes, for i16 and for f32,
// with no allocation and no lock (the allocation test in input_callback_test holds the latter).
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <readerwriterqueue.h>
#include <string_view>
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

struct RingCores {
  int reader = 0;
  int writer = 0;
};

// VESK_RING_CORES as "<reader>,<writer>", else the first two processors of this process's mask.
RingCores ring_cores() {
  if (const char* named = std::getenv("VESK_RING_CORES")) {
    const std::string_view text(named);
    const auto comma = text.find(',');
    RingCores cores;
    if (comma != std::string_view::npos &&
        std::from_chars(text.data(), text.data() + comma, cores.reader).ec == std::errc{} &&
        std::from_chars(text.data() + comma + 1, text.data() + text.size(), cores.writer).ec == std::errc{}) {
      return cores;
    }
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> found;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE && found.size() < 2; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) found.push_back(cpu);
    }
  }
  if (found.empty()) return {};
  return {found.front(), found.back()};
}

const RingCores& pinned_cores() {
  static const RingCores cores = ring_cores();
  return cores;
}

// Runs `work` on a thread of its own held to processor `cpu`.
template <class Work>
std::thread pinned_thread(int cpu, Work work) {
  return std::thread([cpu, work = std::move(work)]() mutable {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    work();
  });
}

// How often one pass found the queue full (a push that did nothing) or empty (a pop that did
// nothing), per item: which of the two sides waited on the other, and how much.
struct PassWaits {
  double full_per_item = 0;
  double empty_per_item = 0;
};

// One pass of kItems through a queue: `push` and `pop` (each false when it did nothing) on the
// reader's and the writer's processors.
template <class Push, class Pop>
PassWaits pinned_pass(Push push, Pop pop) {
  const RingCores& cores = pinned_cores();
  // Counted in each thread's own frame and handed out once, like the sum below.
  std::uint64_t full = 0;
  std::thread writer = pinned_thread(cores.writer, [&push, &full] {
    std::uint64_t refused = 0;
    for (std::uint64_t i = 0; i < kItems;) {
      if (push(i)) {
        ++i;
      } else {
        ++refused;
      }
    }
    full = refused;
  });
  // Summed in the reader's own frame and handed out once: a total kept beside the queue's ends on
  // this stack would share their cache lines and slow whichever queue it happened to sit next to.
  std::uint64_t sum = 0;
  std::uint64_t empty = 0;
  std::thread reader = pinned_thread(cores.reader, [&pop, &sum, &empty] {
    std::uint64_t total = 0;
    std::uint64_t missed = 0;
    std::uint64_t v = 0;
    for (std::uint64_t got = 0; got < kItems;) {
      if (pop(v)) {
        total += v;
        ++got;
      } else {
        ++missed;
      }
    }
    sum = total;
    empty = missed;
  });
  writer.join();
  reader.join();
  benchmark::DoNotOptimize(sum);
  return {static_cast<double>(full) / kItems, static_cast<double>(empty) / kItems};
}

PassWaits pass_our_ring() {
  auto [producer, consumer] = make_spsc_ring<std::uint64_t>(4096);
  return pinned_pass([&producer](std::uint64_t i) { return producer.push(i).has_value(); },
              [&consumer](std::uint64_t& v) {
                auto got = consumer.pop();
                if (got) v = *got;
                return got.has_value();
              });
}

PassWaits pass_reader_writer_queue() {
  moodycamel::ReaderWriterQueue<std::uint64_t> queue(4096);
  return pinned_pass([&queue](std::uint64_t i) { return queue.try_enqueue(i); },  // never grows, like our bounded ring
              [&queue](std::uint64_t& v) { return queue.try_dequeue(v); });
}

void note_cores(benchmark::State& bench) {
  bench.counters["reader_core"] = pinned_cores().reader;
  bench.counters["writer_core"] = pinned_cores().writer;
}

void BM_OurRing(benchmark::State& bench) {
  for (auto _ : bench) pass_our_ring();
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kItems));
  note_cores(bench);
}

void BM_ReaderWriterQueue(benchmark::State& bench) {
  for (auto _ : bench) pass_reader_writer_queue();
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * kItems));
  note_cores(bench);
}

struct TimedPass {
  double ms = 0;
  PassWaits waits;
};

TimedPass timed_pass(PassWaits (*pass)()) {
  const auto begin = std::chrono::steady_clock::now();
  const PassWaits waits = pass();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(), waits};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The two alternating within each iteration, so that a loaded machine slows both alike; the
// medians and their time ratio, ours_over_reference. The median full pushes and empty pops per
// item say which side waited: the ratio moves with them from run to run (the two processors'
// placement changes which side is the slower), so they tell one kind of run from another.
void BM_OurRingBesideReaderWriterQueue(benchmark::State& bench) {
  std::vector<TimedPass> ours;
  std::vector<TimedPass> reference;
  for (auto _ : bench) {
    ours.push_back(timed_pass(&pass_our_ring));
    reference.push_back(timed_pass(&pass_reader_writer_queue));
  }
  const auto median_of = [](const std::vector<TimedPass>& passes, auto field) {
    std::vector<double> values;
    for (const auto& pass : passes) values.push_back(field(pass));
    return median(std::move(values));
  };
  const auto ms = [](const TimedPass& p) { return p.ms; };
  const auto full = [](const TimedPass& p) { return p.waits.full_per_item; };
  const auto empty = [](const TimedPass& p) { return p.waits.empty_per_item; };
  bench.counters["ours_ms"] = median_of(ours, ms);
  bench.counters["moodycamel_ms"] = median_of(reference, ms);
  bench.counters["ours_over_reference"] = median_of(ours, ms) / median_of(reference, ms);
  bench.counters["ours_full_per_item"] = median_of(ours, full);
  bench.counters["ours_empty_per_item"] = median_of(ours, empty);
  bench.counters["moodycamel_full_per_item"] = median_of(reference, full);
  bench.counters["moodycamel_empty_per_item"] = median_of(reference, empty);
  note_cores(bench);
}

BENCHMARK(BM_OurRing)->Name("ring/spsc_ring")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderWriterQueue)->Name("ring/moodycamel_reader_writer_queue")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurRingBesideReaderWriterQueue)
    ->Name("ring/spsc_ring_beside_moodycamel")
    ->Iterations(21)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
