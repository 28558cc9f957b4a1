/*
 * Runs the capture backend on the PulseAudio host against a test sound server whose sources are
 * fed through FIFOs. Most cases prepare a device, start a session, then disturb the server or
 * write known samples and look at what comes out of the backend's queue. That queue holds audio
 * blocks mixed with markers such as start, end, failure and reroute, so some tests read the blocks
 * and others the markers. Writers run on their own thread while the test drains the queue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <thread>

#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/pulse/pulse_host.h"
#include "framework/testing/pulse_server.h"

namespace vesk_audio {
namespace {

using vesk_testing::PulseServer;

// Counts wakes of the backend's waker, registering again after each one.
class FaultSignal {
 public:
  vesk::Waker waker() {
    return vesk::Waker([this] {
      {
        std::lock_guard lock(mutex_);
        // Counted under the mutex, so a wake that comes before the wait is still seen by it.
        ++wakes_;
      }
      changed_.notify_all();
    });
  }
  // The count is never reset, so n is the total since construction, not the number of further
  // wakes. Returns false after 20 s.
  bool wait_for_wakes(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return wakes_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int wakes_ = 0;
};

// Without a device the config keeps its default choice, which the tests use for the stream that
// follows the default source. A block of 320 frames at 16 kHz lasts 20 ms.
CaptureConfig config_for(std::optional<std::string> device) {
  CaptureConfig c;
  if (device) c.device = CaptureDeviceId{*device};
  c.sample_rate = 16000;
  c.block_frames = 320;
  c.buffer_ms = 2000;
  return c;
}

// Finds the needle, goes back to the start of its line and takes the text up to the first tab. A
// line of 7, a tab, a module name, a tab and source_name=fifo_b gives "7". Empty when the listing
// fails or nothing matches.
std::string module_index(const PulseServer& server, const std::string& needle) {
  const auto modules = server.pactl({"list", "short", "modules"});
  if (!modules) return {};
  std::size_t at = modules->find(needle);
  if (at == std::string::npos) return {};
  const std::size_t line = modules->rfind('\n', at);
  // No newline before the match means that it lies on the first line.
  const std::size_t start = line == std::string::npos ? 0 : line + 1;
  return modules->substr(start, modules->find('\t', start) - start);
}

// Takes the index that begins the first line; empty when nothing is recording. It serves tests
// with a single stream, as it does not tell streams apart.
std::string first_source_output(const PulseServer& server) {
  const auto outputs = server.pactl({"list", "short", "source-outputs"});
  if (!outputs || outputs->empty()) return {};
  return outputs->substr(0, outputs->find('\t'));
}

// Polls the backend, handing each block to `take` until it returns true or 30 s pass; whether it
// did.
template <class Take>
bool take_blocks(DeviceCaptureBackend& backend, Take take) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    auto chunk = backend.capture_next_chunk();
    if (!chunk) {
      std::this_thread::yield();
      continue;
    }
    // Markers are taken off the queue and dropped here, so a test that checks them has to drain
    // the queue itself.
    if (const auto* block = std::get_if<Block>(&*chunk); block != nullptr && take(*block)) return true;
  }
  return false;
}

TEST(PulseCaptureTest, ListsBothFifoSourcesWithOneDefaultAndNoMonitor) {
  VESK_START_PULSE_SERVER(server);
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  const auto devices = backend.capture_list_devices();
  ASSERT_TRUE(devices.has_value()) << to_string(devices.error());
  std::vector<std::string> ids;
  int defaults = 0;
  for (const auto& d : *devices) {
    ids.push_back(d.id);
    // A bool adds 0 or 1, so a second default would make the total 2 and fail the check below.
    defaults += d.is_default;
    if (d.is_default) {
      EXPECT_EQ(d.id, "PulseAudio:fifo_a");
    }
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"PulseAudio:fifo_a", "PulseAudio:fifo_b"}));
  EXPECT_EQ(defaults, 1);
}

TEST(PulseCaptureTest, FifoSamplesArriveInOrderInBlocksOf320) {
  VESK_START_PULSE_SERVER(server);
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  auto prepared = backend.capture_prepare(config_for("PulseAudio:fifo_a"));
  ASSERT_TRUE(prepared.has_value()) << to_string(prepared.error()) << server.log();
  // The device's own rate is reported, not the 16000 asked for; the samples are converted on the
  // way.
  EXPECT_EQ(prepared->device_rate, 48000u);
  EXPECT_EQ(prepared->channels, 1u);
  ASSERT_EQ(backend.capture_start(), 1u);

  constexpr double kHz = 100;
  std::vector<float> second(48000);
  for (std::size_t i = 0; i < second.size(); ++i) {
    second[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kHz * static_cast<double>(i) / 48000));
  }
  second[0] = 0.5f;  // a clear onset, whatever silence the source adds before it
  // Half a second of silence after it pushes the last block and the converter's tail out.
  second.resize(48000 + 24000, 0.0f);
  bool written = false;
  // Writing to a full FIFO blocks until the server reads, so it must not hold up the loop that
  // drains the backend. The flag is read only after the join, which makes a plain bool enough.
  std::thread writer([&] { written = server.write_fifo("fifo_a", second); });

  std::vector<float> delivered;
  std::size_t onset = std::string::npos;
  take_blocks(backend, [&](const Block& block) {
    EXPECT_EQ(block.samples.size(), 320u);
    // Each block must begin where the last one ended: the fourth starts at frame 960.
    EXPECT_EQ(block.start_frame, delivered.size()) << "blocks in order, nothing lost";
    delivered.insert(delivered.end(), block.samples.begin(), block.samples.end());
    if (onset == std::string::npos) {
      for (std::size_t k = 0; k < delivered.size(); ++k) {
        if (std::abs(delivered[k]) > 0.05f) {
          onset = k;
          break;
        }
      }
    }
    // One second at 16 kHz past the onset, plus a spare block.
    return onset != std::string::npos && delivered.size() >= onset + 16000 + 320;
  });
  writer.join();
  ASSERT_TRUE(written);
  ASSERT_NE(onset, std::string::npos) << "no audio arrived";
  ASSERT_GE(delivered.size(), onset + 16000) << "less than a second arrived";
  // The onset sits within a sample of the true start; take the best whole-sample alignment.
  double best = 1e9;
  // At 100 Hz and 16 kHz one sample is about 0.039 rad, so a shift of one sample changes the sine
  // of amplitude 0.5 by up to 0.02. That is within the 0.03 allowed, while two samples off, about
  // 0.039, is not.
  for (int shift = -3; shift <= 3; ++shift) {
    double worst = 0;
    // Leaves out 200 samples at each end, where the abrupt start and stop of the tone disturb the
    // converter's output.
    for (std::size_t k = 200; k < 15800; ++k) {
      const double t = (static_cast<double>(k) + shift) / 16000;
      worst = std::max(worst, std::abs(delivered[onset + k] - 0.5 * std::sin(2 * std::numbers::pi * kHz * t)));
    }
    // Each shift is judged by its largest error, and the best shift has to pass.
    best = std::min(best, worst);
  }
  EXPECT_LT(best, 0.03) << "the delivered second differs from what was written";
  backend.capture_release();
}

// The level of the session's first block that holds one steady value (a constant written to the
// FIFO, past the converter's ramp), or none when no such block arrives. Blocks of earlier sessions
// stay queued after a release, so they are passed over.
std::optional<float> steady_level(DeviceCaptureBackend& backend, std::uint32_t session) {
  std::optional<float> level;
  take_blocks(backend, [&](const Block& block) {
    // The limit of 0.05 skips silence and lies below 0.1, the lowest level the caller writes.
    if (block.session != session || block.peak < 0.05f) return false;
    const auto [low, high] = std::ranges::minmax(block.samples);
    // A block that still ramps, say from 0.1 to 0.3, spreads too far and is passed over; a steady
    // one yields its midpoint.
    if (high - low < 1e-3f) level = (low + high) / 2;
    return level.has_value();
  });
  return level;
}

// Gives each channel its own constant level, so that a swapped or blended channel shows up as a
// wrong number. Every channel is selected in turn, and then their average is checked.
TEST(PulseCaptureTest, EachChannelOfAMultiChannelSourceArrivesAsItsOwn) {
  VESK_START_PULSE_SERVER(server);
  struct Case {
    const char* source;
    const char* layout;
  };
  // The usual quadraphonic order, and a microphone array's eight unnamed channels, for which the
  // server has no default layout at all.
  for (const auto& c : {Case{"mic_quad", "front-left,front-right,rear-left,rear-right"},
                        Case{"mic_array", "aux0,aux1,aux2,aux3,aux4,aux5,aux6,aux7"}}) {
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(server.add_fifo_source(c.source, c.layout).has_value());
    // Names are separated by commas, so three commas mean 4 channels and seven mean 8.
    const std::uint16_t channels = static_cast<std::uint16_t>(std::ranges::count(std::string(c.layout), ',') + 1);
    // Channel k carries 0.1 × (k + 1) for 0.4 s.
    std::vector<float> frames;
    for (std::size_t frame = 0; frame < 19200; ++frame) {
      for (std::uint16_t k = 0; k < channels; ++k) frames.push_back(0.1f * static_cast<float>(k + 1));
    }
    std::vector<std::pair<ChannelMix, float>> mixes;
    for (std::uint16_t k = 0; k < channels; ++k) mixes.emplace_back(ChannelMix::select(k), 0.1f * (k + 1));
    // The mean of 0.1 to 0.1 × n is 0.05 × (n + 1): 0.25 for 4 channels and 0.45 for 8. Both fall
    // between two channel levels, so the average cannot pass for a selected channel.
    mixes.emplace_back(ChannelMix::average(), 0.05f * (channels + 1));

    DeviceCaptureBackend backend(pulse::make_pulse_host());
    for (const auto& [mix, expected] : mixes) {
      const auto* select = std::get_if<ChannelMix::Select>(&mix.mode);
      SCOPED_TRACE(select ? "Select(" + std::to_string(select->channel) + ")" : std::string("Average"));
      auto config = config_for(std::string("PulseAudio:") + c.source);
      config.channel_mix = mix;
      auto prepared = backend.capture_prepare(config);
      ASSERT_TRUE(prepared.has_value()) << to_string(prepared.error()) << server.log();
      EXPECT_EQ(prepared->channels, channels);
      const auto session = backend.capture_start();
      ASSERT_TRUE(session.has_value());
      bool written = false;
      std::thread writer([&] { written = server.write_fifo(c.source, frames); });
      // One backend serves all the mixes, so the session number keeps a block left from the
      // previous mix from being measured.
      const auto level = steady_level(backend, *session);
      writer.join();
      EXPECT_TRUE(written);
      ASSERT_TRUE(level.has_value()) << "no steady block arrived";
      // Neighbouring levels are at least 0.05 apart, far more than this tolerance.
      EXPECT_NEAR(*level, expected, 2e-3);
      backend.capture_release();
    }
  }
}

// A stream on a device chosen by id must end with a failure when that device goes, instead of
// carrying on with another source.
TEST(PulseCaptureTest, UnloadingAConfiguredSourceFailsTheStream) {
  VESK_START_PULSE_SERVER(server);
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  FaultSignal fault;
  backend.capture_set_waker(fault.waker());
  ASSERT_TRUE(backend.capture_prepare(config_for("PulseAudio:fifo_b")).has_value());
  ASSERT_EQ(backend.capture_start(), 1u);
  const auto module = module_index(server, "source_name=fifo_b");
  ASSERT_FALSE(module.empty());
  ASSERT_TRUE(server.pactl({"unload-module", module}).has_value());
  // The failure arrives from another thread, so the queue is drained only after the waker has
  // fired.
  ASSERT_TRUE(fault.wait_for_wakes(1));
  std::vector<int> kinds;
  while (auto chunk = backend.capture_next_chunk()) {
    if (auto k = marker_kind(*chunk)) kinds.push_back(*k);
  }
  EXPECT_EQ(kinds, (std::vector<int>{Started::kind, Ended::kind, StreamFailed::kind})) << "never moved elsewhere";
  EXPECT_EQ(backend.capture_status(), kStatusClosed);
}

// A server that dies under a running default stream (a crash, a kill, a logout) fails the stream
// as an unloaded source does, and a server at the same address later serves a new preparation.
TEST(PulseCaptureTest, ASoundServerThatDiesFailsTheStreamAndOneThatReturnsServesTheNext) {
  VESK_START_PULSE_SERVER(server);
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  FaultSignal fault;
  backend.capture_set_waker(fault.waker());
  ASSERT_TRUE(backend.capture_prepare(config_for(std::nullopt)).has_value());
  ASSERT_EQ(backend.capture_start(), 1u);
  // Nothing is closed on the client's side first, so the running stream finds out through its
  // connection.
  server.kill_server();
  ASSERT_TRUE(fault.wait_for_wakes(1));
  std::vector<int> kinds;
  while (auto chunk = backend.capture_next_chunk()) {
    if (auto k = marker_kind(*chunk)) kinds.push_back(*k);
  }
  EXPECT_EQ(kinds, (std::vector<int>{Started::kind, Ended::kind, StreamFailed::kind}));
  EXPECT_EQ(backend.capture_status(), kStatusClosed);

  auto restarted = server.restart();
  ASSERT_TRUE(restarted.has_value()) << restarted.error();
  // The same backend is used again, which shows that its host connects anew. The session number
  // goes on to 2 instead of starting over.
  ASSERT_TRUE(backend.capture_prepare(config_for(std::nullopt)).has_value());
  EXPECT_EQ(backend.capture_start(), 2u);
  backend.capture_release();
}

// The counterpart of the unloading test: a stream on the default source may be moved, which yields
// a reroute marker and leaves the session capturing.
TEST(PulseCaptureTest, MovingTheDefaultStreamIsARerouteAndCaptureGoesOn) {
  VESK_START_PULSE_SERVER(server);
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  FaultSignal signal;
  backend.capture_set_waker(signal.waker());
  ASSERT_TRUE(backend.capture_prepare(config_for(std::nullopt)).has_value());
  ASSERT_EQ(backend.capture_start(), 1u);
  const auto output = first_source_output(server);
  ASSERT_FALSE(output.empty());
  ASSERT_TRUE(server.pactl({"move-source-output", output, "fifo_b"}).has_value());
  ASSERT_TRUE(signal.wait_for_wakes(1));

  bool rerouted = false;
  while (auto chunk = backend.capture_next_chunk()) rerouted = rerouted || std::holds_alternative<Rerouted>(*chunk);
  EXPECT_TRUE(rerouted);
  EXPECT_EQ(backend.capture_status(), kStatusCapturing);

  // Audio now comes from the other source.
  std::thread writer([&] { server.write_fifo("fifo_b", std::vector<float>(9600, 0.25f)); });
  // The FIFO carries a constant 0.25, so a peak above 0.2 can be told from silence.
  const bool heard = take_blocks(backend, [](const Block& block) { return block.peak > 0.2f; });
  writer.join();
  EXPECT_TRUE(heard);
}

// Covers two kinds of refusal: a device that exists but has no input, and an id that matches no
// device, whether through its host word or its source name.
TEST(PulseCaptureTest, IdsThatNameNoMicrophoneAreRefused) {
  VESK_START_PULSE_SERVER(server);
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  struct Case {
    const char* id;
    const char* text;
  };
  for (const auto& c : {
           Case{"PulseAudio:null_sink.monitor",
                "the input device does not support this stream: null_sink.monitor offers no input"},
           Case{"PulseAudio:null_sink", "the input device does not support this stream: null_sink offers no input"},
           Case{"CoreAudio:BuiltInMicrophoneDevice",
                "input device CaptureDeviceId(\"CoreAudio:BuiltInMicrophoneDevice\") is not connected; list devices "
                "and pick another"},
           Case{"pulseaudio:fifo_c",
                "input device CaptureDeviceId(\"pulseaudio:fifo_c\") is not connected; list devices and pick another"},
       }) {
    const auto result = backend.capture_prepare(config_for(c.id));
    ASSERT_FALSE(result.has_value()) << c.id;
    EXPECT_EQ(to_string(result.error()), c.text);
  }
  // Shows too that pulseaudio:fifo_c above was refused for its source name and not for the
  // lower-case host word.
  EXPECT_TRUE(backend.capture_prepare(config_for("pulseaudio:fifo_a")).has_value()) << "the host word ignores case";
}

TEST(PulseCaptureTest, AStoppedServerIsAnAudioSystemThatDidNotAnswerAndTheNextPrepareWorks) {
  VESK_START_PULSE_SERVER(server);
  const char* text = "the audio system did not answer within 2 s; retry, or restart it (for example PipeWire)";
  struct Case {
    const char* name;
    bool connected_before;  // a prepare went through before the server stopped
    std::optional<std::string> device;
  };
  for (const auto& c : {Case{"connected, default microphone", true, std::nullopt},
                        Case{"not yet connected, configured microphone", false, "PulseAudio:fifo_a"}}) {
    SCOPED_TRACE(c.name);
    // A new backend for each case, so that the second one really starts without a connection.
    DeviceCaptureBackend backend(pulse::make_pulse_host());
    if (c.connected_before) {
      ASSERT_TRUE(backend.capture_prepare(config_for(c.device)).has_value());
      // Ends the session but keeps the backend, so the next prepare meets the silent server with a
      // host that has connected before.
      backend.capture_release();
    }
    server.pause();
    const auto began = std::chrono::steady_clock::now();
    const auto prepared = backend.capture_prepare(config_for(c.device));
    const auto took = std::chrono::steady_clock::now() - began;
    // Resumed before the first assertion, because a failing ASSERT leaves the test at once and
    // would leave the server paused.
    server.resume();
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(to_string(prepared.error()), text);
    // The prepare asks for the default device and then for the list: the silence is waited out
    // once, not once for each request.
    EXPECT_LT(took, 2 * pulse::kRequestLimit);
    const auto again = backend.capture_prepare(config_for(c.device));
    EXPECT_TRUE(again.has_value()) << to_string(again.error());
    backend.capture_release();
  }
}

TEST(PulseCaptureTest, AMissingServerIsTheAudioSystemNotRunning) {
  vesk_testing::ScratchDir dir;
  const char* old = std::getenv("PULSE_SERVER");
  // Copied into a string, since the pointer from getenv may no longer hold the old value after
  // setenv.
  const std::optional<std::string> previous = old ? std::optional<std::string>(old) : std::nullopt;
  // Points to a socket path inside the scratch directory where no server listens, so connecting
  // fails instead of timing out.
  setenv("PULSE_SERVER", ("unix:" + (dir.path() / "no-server").string()).c_str(), 1);
  DeviceCaptureBackend backend(pulse::make_pulse_host());
  const char* text = "the audio system is not running; start it (for example PipeWire) and retry";
  const auto list = backend.capture_list_devices();
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(to_string(list.error()), text);
  const auto prepared = backend.capture_prepare(config_for(std::nullopt));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(to_string(prepared.error()), text);
  if (previous) {
    setenv("PULSE_SERVER", previous->c_str(), 1);
  } else {
    // A variable that was absent is removed again, as an empty value is not the same as none.
    unsetenv("PULSE_SERVER");
  }
}

}  // namespace
}  // namespace vesk_audio
