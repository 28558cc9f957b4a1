// Encode speed and size of our FLAC encoder against libFLAC on the same speech, in one run; and
// the two alternating on 1 and 60 s, printing their time ratio.
//
// Target: BM_Ours at least 0.9x the speed of BM_LibFlacFixed (fixed predictors only, the same
// block size) for 1 s and for 60 s, at no larger size ("bytes").
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/flac/encode_flac.h"

// Exported by libFLAC (the flac tool's --no-md5-sum uses it) but declared only in its private
// headers; without it libFLAC would spend time on an MD5 that our encoder never computes.
extern "C" FLAC__bool FLAC__stream_encoder_set_do_md5(FLAC__StreamEncoder* encoder, FLAC__bool value);

namespace {

const std::vector<std::int16_t>& speech() {
  static const std::vector<std::int16_t> samples = [] {
    std::ifstream in(std::string(MURMEL_SOURCE_DIR) + "/testdata/speech/long-60s-en-us.s16le", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                       static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    if (s.size() < 60 * 16000) std::abort();
    return s;
  }();
  return samples;
}

std::vector<std::int16_t> seconds_of_speech(std::int64_t seconds) {
  const auto& all = speech();
  return {all.begin(), all.begin() + seconds * 16000};
}

void report(benchmark::State& state, std::size_t samples, std::size_t bytes) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples));
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["bits/sample"] = 8.0 * static_cast<double>(bytes) / static_cast<double>(samples);
}

void BM_Ours(benchmark::State& state) {
  const auto samples = seconds_of_speech(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = murmel::encode_flac(samples);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, samples.size(), bytes);
}

FLAC__StreamEncoderWriteStatus append(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                      uint32_t, void* client) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(client);
  out->insert(out->end(), buffer, buffer + bytes);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// One whole stream with libFLAC; `fixed_only` mirrors our encoder's choices, otherwise level 5.
std::vector<std::uint8_t> libflac_encode(const std::vector<std::int16_t>& samples, bool fixed_only) {
  FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(enc, 1);
  FLAC__stream_encoder_set_bits_per_sample(enc, 16);
  FLAC__stream_encoder_set_sample_rate(enc, 16000);
  FLAC__stream_encoder_set_total_samples_estimate(enc, samples.size());
  FLAC__stream_encoder_set_verify(enc, false);
  FLAC__stream_encoder_set_do_md5(enc, false);
  if (fixed_only) {
    FLAC__stream_encoder_set_compression_level(enc, 0);
    FLAC__stream_encoder_set_blocksize(enc, 4096);
    FLAC__stream_encoder_set_max_lpc_order(enc, 0);
    FLAC__stream_encoder_set_min_residual_partition_order(enc, 0);
    FLAC__stream_encoder_set_max_residual_partition_order(enc, 8);
    FLAC__stream_encoder_set_do_exhaustive_model_search(enc, false);
  } else {
    FLAC__stream_encoder_set_compression_level(enc, 5);
  }
  std::vector<std::uint8_t> out;
  out.reserve(samples.size() + 64);
  if (FLAC__stream_encoder_init_stream(enc, append, nullptr, nullptr, nullptr, &out) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    std::abort();
  std::vector<FLAC__int32> block;
  constexpr std::size_t kChunk = 4096;
  for (std::size_t start = 0; start < samples.size(); start += kChunk) {
    const std::size_t n = std::min(kChunk, samples.size() - start);
    block.assign(samples.begin() + static_cast<std::ptrdiff_t>(start),
                 samples.begin() + static_cast<std::ptrdiff_t>(start + n));
    if (!FLAC__stream_encoder_process_interleaved(enc, block.data(), static_cast<uint32_t>(n))) std::abort();
  }
  if (!FLAC__stream_encoder_finish(enc)) std::abort();
  FLAC__stream_encoder_delete(enc);
  return out;
}

void BM_LibFlacFixed(benchmark::State& state) {
  const auto samples = seconds_of_speech(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = libflac_encode(samples, true);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, samples.size(), bytes);
}

// For information: the size the flac tool's default level reaches with linear prediction.
void BM_LibFlacLevel5(benchmark::State& state) {
  const auto samples = seconds_of_speech(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = libflac_encode(samples, false);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, samples.size(), bytes);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

template <class Encode>
double timed_us(Encode&& encode) {
  const auto begin = std::chrono::steady_clock::now();
  auto out = encode();
  benchmark::DoNotOptimize(out.data());
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
}

// Ours and libFLAC's fixed-only encoder alternating within each iteration, so that a loaded
// machine slows both alike; the medians and their time ratio, ours_over_reference.
void BM_OursBesideLibFlacFixed(benchmark::State& state) {
  const auto samples = seconds_of_speech(state.range(0));
  std::vector<double> ours_us;
  std::vector<double> reference_us;
  for (auto _ : state) {
    ours_us.push_back(timed_us([&] { return murmel::encode_flac(samples); }));
    reference_us.push_back(timed_us([&] { return libflac_encode(samples, true); }));
  }
  const double ours = median(ours_us);
  const double reference = median(reference_us);
  state.counters["ours_us"] = ours;
  state.counters["libflac_us"] = reference;
  state.counters["ours_over_reference"] = ours / reference;
}

BENCHMARK(BM_OursBesideLibFlacFixed)->Arg(1)->Arg(60)->Iterations(41)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours)->Arg(1)->Arg(12)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibFlacFixed)->Arg(1)->Arg(12)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibFlacLevel5)->Arg(1)->Arg(12)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
