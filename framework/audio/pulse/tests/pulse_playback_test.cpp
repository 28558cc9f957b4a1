#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "framework/audio/engine/engine_new.h"
#include "framework/audio/pulse/pulse_host.h"
#include "framework/testing/pulse_server.h"

namespace vesk_audio {
namespace {

// Records a sink's monitor in the sink's own rate and channels: everything the sink plays, sample
// for sample, interleaved.
class MonitorRecorder {
 public:
  bool start(const AudioHost& host, const std::string& sink) {
    auto devices = host.devices();
    if (!devices) return false;
    for (auto& device : *devices) {
      if (device->identifier().value_or("") != sink) continue;
      auto format = device->default_output_config();
      if (!format) return false;
      channels_ = format->channels;
      rate_ = format->sample_rate;
    }
    for (auto& device : *devices) {
      if (rate_ == 0 || device->identifier().value_or("") != sink + ".monitor") continue;
      auto stream = device->build_input_stream(
          StreamConfig{channels_, rate_, std::nullopt}, SampleFormat::F32,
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
  std::uint16_t channels() const { return channels_; }
  std::uint32_t rate() const { return rate_; }
  std::size_t frames() {
    std::lock_guard lock(mutex_);
    return recorded_.size() / channels_;
  }
  // Waits (on the recording itself) until `n` frames are in; a copy of them all.
  std::optional<std::vector<float>> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return recorded_.size() >= n * channels_; })) {
      return std::nullopt;
    }
    return recorded_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> recorded_;
  std::uint16_t channels_ = 1;
  std::uint32_t rate_ = 0;
  std::unique_ptr<InputStream> stream_;
};

// One second of a sine on each side of a stereo clip; an amplitude of 0 leaves that side silent.
std::shared_ptr<const SampleData> stereo_sines(float left_hz, float left_amplitude, float right_hz,
                                               float right_amplitude, std::uint32_t rate) {
  SampleData data{{}, rate, 2};
  for (std::uint32_t i = 0; i < rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    data.samples.push_back(left_amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * left_hz * t)));
    data.samples.push_back(right_amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * right_hz * t)));
  }
  return std::make_shared<const SampleData>(std::move(data));
}

// The first frame at or after `from` where any channel is louder than 0.05.
std::size_t onset_frame(const std::vector<float>& recorded, std::uint16_t channels, std::size_t from) {
  std::size_t frame = from;
  for (; (frame + 1) * channels <= recorded.size(); ++frame) {
    for (std::uint16_t c = 0; c < channels; ++c) {
      if (std::fabs(recorded[frame * channels + c]) >= 0.05f) return frame;
    }
  }
  return frame;
}

// What one channel holds over a stretch of frames.
struct ChannelStretch {
  double rms = 0.0;
  int crossings = 0;
};

ChannelStretch measure(const std::vector<float>& recorded, std::uint16_t channels, std::uint16_t channel,
                       std::size_t from, std::size_t frames) {
  ChannelStretch out;
  double energy = 0.0;
  for (std::size_t f = from; f < from + frames; ++f) {
    const float x = recorded[f * channels + channel];
    energy += static_cast<double>(x) * x;
    if (f > from && (recorded[(f - 1) * channels + channel] < 0.0f) != (x < 0.0f)) ++out.crossings;
  }
  out.rms = std::sqrt(energy / static_cast<double>(frames));
  return out;
}

// How many 50 ms stretches in frames [from, to) hold on every channel of the recording what
// `expected` says (a sine's frequency and amplitude, or silence for an amplitude of 0). A busy
// machine may starve the sink for a moment, which leaves a gap in the recording; one clean
// stretch is enough to measure.
struct ChannelSine {
  double hz = 0.0;
  double amplitude = 0.0;
};

int clean_stretches(const std::vector<float>& recorded, std::uint16_t channels, std::uint32_t rate,
                    const std::vector<ChannelSine>& expected, std::size_t from, std::size_t to) {
  const std::size_t window = rate / 20;
  int clean = 0;
  for (std::size_t start = from; start + window <= to; start += window) {
    bool all = true;
    for (std::uint16_t c = 0; c < channels; ++c) {
      const ChannelSine want = c < expected.size() ? expected[c] : ChannelSine{};
      const auto got = measure(recorded, channels, c, start, window);
      if (want.amplitude == 0.0) {
        all = all && got.rms < 1e-3;
        continue;
      }
      // Two crossings per period, at the sine's level amplitude / √2.
      const int crossings = static_cast<int>(std::lround(2 * want.hz / 20));
      all = all && std::fabs(got.rms - want.amplitude / std::numbers::sqrt2) < 0.01 &&
            std::abs(got.crossings - crossings) <= 1;
    }
    clean += all;
  }
  return clean;
}

TEST(PulsePlaybackTest, AToneReachesTheSinkAtItsFrequencyAndLevelAndStopsWithTheEngine) {
  VESK_START_PULSE_SERVER(server);
  auto host = pulse::make_pulse_host();
  // Listening before the engine's stream connects: a null sink that nobody records settles on a
  // latency of more than a second, which would say nothing about the engine's own.
  MonitorRecorder recorder;
  ASSERT_TRUE(recorder.start(*host, "null_sink"));
  ASSERT_TRUE(recorder.wait_for(recorder.rate() / 10).has_value());  // the monitor runs
  EngineConfig config;
  config.max_voices = 4;
  std::optional<AudioEngine> engine;
  {
    auto built = engine_new(std::move(config), *host);
    ASSERT_TRUE(built.has_value()) << to_string(built.error()) << server.log();
    engine.emplace(std::move(*built));
  }
  const std::uint32_t rate = engine->sample_rate();
  ASSERT_EQ(recorder.rate(), rate);
  const std::uint16_t channels = recorder.channels();

  PlayParams params;
  params.bus = BusId{3};
  params.looping = true;
  const std::size_t before = recorder.frames();
  ASSERT_TRUE(engine->play(params, VoiceSource::sample(stereo_sines(1000.0f, 0.5f, 1000.0f, 0.5f, rate))).has_value());

  // Half a second after the play: the tone's onset, then a steady stretch to measure.
  const auto first = recorder.wait_for(before + rate / 2);
  ASSERT_TRUE(first.has_value());
  const std::size_t onset = onset_frame(*first, channels, before);
  ASSERT_LT(onset * channels, first->size()) << "no tone recorded";
  // Heard within 50 ms of its command, on the sink's own clock: frames the sink played after the
  // command (the monitor may still have held older ones, which only makes this longer).
  EXPECT_LT(onset - before, rate / 20) << "the tone began " << (onset - before) * 1000 / rate << " ms after its play";
  const auto recorded = recorder.wait_for(onset + rate / 2 + rate / 10);
  ASSERT_TRUE(recorded.has_value());
  const std::vector<ChannelSine> tone(2, ChannelSine{1000.0, 0.5});
  EXPECT_GE(clean_stretches(*recorded, channels, rate, tone, onset + rate / 10, onset + rate / 2 + rate / 10), 1)
      << "no stretch of the recording holds the tone at its frequency and level";

  // Dropping the engine ends the device thread and its stream: the sink falls silent.
  engine.reset();
  EXPECT_EQ(server.pactl({"list", "short", "sink-inputs"}).value_or("?"), "");
  const std::size_t after = recorder.frames();
  const auto silence = recorder.wait_for(after + rate / 2);
  ASSERT_TRUE(silence.has_value());
  for (std::size_t i = (after + rate / 4) * channels; i < (after + rate / 2) * channels; ++i) {
    ASSERT_EQ((*silence)[i], 0.0f) << i;
  }
}

TEST(PulsePlaybackTest, EachSideOfAStereoVoiceReachesOnlyItsFrontSpeakerOnSurroundSinks) {
  VESK_START_PULSE_SERVER(server);
  struct Case {
    const char* sink;
    const char* layout;
  };
  // The server has no default layout for 8 channels, and orders 6 otherwise than 5.1 devices do.
  for (const auto& c :
       {Case{"surround_51", "front-left,front-right,rear-left,rear-right,front-center,lfe"},
        Case{"surround_71", "front-left,front-right,rear-left,rear-right,front-center,lfe,side-left,side-right"}}) {
    SCOPED_TRACE(c.sink);
    ASSERT_TRUE(server.add_null_sink(c.sink, c.layout).has_value());
    ASSERT_TRUE(server.pactl({"set-default-sink", c.sink}).has_value());
    auto host = pulse::make_pulse_host();
    MonitorRecorder recorder;
    ASSERT_TRUE(recorder.start(*host, c.sink));
    auto engine = engine_new(EngineConfig{}, *host);
    ASSERT_TRUE(engine.has_value()) << to_string(engine.error()) << server.log();
    const std::uint32_t rate = engine->sample_rate();
    ASSERT_EQ(recorder.rate(), rate);

    // Each side of the voice at its own pitch and level, so that a side that lands on another
    // speaker, or on two, shows.
    PlayParams params;
    params.looping = true;
    const std::size_t before = recorder.frames();
    ASSERT_TRUE(engine->play(params, VoiceSource::sample(stereo_sines(500.0f, 0.3f, 1000.0f, 0.5f, rate))).has_value());
    const auto first = recorder.wait_for(before + rate / 2);
    ASSERT_TRUE(first.has_value());
    const std::size_t onset = onset_frame(*first, recorder.channels(), before);
    ASSERT_LT(onset * recorder.channels(), first->size()) << "no sound recorded";
    const auto recorded = recorder.wait_for(onset + rate / 2);
    ASSERT_TRUE(recorded.has_value());
    // Front-left and front-right, then every other speaker silent.
    const std::vector<ChannelSine> expected = {{500.0, 0.3}, {1000.0, 0.5}};
    EXPECT_GE(clean_stretches(*recorded, recorder.channels(), rate, expected, onset + rate / 10, onset + rate / 2), 1)
        << "no stretch holds the left side on front-left and the right side on front-right alone";
  }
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
