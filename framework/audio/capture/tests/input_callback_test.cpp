/*
 * Drives the audio input callback directly, without a device, and reads back what it puts into its
 * two rings. One ring carries mono float samples, the other carries events that say how many of
 * those samples belong together, at which position and in which session. The session number in the
 * shared state is the control: the callback compares it on each buffer, keeps idle audio as
 * history, flushes that history when a session starts and reports when one ends. Further tests
 * check that the callback allocates nothing and that stream errors are recorded and wake the
 * reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "framework/audio/capture/input_callback.h"
#include "framework/testing/alloc/count_allocations.h"

namespace vesk_audio {
namespace {

// The callback's state wired to rings whose consumer ends the test holds.
struct CallbackRig {
  // The capacities decide which ring fills first, so the tests shrink one of them to force a drop.
  // `channels` must be at least 1.
  CallbackRig(std::uint64_t channels, std::size_t pre_roll_frames, std::uint64_t sample_capacity = 4096,
              std::uint64_t event_capacity = 64, ChannelMix mix = ChannelMix::average()) {
    auto [sp, sc] = make_spsc_ring<float>(sample_capacity);
    auto [ep, ec] = make_spsc_ring<BlockEvent>(event_capacity);
    samples = std::move(sc);
    events = std::move(ec);
    // The length of this vector is the history's capacity in mixed mono frames, and length 0 turns
    // the pre-roll off. It is sized here, ahead of the callback, which may not allocate.
    state.pre_roll.assign(pre_roll_frames, 0.0f);
    state.samples = std::move(sp);
    state.events = std::move(ep);
    // Both sides hold the same shared state, so the test can change the session and read the
    // counters while the callback uses them.
    state.shared = shared;
    state.channels = channels;
    state.channel_mix = mix;
  }

  template <class S>
  void feed(const std::vector<S>& buffer) {
    on_input_buffer<S>(state, std::span<const S>(buffer));
  }
  // A mono buffer of `frames` consecutive values starting at `first`.
  void feed_ramp(std::size_t frames, float first) {
    std::vector<float> buffer(frames * state.channels);
    // The integer division gives all channels of a frame the same value: two channels from 10
    // yield 10, 10, 11, 11. The average is then the ramp itself, and a sample's value tells which
    // frame it came from.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = first + static_cast<float>(i / state.channels);
    feed(buffer);
  }
  // Has no effect until the next buffer arrives, as the callback looks at the session only then. 0
  // means no session.
  void set_session(std::uint32_t s) { shared->session.store(s); }

  std::vector<BlockEvent> drain_events() {
    std::vector<BlockEvent> out;
    while (auto e = events.pop()) out.push_back(*e);
    return out;
  }
  std::vector<float> take_samples(std::uint64_t n) {
    // The samples can lie in two pieces when they wrap round the end of the ring. Both are copied
    // before `release`, which hands the space back to the producer.
    auto regions = samples.read_chunk(n);
    EXPECT_TRUE(regions.has_value());
    if (!regions) return {};
    std::vector<float> out(regions->first.begin(), regions->first.end());
    out.insert(out.end(), regions->second.begin(), regions->second.end());
    samples.release(n);
    return out;
  }
  // Every event with its samples, so sample stretches can be checked block by block.
  std::vector<std::pair<BlockEvent, std::vector<float>>> drain() {
    std::vector<std::pair<BlockEvent, std::vector<float>>> out;
    // Works because samples and events are written in the same order. An event without frames,
    // such as a session end, takes no samples, and skipping one would shift all blocks after it.
    for (const auto& e : drain_events()) out.emplace_back(e, take_samples(e.frames));
    return out;
  }

  // Created by its initializer before the constructor body runs, which is where the state takes
  // its copy of the pointer.
  std::shared_ptr<CaptureShared> shared = std::make_shared<CaptureShared>();
  RingConsumer<float> samples;
  RingConsumer<BlockEvent> events;
  InputCallbackState state;
};

template <class S>
float convert_one(S value) {
  CallbackRig rig(1, 0);
  rig.set_session(1);
  rig.feed(std::vector<S>{value});
  auto got = rig.drain();
  EXPECT_EQ(got.size(), 1u);
  // NaN compares unequal to everything, so a missing block also fails the caller's comparison.
  return got.empty() ? NAN : got[0].second.at(0);
}

TEST(InputCallbackTest, ConvertsEverySampleFormatToFloat) {
  // Signed formats are divided by the size of their negative range, so -32768 is exactly -1 and
  // 16384 / 32768 is 0.5. Unsigned formats are first shifted by their midpoint: 49152 - 32768 =
  // 16384 gives 0.5 again.
  EXPECT_EQ(convert_one<std::int16_t>(-32768), -1.0f);
  EXPECT_EQ(convert_one<std::int16_t>(16384), 0.5f);
  EXPECT_EQ(convert_one<std::uint8_t>(128), 0.0f);
  EXPECT_EQ(convert_one<std::uint16_t>(32768), 0.0f);
  EXPECT_EQ(convert_one<std::int8_t>(-128), -1.0f);
  EXPECT_EQ(convert_one<std::uint8_t>(0), -1.0f);
  EXPECT_EQ(convert_one<std::uint16_t>(49152), 0.5f);
  EXPECT_EQ(convert_one<std::int32_t>(INT32_MIN), -1.0f);
  EXPECT_EQ(convert_one<std::int32_t>(1 << 30), 0.5f);
  EXPECT_EQ(convert_one<float>(0.25f), 0.25f);
  EXPECT_EQ(convert_one<double>(0.1), static_cast<float>(0.1));
}

TEST(InputCallbackTest, DownmixAveragesOrSelectsAndIgnoresATrailingPartialFrame) {
  CallbackRig average(2, 0);
  average.set_session(1);
  // Five samples make two frames of two: (0.5 + 0.25) / 2 = 0.375 and (-1 + 1) / 2 = 0. The fifth
  // must neither add a frame nor be read as one.
  average.feed(std::vector<float>{0.5f, 0.25f, -1.0f, 1.0f, 0.75f});  // the last sample is half a frame
  auto got = average.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first.frames, 2u);
  EXPECT_EQ(got[0].second, (std::vector<float>{0.375f, 0.0f}));
  EXPECT_FALSE(std::signbit(got[0].second[1])) << "-1 + 1 from -0 is +0";

  CallbackRig select(3, 0, 4096, 64, ChannelMix::select(1));
  select.set_session(1);
  // Channel 1 of each frame of three is at index 1 and index 4, which hold 16384 and -32768.
  select.feed(std::vector<std::int16_t>{0, 16384, 0, 0, -32768, 16384});
  got = select.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, (std::vector<float>{0.5f, -1.0f}));
}

// The downmix as defined, one frame at a time: the float sum of the channels from -0.0f, times the
// reciprocal of the channel count, or the selected channel alone.
template <class S>
std::vector<float> downmix_by_definition(const std::vector<S>& buffer, std::uint64_t channels, const ChannelMix& mix) {
  std::vector<float> out;
  const auto* select = std::get_if<ChannelMix::Select>(&mix.mode);
  // Stops before a frame that is not complete. `channels` must not be 0, or the loop would not
  // move on.
  for (std::size_t f = 0; f + channels <= buffer.size(); f += channels) {
    if (select) {
      out.push_back(sample_to_f32(buffer[f + select->channel]));
      continue;
    }
    // Starting from -0 lets a frame of nothing but -0 keep its sign, while a start from +0 would
    // turn it into +0. The byte comparison sees that difference.
    float sum = -0.0f;
    for (std::uint64_t c = 0; c < channels; ++c) sum += sample_to_f32(buffer[f + c]);
    // Multiplying by the reciprocal can round differently from a division, for example with three
    // channels, so the two cannot be swapped without changing bits.
    out.push_back(sum * (1.0f / static_cast<float>(channels)));
  }
  return out;
}

template <class S>
std::vector<S> noisy_buffer(std::size_t samples, std::uint32_t seed) {
  std::vector<S> out(samples);
  std::uint32_t x = seed;
  for (auto& v : out) {
    // A fixed recurrence with unsigned wrap-around, so a seed gives the same buffer on every run
    // and a failure can be repeated.
    x = x * 1664525u + 1013904223u;
    if constexpr (std::is_floating_point_v<S>) {
      v = static_cast<S>(static_cast<std::int32_t>(x) * 0x1p-31) * S{1.5};  // a little past full scale
    } else {
      // The lowest bits of such a generator repeat after a few steps. The shift drops seven of
      // them before the cast cuts the value down to the sample type.
      v = static_cast<S>(x >> 7);
    }
  }
  // The extremes and the signed zeros sit at the front, where every shape sees them.
  if constexpr (std::is_floating_point_v<S>) {
    const S edges[] = {S{-0.0}, S{-0.0}, S{0.0}, S{-0.0}, S{1}, S{-1}, std::numeric_limits<S>::min(), S{-0.0}};
    // The shortest buffer is a single sample, so the copy is limited to what fits.
    std::copy_n(std::begin(edges), std::min(std::size(edges), out.size()), out.begin());
  } else {
    const S edges[] = {std::numeric_limits<S>::min(), std::numeric_limits<S>::min(), std::numeric_limits<S>::max(),
                       std::numeric_limits<S>::max(), std::numeric_limits<S>::min(), std::numeric_limits<S>::max(),
                       S{0}, S{1}};
    std::copy_n(std::begin(edges), std::min(std::size(edges), out.size()), out.begin());
  }
  return out;
}

// Every format, channel count and mix, in buffers long and short, through a ring that wraps and
// through the history: each sample bit for bit what the per-frame definition gives.
template <class S>
void expect_downmix_matches_definition() {
  for (std::uint64_t channels = 1; channels <= 6; ++channels) {
    // With one channel both selections are channel 0, which only repeats a check.
    std::vector<ChannelMix> mixes = {ChannelMix::average(), ChannelMix::select(0),
                                     ChannelMix::select(static_cast<std::uint16_t>(channels - 1))};
    for (const auto& mix : mixes) {
      for (std::size_t frames : {1u, 3u, 4u, 5u, 16u, 17u, 37u, 480u}) {
        const auto buffer = noisy_buffer<S>(frames * channels, static_cast<std::uint32_t>(frames * 31 + channels));
        const auto want = downmix_by_definition(buffer, channels, mix);
        // The history holds a whole buffer with room to spare. The sample ring takes two buffers
        // plus 7 slots, so with 16 frames the first two fill 32 of 39, and the third writes 7 up
        // to the end and 9 from the start. Buffers of 5 frames or fewer do not reach the end.
        CallbackRig rig(channels, frames + 3, 2 * frames + 7, 64, mix);
        rig.feed(buffer);  // idle: into the history
        rig.set_session(1);
        rig.feed(buffer);  // the history, then live
        // Must come before the third feed, since only 7 slots are free until the first two blocks
        // are read.
        auto got = rig.drain();
        rig.feed(buffer);  // live, across the end of the ring's storage
        for (auto& block : rig.drain()) got.push_back(std::move(block));
        ASSERT_EQ(got.size(), 3u);
        for (const auto& [event, samples] : got) {
          ASSERT_EQ(samples.size(), want.size());
          // Compares bytes because float equality would accept +0 for -0.
          EXPECT_EQ(0, std::memcmp(samples.data(), want.data(), want.size() * sizeof(float)))
              << "channels " << channels << ", frames " << frames << ", sample size " << sizeof(S);
        }
      }
    }
  }
}

TEST(InputCallbackTest, DownmixIsBitForBitTheDefinitionInEveryFormatAndShape) {
  expect_downmix_matches_definition<std::int8_t>();
  expect_downmix_matches_definition<std::int16_t>();
  expect_downmix_matches_definition<std::int32_t>();
  expect_downmix_matches_definition<std::uint8_t>();
  expect_downmix_matches_definition<std::uint16_t>();
  expect_downmix_matches_definition<float>();
  expect_downmix_matches_definition<double>();
}

TEST(InputCallbackTest, StopAndStartBetweenBuffersEndsTheOldSessionWithoutPreRoll) {
  CallbackRig rig(1, 8);
  rig.feed_ramp(4, 10);  // idle history
  rig.set_session(1);
  rig.feed_ramp(3, 20);
  // The callback sees no idle buffer between the sessions, so it must detect the change from the
  // number alone. Nothing has gone into the history since the flush, so session 2 has no pre-roll
  // and starts at position 0.
  rig.set_session(2);  // stop and start before the next buffer
  rig.feed_ramp(5, 30);
  const auto got = rig.drain();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].first, (BlockEvent{0, 1, 4, BlockEvent::kPreRollBlock}));
  EXPECT_EQ(got[1].first, (BlockEvent{4, 1, 3, BlockEvent::kAudioBlock}));
  EXPECT_EQ(got[2].first, (BlockEvent{7, 1, 0, BlockEvent::kSessionEnd}));
  EXPECT_EQ(got[3].first, (BlockEvent{0, 2, 5, BlockEvent::kAudioBlock}));
  EXPECT_EQ(got[3].second.front(), 30.0f);
  // 4 flushed + 3 + 5 live frames: history counts as captured once it is flushed.
  EXPECT_EQ(rig.shared->frames_captured.load(), 12u);
}

TEST(InputCallbackTest, PreRollIsFlushedOldestFirst) {
  struct Case {
    const char* name;
    std::size_t history;
    std::vector<std::size_t> idle_buffers;  // frame counts fed while idle
    // In the second case, four slots take 0 to 5 and end up as 4, 5, 2, 3 with the next write at
    // index 2. Reading from there gives 2, 3, 4, 5; reading from index 0 would put the newest
    // audio first.
    std::vector<float> flushed;
  };
  // Ramps count up across buffers: each buffer starts where the last one ended.
  const std::vector<Case> cases = {
      {"partial history from index 0", 8, {3, 2}, {0, 1, 2, 3, 4}},
      {"full history from the write index", 4, {3, 3}, {2, 3, 4, 5}},
      {"exactly full", 4, {4}, {0, 1, 2, 3}},
      {"wrapped more than once", 3, {2, 2, 3}, {4, 5, 6}},
  };
  for (const auto& c : cases) {
    // Two channels show that the history counts frames and not raw samples; otherwise it would
    // hold half as much.
    CallbackRig rig(2, c.history);
    float next = 0;
    for (auto frames : c.idle_buffers) {
      rig.feed_ramp(frames, next);
      next += static_cast<float>(frames);
    }
    rig.set_session(1);
    rig.feed_ramp(1, 100);
    const auto got = rig.drain();
    ASSERT_EQ(got.size(), 2u) << c.name;
    EXPECT_EQ(got[0].first, (BlockEvent{0, 1, static_cast<std::uint32_t>(c.flushed.size()),
                                        BlockEvent::kPreRollBlock}))
        << c.name;
    EXPECT_EQ(got[0].second, c.flushed) << c.name;
    // Live audio continues the numbering of the pre-roll, so position 0 is the oldest flushed
    // frame.
    EXPECT_EQ(got[1].first.position, c.flushed.size()) << c.name;
  }
}

TEST(InputCallbackTest, WithoutPreRollIdleBuffersAreIgnored) {
  CallbackRig rig(1, 0);
  rig.feed_ramp(50, 1);
  EXPECT_TRUE(rig.drain().empty());
  rig.set_session(1);
  rig.feed_ramp(2, 7);
  const auto got = rig.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, (BlockEvent{0, 1, 2, BlockEvent::kAudioBlock}));
  EXPECT_EQ(rig.shared->frames_captured.load(), 2u);
  // Idle audio without a history is not a loss, so the 50 frames show up in neither counter.
  EXPECT_EQ(rig.shared->frames_dropped.load(), 0u);
}

TEST(InputCallbackTest, ABufferShorterThanAFrameStillSeesTheSessionChange) {
  CallbackRig rig(4, 8);
  rig.feed_ramp(2, 1);
  rig.set_session(1);
  // Two samples of a four-channel frame give zero frames. The session change still flushes the two
  // history frames, and no empty audio block follows.
  rig.feed(std::vector<float>{0.5f, 0.5f});  // half a frame
  auto got = rig.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, (BlockEvent{0, 1, 2, BlockEvent::kPreRollBlock}));
  rig.set_session(0);
  rig.feed(std::vector<float>{});
  got = rig.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, (BlockEvent{2, 1, 0, BlockEvent::kSessionEnd}));
  // The history starts empty after the session.
  rig.set_session(2);
  rig.feed(std::vector<float>{});
  EXPECT_TRUE(rig.drain().empty());
}

TEST(InputCallbackTest, AnEndThatDoesNotFitWaitsAndLaterBuffersAreDropped) {
  // Room for just two events, while the sample ring stays far from full, so the events alone cause
  // the drops.
  CallbackRig rig(1, 0, 4096, 2);
  rig.set_session(1);
  rig.feed_ramp(3, 0);
  rig.feed_ramp(3, 3);  // the event ring is now full
  rig.set_session(2);
  rig.feed_ramp(4, 6);  // the end of 1 cannot go out: pending, and this buffer is dropped
  rig.feed_ramp(4, 10);
  EXPECT_EQ(rig.shared->frames_dropped.load(), 8u);
  auto got = rig.drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].first, (BlockEvent{3, 1, 3, BlockEvent::kAudioBlock}));

  // The old session ends at 6, where its audio stopped, no matter how late the event goes out. The
  // 8 dropped frames belong to session 2, so its first block sits at position 8.
  rig.feed_ramp(5, 14);  // room again: the end goes first, then this buffer
  got = rig.drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, (BlockEvent{6, 1, 0, BlockEvent::kSessionEnd}));
  EXPECT_EQ(got[1].first, (BlockEvent{8, 2, 5, BlockEvent::kAudioBlock}));
  EXPECT_EQ(got[1].second.front(), 14.0f);
  // 3 + 3 + 5 frames; the 8 dropped ones are not counted as captured.
  EXPECT_EQ(rig.shared->frames_captured.load(), 11u);
}

TEST(InputCallbackTest, AFullSampleRingDropsTheWholeBufferAndThePositionJumps) {
  // Ten slots hold ten mixed frames, as two channels become one sample. The first buffer leaves 4
  // free, and a part of the second is not written, which keeps each block in one piece.
  CallbackRig rig(2, 0, 10);
  rig.set_session(1);
  rig.feed_ramp(6, 0);
  rig.feed_ramp(6, 6);  // only 4 slots left: dropped whole
  auto got = rig.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(rig.shared->frames_dropped.load(), 6u);
  rig.feed_ramp(6, 12);
  got = rig.drain();
  ASSERT_EQ(got.size(), 1u);
  // The position includes the 6 lost frames, so the consumer can work out the gap as 12 - 6. The
  // ramp value 12 confirms that the audio matches it.
  EXPECT_EQ(got[0].first, (BlockEvent{12, 1, 6, BlockEvent::kAudioBlock}));
  EXPECT_EQ(got[0].second.front(), 12.0f);
}

TEST(InputCallbackTest, AHistoryThatDoesNotFitIsDroppedAndLiveAudioStartsAfterIt) {
  // Eight frames of history can't fit into six slots even when the ring is empty. All eight count
  // as dropped, and the live block still starts at 8 because their time has passed.
  CallbackRig rig(1, 8, 6);
  rig.feed_ramp(8, 0);
  rig.set_session(1);
  rig.feed_ramp(3, 50);
  const auto got = rig.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, (BlockEvent{8, 1, 3, BlockEvent::kAudioBlock}));
  EXPECT_EQ(rig.shared->frames_dropped.load(), 8u);
}

template <class S>
void run_every_path(std::uint64_t channels) {
  CallbackRig rig(channels, 16, 64, 4);
  const std::vector<S> buffer(channels * 5, S{});
  // One sample short of a frame, and empty for mono, so it brings a session change but no audio.
  const std::vector<S> short_buffer(channels - 1 > 0 ? channels - 1 : 0, S{});
  // Built before counting: the rig and the buffers are the test's, not the callback's.
  vesk_testing::CountAllocations count;
  for (int i = 0; i < 5; ++i) on_input_buffer<S>(rig.state, buffer);  // idle, history wraps
  rig.shared->session.store(1);
  // Nothing is drained here. The flush and the first three buffers use up the four event slots,
  // and the remaining 17 buffers take the drop path.
  for (int i = 0; i < 20; ++i) on_input_buffer<S>(rig.state, buffer);  // flush, live, then full rings
  rig.shared->session.store(2);
  on_input_buffer<S>(rig.state, short_buffer);  // end pending, shorter than a frame
  rig.shared->session.store(0);
  // The end of session 1 is still waiting when the session goes to 0, so this buffer runs the
  // retry against a full ring.
  on_input_buffer<S>(rig.state, buffer);
  EXPECT_EQ(count.counts(), vesk_testing::AllocationCounts{}) << typeid(S).name();
  // Shows that the drop path really ran; without it the allocation check would cover less than it
  // claims.
  EXPECT_GT(rig.shared->frames_dropped.load(), 0u);
}

TEST(InputCallbackTest, TheDataCallbackAllocatesAndFreesNothing) {
  {
    // The hook itself must see an allocation, or the check below proves nothing.
    vesk_testing::CountAllocations probe;
    void* volatile p = ::operator new(16);  // volatile: kept although nothing reads it
    ::operator delete(p);
    // One allocation and one free. The probe's scope ends here, before the counts in
    // `run_every_path` begin.
    EXPECT_EQ(probe.counts(), (vesk_testing::AllocationCounts{1, 1}));
  }
  run_every_path<std::int8_t>(2);
  run_every_path<std::int16_t>(2);
  run_every_path<std::int32_t>(1);
  run_every_path<std::uint8_t>(3);
  run_every_path<std::uint16_t>(2);
  run_every_path<float>(2);
  run_every_path<double>(1);
}

TEST(StreamErrorTest, EachKindIsRecordedAndWakesOnce) {
  using K = FacilityErrorKind;
  struct Case {
    K kind;
    std::uint64_t xruns;
    std::uint32_t reroutes;
    StreamFault fault;
    int wakes;
  };
  // Xruns and route changes are counted and leave the stream without a fault. A denied permission
  // has its own fault, and the other failures share Failed. RealtimeDenied changes nothing and
  // wakes nobody.
  const std::vector<Case> cases = {
      {K::Xrun, 1, 0, StreamFault::NoFault, 1},
      {K::RouteChanged, 0, 1, StreamFault::NoFault, 1},
      {K::PermissionDenied, 0, 0, StreamFault::Denied, 1},
      {K::RealtimeDenied, 0, 0, StreamFault::NoFault, 0},
      {K::DeviceNotAvailable, 0, 0, StreamFault::Failed, 1},
      {K::DeviceBusy, 0, 0, StreamFault::Failed, 1},
      {K::StreamInvalidated, 0, 0, StreamFault::Failed, 1},
      {K::Other, 0, 0, StreamFault::Failed, 1},
  };
  for (const auto& c : cases) {
    // New state for each case, because a fault stays once set and would hide the next one.
    CaptureShared shared;
    int woken = 0;
    shared.waker.register_waker(vesk::Waker([&] { ++woken; }));
    on_stream_error(shared, FacilityError{c.kind, "lost"});
    const int kind = static_cast<int>(c.kind);
    EXPECT_EQ(shared.xruns.load(), c.xruns) << kind;
    EXPECT_EQ(shared.reroutes.load(), c.reroutes) << kind;
    EXPECT_EQ(shared.stream_fault.load(), static_cast<std::uint8_t>(c.fault)) << kind;
    EXPECT_EQ(woken, c.wakes) << kind;
  }
}

TEST(StreamErrorTest, TheFirstFaultStaysAndEveryFaultWakes) {
  CaptureShared shared;
  int woken = 0;
  const vesk::Waker waker([&] { ++woken; });
  shared.waker.register_waker(waker);
  on_stream_error(shared, FacilityError{FacilityErrorKind::PermissionDenied, std::nullopt});
  // The first fault used up the registration, so this one finds no waker to call. A reader has to
  // register again after each wake.
  on_stream_error(shared, FacilityError{FacilityErrorKind::DeviceNotAvailable, std::nullopt});
  EXPECT_EQ(woken, 1) << "one registration, one wake";
  shared.waker.register_waker(waker);
  on_stream_error(shared, FacilityError{FacilityErrorKind::DeviceNotAvailable, std::nullopt});
  EXPECT_EQ(woken, 2);
  // Denied survives two later faults, so the reader learns the first cause and not what followed
  // from it.
  EXPECT_EQ(shared.stream_fault.load(), static_cast<std::uint8_t>(StreamFault::Denied));
}

}  // namespace
}  // namespace vesk_audio
