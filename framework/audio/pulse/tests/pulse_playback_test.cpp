#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/audio/engine/engine_new.h"
#include "framework/audio/pulse/pulse_host.h"
#include "framework/testing/pulse_server.h"

namespace vesk_audio {
namespace {

using vesk_testing::PulseServer;

// Records the null sink's monitor: everything the sink plays, sample for sample.
class MonitorRecorder {
 public:
  bool start(const AudioHost& host, std::uint32_t rate) {
    auto devices = host.devices();
    if (!devices) return false;
    for (auto& device : *devices) {
      if (device->identifier().value_or("") != "null_sink.monitor") continue;
      auto stream = device->build_input_stream(
          StreamConfig{1, rate, std::nullopt}, SampleFormat::F32,
          [this](const InputBuffer& buffer) {
            const auto* samples = static_cast<const float*>(buffer.data);
            {
              std::lock_guard lock(mutex_);
              recorded_.insert(recorded_.end(), samples, samples + buffer.samples);
            }
            changed_.notify_all();
          },
          [](FacilityError) {});
      if (!stream || !(*stream)->play()) return false;
      stream_ = std::move(*stream);
      return true;
    }
    return false;
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return recorded_.size();
  }
  // Waits (on the recording itself) until `n` samples are in; a copy of them all.
  std::optional<std::vector<float>> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return recorded_.size() >= n; })) return std::nullopt;
    return recorded_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> recorded_;
  std::unique_ptr<InputStream> stream_;
};

std::shared_ptr<const SampleData> sine(float frequency, float amplitude, std::uint32_t rate) {
  SampleData data{{}, rate, 1};
  for (std::uint32_t i = 0; i < rate; ++i) {
    data.samples.push_back(amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate)));
  }
  return std::make_shared<const SampleData>(std::move(data));
}

// Microseconds after "Buffer Latency:" and "Sink Latency:" of the only sink input.
std::optional<long> queued_latency_us(const PulseServer& server) {
  const auto listing = server.pactl({"list", "sink-inputs"});
  if (!listing) return std::nullopt;
  long total = 0;
  int found = 0;
  for (const std::string key : {"Buffer Latency: ", "Sink Latency: "}) {
    const auto at = listing->find(key);
    if (at == std::string::npos) return std::nullopt;
    total += std::stol(listing->substr(at + key.size()));
    ++found;
  }
  return found == 2 ? std::optional<long>(total) : std::nullopt;
}

TEST(PulsePlaybackTest, AToneReachesTheSinkAtItsFrequencyAndLevelAndStopsWithTheEngine) {
  VESK_START_PULSE_SERVER(server);
  auto host = pulse::make_pulse_host();
  EngineConfig config;
  config.max_voices = 4;
  std::optional<AudioEngine> engine;
  {
    auto built = engine_new(std::move(config), *host);
    ASSERT_TRUE(built.has_value()) << to_string(built.error()) << server.log();
    engine.emplace(std::move(*built));
  }
  const std::uint32_t rate = engine->sample_rate();
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.start(*host, rate));
  ASSERT_TRUE(recorder.wait_for(rate / 10).has_value());  // the monitor runs

  // Far below the server's default of about 2 s: a sound is heard within 50 ms of its command.
  const auto latency = queued_latency_us(server);
  ASSERT_TRUE(latency.has_value()) << server.pactl({"list", "sink-inputs"}).value_or("");
  EXPECT_LT(*latency, 50000);

  PlayParams params;
  params.bus = BusId{3};
  params.looping = true;
  const std::size_t before = recorder.size();
  ASSERT_TRUE(engine->play(params, VoiceSource::sample(sine(1000.0f, 0.5f, rate))).has_value());

  // Half a second after the play: the tone's onset, then a steady stretch to measure.
  const auto first = recorder.wait_for(before + rate / 2);
  ASSERT_TRUE(first.has_value());
  std::size_t onset = before;
  while (onset < first->size() && std::fabs((*first)[onset]) < 0.05f) ++onset;
  ASSERT_LT(onset, first->size()) << "no tone recorded";
  const auto recorded = recorder.wait_for(onset + rate / 2 + rate / 10);
  ASSERT_TRUE(recorded.has_value());
  // A busy machine may starve the sink for a moment, which leaves a gap in the recording; a clean
  // 50 ms stretch of the tone is enough to measure it.
  const std::size_t window = rate / 20;
  int clean = 0;
  for (std::size_t from = onset + rate / 10; from + window <= onset + rate / 2 + rate / 10; from += window) {
    double energy = 0.0;
    int crossings = 0;
    for (std::size_t i = from; i < from + window; ++i) {
      const float x = (*recorded)[i];
      energy += static_cast<double>(x) * x;
      if (i > from && ((*recorded)[i - 1] < 0.0f) != (x < 0.0f)) ++crossings;
    }
    const double rms = std::sqrt(energy / static_cast<double>(window));
    // Two crossings per period: 100 in 50 ms of 1 kHz, at the sine's level 0.5 / √2.
    if (std::fabs(rms - 0.5 / std::numbers::sqrt2) < 0.01 && std::abs(crossings - 100) <= 1) ++clean;
  }
  EXPECT_GE(clean, 1) << "no stretch of the recording holds the tone at its frequency and level";

  // Dropping the engine ends the device thread and its stream: the sink falls silent.
  engine.reset();
  EXPECT_EQ(server.pactl({"list", "short", "sink-inputs"}).value_or("?"), "");
  const std::size_t after = recorder.size();
  const auto silence = recorder.wait_for(after + rate / 2);
  ASSERT_TRUE(silence.has_value());
  for (std::size_t i = after + rate / 4; i < after + rate / 2; ++i) ASSERT_EQ((*silence)[i], 0.0f) << i;
}

TEST(PulsePlaybackTest, TheDefaultSinkIsTheOutputAndMonitorsAreNot) {
  VESK_START_PULSE_SERVER(server);
  auto host = pulse::make_pulse_host();
  auto device = host->default_output_device();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->identifier().value_or(""), "null_sink");
  auto format = device->default_output_config();
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(format->format, SampleFormat::F32);
  EXPECT_GT(format->channels, 0);
  auto devices = host->devices();
  ASSERT_TRUE(devices.has_value());
  for (const auto& d : *devices) {
    if (d->identifier().value_or("") != "null_sink") {
      EXPECT_FALSE(d->supports_output()) << d->identifier().value_or("");
    }
  }
  // Only float streams are built; the server converts to the sink's own format.
  auto refused = device->build_output_stream(StreamConfig{2, 48000, std::nullopt}, SampleFormat::I16,
                                             [](const OutputBuffer&) {}, [](FacilityError) {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(facility_error_text(refused.error()), "sample format I16");
}

}  // namespace
}  // namespace vesk_audio
