/*
 * Checks what engine_control_new accepts and what it builds: argument limits, ring and slot sizes,
 * the initial render state and the handling of the HRIR set. A stub set records how it was used,
 * so tests can tell whether the engine asked for its rate or made a spatializer. The rig exposes
 * both halves of a built engine, which lets a test compare the control side with the render side.
 * The last test follows spatializer voices through play and release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/audio/engine/audio_engine.h"
#include "framework/audio/engine/tests/engine_rig.h"

namespace vesk_audio {
namespace {

using testing::app_config;
using testing::EngineRig;

// Records what it was asked, to show the engine asks nothing when binaural rendering is off.
class StubHrirSet : public HrirSet {
 public:
  explicit StubHrirSet(std::uint32_t rate) : rate_(rate) {}
  std::uint32_t sample_rate() const override {
    // Counts even though the method is const, which is why the counter is mutable.
    ++rate_queries;
    return rate_;
  }
  std::unique_ptr<Spatializer> make_spatializer(std::uint64_t voices) override {
    // One entry per call, so the list shows both how often a spatializer was made and for how many
    // voices.
    made_for.push_back(voices);
    return std::make_unique<NullSpatializer>();
  }

  mutable int rate_queries = 0;
  std::vector<std::uint64_t> made_for;

 private:
  class NullSpatializer : public Spatializer {
   public:
    void reset_voice(std::uint16_t) override {}
    void process(std::uint16_t, std::span<const float, kQuantumFrames>, const std::array<float, 3>&,
                 std::span<float, kQuantumFrames> left, std::span<float, kQuantumFrames> right) override {
      // Silence is enough here, but both outputs still have to be written in full, as the
      // interface demands.
      std::fill(left.begin(), left.end(), 0.0f);
      std::fill(right.begin(), right.end(), 0.0f);
    }
  };
  std::uint32_t rate_;
};

struct BuildCase {
  const char* name;
  std::uint64_t max_voices;
  double device_rate;
  std::uint32_t hrir_rate;  // 0: no set
  std::uint64_t spatial_voices;
  const char* error;  // nullptr: built
};

TEST(EngineBuildTest, ArgumentLimitsAndTheirTexts) {
  // Each limit is tried on both sides. The rate is cut to a whole number first, so 7999.99 fails
  // as 7999 and NaN as 0. The row with both a bad rate and no voices fixes the order of the
  // checks: the rate is reported.
  const std::vector<BuildCase> cases = {
      {"no voices", 0, 48000, 0, 0, "invalid audio argument: max_voices must be between 1 and 4096"},
      {"too many voices", 4097, 48000, 0, 0, "invalid audio argument: max_voices must be between 1 and 4096"},
      {"most voices", 4096, 48000, 0, 0, nullptr},
      {"one voice", 1, 48000, 0, 0, nullptr},
      {"rate below", 4, 7999, 0, 0, "invalid audio argument: sample rate 7999 Hz is outside 8 kHz..384 kHz"},
      {"fractional rate truncated below", 4, 7999.99, 0, 0,
       "invalid audio argument: sample rate 7999 Hz is outside 8 kHz..384 kHz"},
      {"lowest rate", 4, 8000, 0, 0, nullptr},
      {"highest rate", 4, 384000, 0, 0, nullptr},
      {"rate above", 4, 384001, 0, 0, "invalid audio argument: sample rate 384001 Hz is outside 8 kHz..384 kHz"},
      {"rate NaN", 4, std::nan(""), 0, 0, "invalid audio argument: sample rate 0 Hz is outside 8 kHz..384 kHz"},
      {"rate before voices", 0, 7999, 0, 0, "invalid audio argument: sample rate 7999 Hz is outside 8 kHz..384 kHz"},
      {"hrir at another rate", 4, 48000, 44100, 2,
       "invalid audio argument: HRIR set is prepared for 44100 Hz but the engine runs at 48000 Hz"},
      {"hrir ignored without spatial voices", 4, 48000, 44100, 0, nullptr},
      {"hrir at the engine rate", 4, 48000, 48000, 2, nullptr},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineConfig config = app_config();
    config.max_voices = c.max_voices;
    config.spatial_voices = c.spatial_voices;
    // Without this guard a row with rate 0 would pass in a set prepared for 0 Hz instead of no set
    // at all.
    if (c.hrir_rate != 0) config.hrir_set = std::make_shared<StubHrirSet>(c.hrir_rate);
    auto built = engine_control_new(std::move(config), c.device_rate);
    if (c.error == nullptr) {
      // The message is evaluated only when the expectation fails, so error() is not called on a
      // built engine.
      EXPECT_TRUE(built.has_value()) << to_string(built.error());
    } else {
      // Stops the test here if the build succeeded, because the next line reads the error.
      ASSERT_FALSE(built.has_value());
      EXPECT_EQ(to_string(built.error()), c.error);
    }
  }
}

TEST(EngineBuildTest, TheDeviceRateIsTheEngineRate) {
  EngineRig rig(app_config(), 44100.7);
  // 44100.7 is cut to 44100, not rounded to 44101, and both halves must hold the same value.
  EXPECT_EQ(rig.engine().sample_rate(), 44100u);
  EXPECT_EQ(rig.parts.render.sample_rate, 44100u);
}

TEST(EngineBuildTest, RingAndTableSizes) {
  struct SizeCase {
    std::uint64_t max_voices;
    std::uint64_t command_capacity;
    std::uint32_t slots;
    std::uint64_t commands;
    std::uint64_t returns;
  };
  // The slots in these rows are max_voices plus a quarter of it plus 8: 4 + 1 + 8 = 13, and 1 + 0
  // + 8 = 9. The command ring has at least 64 entries. The return ring is sized from the requested
  // command capacity, not the raised one: 10 + 26 + 64 = 100.
  const std::vector<SizeCase> cases = {
      {4, 10, 13, 64, 10 + 2 * 13 + 64},
      {4, 4096, 13, 4096, 4186},  // the application's engine
      {4096, 64, 4096 + 1024 + 8, 64, 64 + 2 * (4096 + 1024 + 8) + 64},
      {1, 0, 9, 64, 0 + 2 * 9 + 64},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.max_voices);
    EngineConfig config = app_config();
    config.max_voices = c.max_voices;
    config.command_capacity = c.command_capacity;
    EngineRig rig(config);
    EXPECT_EQ(rig.engine().voice_slots(), c.slots);
    EXPECT_EQ(rig.parts.render.voice_slots, c.slots);
    // Capacities are compared exactly, so a ring that rounded its size up would fail, as 100 is no
    // power of two.
    EXPECT_EQ(rig.parts.render.commands.capacity(), c.commands);
    EXPECT_EQ(rig.parts.render.returns.capacity(), c.returns);
  }
}

TEST(EngineBuildTest, TheRenderSideGetsTheDefaultRoutingAndZeroedStats) {
  EngineRig rig;
  const Routing& routing = rig.parts.render.routing;
  EXPECT_EQ(routing.count, 5);
  EXPECT_EQ((std::array<std::uint8_t, 5>{routing.order[0], routing.order[1], routing.order[2], routing.order[3],
                                         routing.order[4]}),
            (std::array<std::uint8_t, 5>{4, 3, 2, 1, 0}));
  // Compares addresses: both halves must share one stats object, or the control side would never
  // see what the render side counts.
  EXPECT_EQ(&rig.engine().stats(), rig.parts.render.stats.get());
  EXPECT_EQ(rig.engine().stats().quanta_rendered.load(), 0u);
  EXPECT_EQ(rig.engine().stats().frames_delivered.load(), 0u);
  EXPECT_EQ(rig.engine().stats().returns_lost.load(), 0u);
  EXPECT_EQ(rig.engine().stats().active_voices.load(), 0u);
  EXPECT_EQ(rig.parts.render.spatializer, nullptr);
}

TEST(EngineBuildTest, WithoutSpatialVoicesTheSetIsReleasedUnasked) {
  // The rate differs from the engine's 48000 on purpose: if the engine looked at the set, the
  // build would fail.
  auto set = std::make_shared<StubHrirSet>(44100);
  const std::weak_ptr<StubHrirSet> watch = set;
  // A plain pointer, so that it adds no reference; it may be used only while `set` is alive.
  const StubHrirSet* stub = set.get();
  EngineConfig config = app_config();
  config.hrir_set = set;
  config.spatial_voices = 0;
  auto built = engine_control_new(std::move(config), 48000);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(stub->rate_queries, 0);
  EXPECT_TRUE(stub->made_for.empty());
  // Drops the test's own reference while `built` still lives, so an expired watch proves that the
  // engine holds none.
  set.reset();
  EXPECT_TRUE(watch.expired());  // the engine kept no reference
  EXPECT_EQ(built->render.spatializer, nullptr);
}

TEST(EngineBuildTest, TheSpatializerIsMadeForAtMost65535VoicesAndTheSetIsNotKept) {
  // 65535 is the largest value of the 16-bit voice number that the spatializer takes. Cutting
  // 70000 to 16 bits without a clamp would give 4464.
  for (const auto& [asked, made] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 3}, {70000, 65535}}) {
    auto set = std::make_shared<StubHrirSet>(48000);
    const std::weak_ptr<StubHrirSet> watch = set;
    EngineConfig config = app_config();
    config.hrir_set = set;
    config.spatial_voices = asked;
    auto built = engine_control_new(std::move(config), 48000);
    ASSERT_TRUE(built.has_value());
    // A single entry also shows that the spatializer was made once.
    EXPECT_EQ(set->made_for, std::vector<std::uint64_t>{made});
    EXPECT_NE(built->render.spatializer, nullptr);
    set.reset();
    // The spatializer outlives the set here, so it cannot count on the engine to keep the set for
    // it.
    EXPECT_TRUE(watch.expired());
  }
}

TEST(EngineBuildTest, SpatializerVoicesGoToSpatialPlaysThatAskAndComeBackWithTheirVoice) {
  EngineConfig config = app_config();
  config.hrir_set = std::make_shared<StubHrirSet>(48000);
  // Two spatializer voices are few enough for the plays below to use them up.
  config.spatial_voices = 2;
  EngineRig rig(config);
  PlayParams binaural = testing::ui_play();
  binaural.spatial = SpatialParams{};
  binaural.spatial->use_spatializer = true;
  PlayParams panned = testing::ui_play();
  panned.spatial = SpatialParams{};

  const auto spatializer_of = [&](const PlayParams& params) {
    auto id = rig.engine().play(params, VoiceSource{});
    EXPECT_TRUE(id.has_value());
    auto sent = rig.sent();
    // One play sends one command, and the next call expects one again, so commands from earlier
    // plays must not linger.
    EXPECT_EQ(sent.size(), 1u);
    const auto& play = std::get<command::Play>(sent.at(0));
    EXPECT_TRUE(play.spatial.has_value());
    // Returns the voice id with the spatializer voice it was given, or -1 when it is to be panned.
    return std::pair{id.value_or(VoiceId{}), play.spatializer == 1 ? int{play.spatializer_voice} : -1};
  };
  const auto first = spatializer_of(binaural);
  EXPECT_EQ(first.second, 0);
  EXPECT_EQ(spatializer_of(panned).second, -1);
  // Gets 1 although a panned voice was played in between: spatial plays that do not ask take none
  // from the pool.
  EXPECT_EQ(spatializer_of(binaural).second, 1);
  EXPECT_EQ(spatializer_of(binaural).second, -1);  // none left: panned instead
  // Returns the voice that held number 0, while the holder of number 1 keeps playing.
  rig.hand_back(first.first);
  // The freed number is given out again, so the pool does not shrink as voices come and go.
  EXPECT_EQ(spatializer_of(binaural).second, 0);
}

}  // namespace
}  // namespace vesk_audio
