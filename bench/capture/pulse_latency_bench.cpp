// Latency from a FIFO write to the delivered block that carries it, through a private
// pulseaudio server, the capture stream, the converter and the block cutter. Each iteration
// writes one block's worth (20 ms at 48 kHz) of a loud level and 10 ms of silence behind it, then
// waits for the block that carries that level. The level's sign alternates from one write to the
// next, so the tail of the previous write (its last loud block can still be on its way) never
// ends the wait: neither it nor the converter's ringing around it reaches the other sign's level.
// `stale_blocks` counts those tails. A FIFO source hands on what is written as soon as it is
// read, with no device clock behind it, so the time is what the server, the stream and the pump
// cost on top of buffering; `floor_ms` is what buffering alone adds for a live microphone: one
// 10 ms fragment, one 10 ms converter chunk, the converter's delay and one 20 ms block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/pulse/pulse_host.h"
#include "framework/testing/pulse_server.h"

namespace {

using namespace vesk_audio;

void BM_FifoToBlock(benchmark::State& bench) {
  auto server = vesk_testing::PulseServer::start();
  if (!server) {
    bench.SkipWithError(server.error().c_str());
    return;
  }
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  CaptureConfig config;
  config.device = CaptureDeviceId{"PulseAudio:fifo_a"};
  config.sample_rate = 16000;
  config.block_frames = 320;
  if (!backend.capture_prepare(config) || !backend.capture_start()) {
    bench.SkipWithError("capture did not start");
    return;
  }
  float level = 0.5f;
  std::int64_t stale_blocks = 0;  // loud blocks of an earlier write, passed over
  for (auto _ : bench) {
    level = -level;
    std::vector<float> piece(960, level);
    piece.resize(960 + 480, 0.0f);
    const auto written = std::chrono::steady_clock::now();
    if (!(*server)->write_fifo("fifo_a", piece)) {
      bench.SkipWithError("fifo write failed");
      return;
    }
    bool seen = false;
    while (!seen) {
      auto chunk = backend.capture_next_chunk();
      if (!chunk) {
        std::this_thread::yield();
        continue;
      }
      const auto* block = std::get_if<Block>(&*chunk);
      if (block == nullptr || block->peak < 0.4f) continue;
      seen = std::ranges::any_of(block->samples, [&](float x) { return std::fabs(x - level) < 0.05f; });
      stale_blocks += !seen;
    }
    bench.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - written).count());
    // Let the silence behind it through before the next round.
    while (backend.capture_next_chunk()) {
    }
  }
  const double delay_ms = 1000.0 * static_cast<double>((*make_speex_resampler(48000, 16000, 480))->output_delay()) / 16000;
  bench.counters["floor_ms"] = 10 + 10 + delay_ms + 20;
  bench.counters["stale_blocks"] = static_cast<double>(stale_blocks);
}

BENCHMARK(BM_FifoToBlock)->Name("pulse/fifo_write_to_block")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
