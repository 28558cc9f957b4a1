#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <thread>

#include "framework/platform/audio_ducker.h"
#include "framework/platform/audio_journal.h"
#include "framework/platform/in_process_volume_control.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSpeakers = "test:speakers";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// One table over in-process devices, with its journal in a scratch folder.
struct Rig {
  explicit Rig(InProcessDevice speakers = {{0.8f, 0.6f}, true, false}) {
    control->add_device(kSpeakers, std::move(speakers));
    control->set_default(kSpeakers);
  }
  std::unique_ptr<AudioDucker> ducker() { return make_audio_ducker(table, journal); }
  InProcessDevice speakers() const { return control->device(kSpeakers); }

  std::shared_ptr<InProcessVolumeControl> control = std::make_shared<InProcessVolumeControl>();
  std::shared_ptr<DuckTable> table = std::make_shared<DuckTable>(control);
  vesk_testing::ScratchDir dir{"murmel-duck"};
  fs::path journal = dir.path() / "system-audio.json";
};

void expect_volumes(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << "element " << i;
}

TEST(SystemAudioError, DisplayTexts) {
  using E = SystemAudioError;
  const std::pair<E, std::string> cases[] = {
      {E{E::Unsupported{}}, "controlling other applications' audio is not available on this platform"},
      {E{E::NoDefaultOutput{}}, "there is no default audio output device"},
      {E{E::AlreadyAttenuating{}}, "this port already attenuates audio; restore it first"},
      {E{E::InvalidLevel{1.5f}}, "duck level 1.5 is outside 0.0..=1.0"},
      {E{E::InvalidLevel{std::numeric_limits<float>::quiet_NaN()}}, "duck level NaN is outside 0.0..=1.0"},
      {E{E::InvalidLevel{-std::numeric_limits<float>::quiet_NaN()}}, "duck level NaN is outside 0.0..=1.0"},
      {E{E::TargetGone{"pulseaudio:gone"}}, "the audio target pulseaudio:gone no longer exists"},
      {operation_failed("pulseaudio:a", AudioOperation::SetVolume, "Timeout"),
       "audio control failed for pulseaudio:a: setting the volume failed: Timeout"},
      {operation_failed("x", AudioOperation::ReadMute, "r"), "audio control failed for x: reading mute failed: r"},
      {E{E::JournalFailed{"/d/system-audio.json", "Permission denied"}},
       "the recovery journal /d/system-audio.json could not be used: Permission denied"},
      {attenuation_failed(1, E{E::NoDefaultOutput{}}),
       "attenuation failed (there is no default audio output device); 1 target(s) still await restore"},
      {restore_failed(2, {}, E{E::TargetGone{"a"}}),
       "2 audio target(s) could not be restored: the audio target a no longer exists"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
  EXPECT_EQ(fmt::format("{}", E{E::NoDefaultOutput{}}), "there is no default audio output device");
}

TEST(AudioLevel, ComparesWithinOneHundredth) {
  EXPECT_EQ((AudioLevel{{0.5f, 0.5f}, false}), (AudioLevel{{0.509f, 0.491f}, false}));
  EXPECT_NE((AudioLevel{{0.5f}, false}), (AudioLevel{{0.511f}, false}));
  EXPECT_NE((AudioLevel{{0.5f}, false}), (AudioLevel{{0.5f}, true}));
  EXPECT_NE((AudioLevel{{0.5f}, false}), (AudioLevel{{0.5f, 0.5f}, false}));
  EXPECT_NE((AudioLevel{{std::nanf("")}, false}), (AudioLevel{{std::nanf("")}, false}));
}

TEST(Ducking, ScaleOneChangesNothingAndBadFactorsAreRefused) {
  using E = SystemAudioError;
  Rig rig;
  auto ducker = rig.ducker();
  auto unchanged = ducker->attenuate(DuckLevel::scale(1.0f));
  ASSERT_TRUE(unchanged) << to_string(unchanged.error());
  EXPECT_TRUE(unchanged->empty());
  EXPECT_FALSE(ducker->is_attenuating());
  EXPECT_EQ(rig.control->writes(), 0u);
  EXPECT_FALSE(fs::exists(rig.journal));

  for (float factor : {1.5f, -0.1f, std::nanf("")}) {
    auto refused = ducker->attenuate(DuckLevel::scale(factor));
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(refused.error()), to_string(E{E::InvalidLevel{factor}}));
  }
  EXPECT_EQ(to_string(ducker->attenuate(DuckLevel::scale(std::nanf(""))).error()),
            "duck level NaN is outside 0.0..=1.0");
  EXPECT_EQ(rig.control->writes(), 0u);
}

TEST(Ducking, SecondAttenuateFromOnePortIsRefused) {
  Rig rig;
  auto ducker = rig.ducker();
  ASSERT_TRUE(ducker->attenuate(DuckLevel::scale(0.5f)));
  auto again = ducker->attenuate(DuckLevel::scale(0.2f));
  ASSERT_FALSE(again);
  EXPECT_EQ(to_string(again.error()), "this port already attenuates audio; restore it first");
  expect_volumes(rig.speakers().volumes, {0.4f, 0.3f});
}

TEST(Ducking, TwoHoldsStepDownAndBack) {
  Rig rig;
  auto first = rig.ducker();
  auto second = rig.ducker();
  auto ducked = first->attenuate(DuckLevel::scale(0.5f));
  ASSERT_TRUE(ducked);
  EXPECT_EQ(*ducked, (std::vector<AudioTarget>{{kSpeakers, AudioTargetKind::OutputDevice, std::nullopt}}));
  expect_volumes(rig.speakers().volumes, {0.4f, 0.3f});
  ASSERT_TRUE(second->attenuate(DuckLevel::scale(0.2f)));
  expect_volumes(rig.speakers().volumes, {0.16f, 0.12f});

  auto releveled = second->restore();
  ASSERT_TRUE(releveled) << to_string(releveled.error());
  EXPECT_EQ(*releveled, (RestoreReport{.releveled = 1}));
  expect_volumes(rig.speakers().volumes, {0.4f, 0.3f});
  auto restored = first->restore();
  ASSERT_TRUE(restored) << to_string(restored.error());
  EXPECT_EQ(*restored, (RestoreReport{.restored = 1}));
  expect_volumes(rig.speakers().volumes, {0.8f, 0.6f});
  EXPECT_TRUE(rig.table->rows().empty());
  EXPECT_FALSE(fs::exists(rig.journal));
}

TEST(Ducking, MuteHoldWithAScaleHold) {
  Rig rig;
  auto muting = rig.ducker();
  auto scaling = rig.ducker();
  ASSERT_TRUE(muting->attenuate(DuckLevel::mute()));
  ASSERT_TRUE(scaling->attenuate(DuckLevel::scale(0.3f)));
  EXPECT_TRUE(rig.speakers().muted);
  ASSERT_TRUE(muting->restore());
  EXPECT_FALSE(rig.speakers().muted);
  expect_volumes(rig.speakers().volumes, {0.24f, 0.18f});
  ASSERT_TRUE(scaling->restore());
  expect_volumes(rig.speakers().volumes, {0.8f, 0.6f});
  EXPECT_FALSE(rig.speakers().muted);
}

TEST(Ducking, VolumeTheUserChangedIsKept) {
  Rig rig;
  auto ducker = rig.ducker();
  ASSERT_TRUE(ducker->attenuate(DuckLevel::mute()));
  rig.control->set_device_level(kSpeakers, {{0.9f, 0.9f}, true});
  auto report = ducker->restore();
  ASSERT_TRUE(report) << to_string(report.error());
  EXPECT_EQ(*report, (RestoreReport{.kept = 1}));
  expect_volumes(rig.speakers().volumes, {0.9f, 0.9f});
  EXPECT_FALSE(rig.speakers().muted);  // the mute was still the ducker's
}

TEST(Ducking, DeviceWithoutMuteIsSilencedByVolume) {
  Rig rig({{0.7f}, false, false});
  auto ducker = rig.ducker();
  ASSERT_TRUE(ducker->attenuate(DuckLevel::mute()));
  expect_volumes(rig.speakers().volumes, {0.0f});
  auto report = ducker->restore();
  ASSERT_TRUE(report) << to_string(report.error());
  EXPECT_EQ(*report, (RestoreReport{.restored = 1}));
  expect_volumes(rig.speakers().volumes, {0.7f});
}

TEST(Ducking, DeviceWithoutControlsOrWithAnotherLayoutIsRefused) {
  struct Case {
    InProcessDevice device;
    std::string detail;
  };
  const Case cases[] = {
      {{{}, false, false}, "the output device has no settable volume or mute control"},
  };
  for (const Case& c : cases) {
    Rig rig(c.device);
    auto ducker = rig.ducker();
    auto failed = ducker->attenuate(DuckLevel::mute());
    ASSERT_FALSE(failed);
    // Written back and dropped: the device was never lowered, so nothing is pending.
    EXPECT_EQ(to_string(failed.error()), "attenuation failed (audio control failed for test:speakers: " + c.detail +
                                             "); 0 target(s) still await restore");
    EXPECT_FALSE(ducker->is_attenuating());
  }
  Rig rig;
  auto ducker = rig.ducker();
  // Saved with two channels, lowered, then the device came back with three.
  rig.control->add_device(kSpeakers, {{0.4f, 0.3f, 0.2f}, true, false});
  const audio_journal::Entry stale{{kSpeakers, AudioTargetKind::OutputDevice, std::nullopt}, {{0.8f, 0.6f}, false},
                                   {{0.4f, 0.3f, 0.2f}, false}};
  auto outcome = restore_audio_target(*rig.control, stale);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(to_string(outcome.error()),
            "audio control failed for test:speakers: the output device's channel layout changed");
}

TEST(Ducking, NoDefaultOutputAndVanishedTargets) {
  Rig rig;
  rig.control->set_default(std::nullopt);
  auto ducker = rig.ducker();
  EXPECT_EQ(to_string(ducker->attenuate(DuckLevel::mute()).error()), "there is no default audio output device");

  // A default that vanishes is skipped; one that vanishes while ducked is dropped as gone.
  rig.control->set_default("test:unplugged");
  auto skipped = ducker->attenuate(DuckLevel::mute());
  ASSERT_TRUE(skipped);
  EXPECT_TRUE(skipped->empty());
  rig.control->set_default(kSpeakers);
  ASSERT_TRUE(ducker->attenuate(DuckLevel::scale(0.5f)));
  EXPECT_TRUE(fs::exists(rig.journal));
  rig.control->remove_device(kSpeakers);
  auto report = ducker->restore();
  ASSERT_TRUE(report) << to_string(report.error());
  EXPECT_EQ(*report, (RestoreReport{.gone = 1}));
  EXPECT_FALSE(fs::exists(rig.journal));
}

TEST(Ducking, DroppingADuckerRestoresItsPort) {
  Rig rig;
  auto ducker = rig.ducker();
  ASSERT_TRUE(ducker->attenuate(DuckLevel::scale(0.5f)));
  ducker.reset();
  expect_volumes(rig.speakers().volumes, {0.8f, 0.6f});
  EXPECT_FALSE(fs::exists(rig.journal));
}

TEST(Ducking, JournalBytesAndMode) {
  Rig rig;
  auto ducker = rig.ducker();
  ASSERT_TRUE(ducker->attenuate(DuckLevel::scale(0.5f)));
  EXPECT_EQ(read_text(rig.journal),
            R"([{"target":{"id":"test:speakers","kind":"OutputDevice","app":null},)"
            R"("saved":{"volumes":[0.8,0.6],"muted":false},"applied":{"volumes":[0.4,0.3],"muted":false}}])");
  struct stat info {};
  ASSERT_EQ(::stat(rig.journal.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(audio_journal::encode({{{"a", AudioTargetKind::AppSession, "x"}, {{std::nanf("")}, true}, {{}, false}}}),
            R"([{"target":{"id":"a","kind":"AppSession","app":"x"},"saved":{"volumes":[null],"muted":true},)"
            R"("applied":{"volumes":[],"muted":false}}])");
}

// Two clients on one journal: the one that restores first must not take the other's row out.
TEST(Ducking, JournalKeepsRowsOtherPortsStillHold) {
  Rig rig;
  auto first = rig.ducker();
  auto second = rig.ducker();
  ASSERT_TRUE(first->attenuate(DuckLevel::scale(0.5f)));
  ASSERT_TRUE(second->attenuate(DuckLevel::scale(0.2f)));
  ASSERT_TRUE(second->restore());
  auto listed = read_journal(rig.journal);
  ASSERT_TRUE(listed && *listed) << "the journal is gone while the first client still ducks";
  ASSERT_EQ((*listed)->size(), 1u);
  expect_volumes((**listed)[0].saved.volumes, {0.8f, 0.6f});
  expect_volumes((**listed)[0].applied.volumes, {0.4f, 0.3f});

  // The same when the first client restores before the second.
  ASSERT_TRUE(second->attenuate(DuckLevel::scale(0.2f)));
  ASSERT_TRUE(first->restore());
  listed = read_journal(rig.journal);
  ASSERT_TRUE(listed && *listed);
  expect_volumes((**listed)[0].applied.volumes, {0.16f, 0.12f});
  ASSERT_TRUE(second->restore());
  EXPECT_FALSE(fs::exists(rig.journal));
}

// A write that stops part-way must not leave the device lowered with its saved level forgotten.
TEST(Ducking, FailedWriteLeavesTheSavedLevel) {
  using E = SystemAudioError;
  struct Case {
    const char* name;
    AudioOperation failing;
    std::size_t after_elements;
  };
  const Case cases[] = {
      {"volumes lowered, mute refused", AudioOperation::SetMute, 0},
      {"second channel refused", AudioOperation::SetVolume, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto ducker = rig.ducker();
    rig.control->fail_next(c.failing, 1, c.after_elements);
    auto failed = ducker->attenuate(DuckLevel::mute());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is<E::AttenuationFailed>()) << to_string(failed.error());
    expect_volumes(rig.speakers().volumes, {0.8f, 0.6f});
    EXPECT_FALSE(rig.speakers().muted);
    EXPECT_FALSE(ducker->is_attenuating());
    EXPECT_FALSE(fs::exists(rig.journal));
  }
  {
    // Muted, but the read-back, the write-back and the rollback's read all fail: the row and its
    // journal entry stay for the next try.
    Rig rig;
    auto ducker = rig.ducker();
    rig.control->fail_next(AudioOperation::ReadVolume, 3, 0, 1);
    rig.control->fail_next(AudioOperation::SetMute, 1, 0, 1);
    auto failed = ducker->attenuate(DuckLevel::mute());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(to_string(failed.error()).ends_with("; 1 target(s) still await restore")) << to_string(failed.error());
    EXPECT_TRUE(ducker->is_attenuating());
    auto listed = read_journal(rig.journal);
    ASSERT_TRUE(listed && *listed);
    expect_volumes((**listed)[0].saved.volumes, {0.8f, 0.6f});
    EXPECT_TRUE(rig.speakers().muted);
    auto report = ducker->restore();
    ASSERT_TRUE(report) << to_string(report.error());
    EXPECT_EQ(*report, (RestoreReport{.restored = 1}));
    EXPECT_FALSE(rig.speakers().muted);
    EXPECT_FALSE(fs::exists(rig.journal));
  }
}

// The in-process devices, with the journal as it stands read at every volume write.
class JournalAtEachWrite final : public VolumeControl {
 public:
  JournalAtEachWrite(std::shared_ptr<InProcessVolumeControl> inner, fs::path journal)
      : inner_(std::move(inner)), journal_(std::move(journal)) {}
  std::expected<AudioTarget, SystemAudioError> default_output() override { return inner_->default_output(); }
  std::expected<AudioLevel, SystemAudioError> read_level(const AudioTarget& t) override { return inner_->read_level(t); }
  std::expected<OutputControls, SystemAudioError> controls(const AudioTarget& t) override { return inner_->controls(t); }
  std::expected<void, SystemAudioError> set_volumes(const AudioTarget& t, std::span<const float> volumes) override {
    auto listed = read_journal(journal_);
    seen.push_back(listed && *listed ? **listed : std::vector<audio_journal::Entry>{});
    return inner_->set_volumes(t, volumes);
  }
  std::expected<void, SystemAudioError> set_mute(const AudioTarget& t, bool muted) override {
    return inner_->set_mute(t, muted);
  }
  std::vector<std::vector<audio_journal::Entry>> seen;

 private:
  std::shared_ptr<InProcessVolumeControl> inner_;
  fs::path journal_;
};

// What a start after a crash makes of `entries` (from the last to the first) on a device at `level`.
std::vector<float> restored_from(const std::vector<audio_journal::Entry>& entries, const AudioLevel& level) {
  InProcessVolumeControl device;
  device.add_device(kSpeakers, {level.volumes, true, level.muted});
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) EXPECT_TRUE(restore_audio_target(device, *entry));
  return device.device(kSpeakers).volumes;
}

// A second hold moves a lowered device again. A crash may fall before or after that write, so the
// journal names both levels as the ducker's own before the device is touched.
TEST(Ducking, EveryReLevelIsJournalledBeforeTheDeviceIsWritten) {
  Rig rig;
  auto control = std::make_shared<JournalAtEachWrite>(rig.control, rig.journal);
  auto table = std::make_shared<DuckTable>(control);
  auto outer = make_audio_ducker(table, rig.journal);
  auto inner = make_audio_ducker(table, rig.journal);
  ASSERT_TRUE(outer->attenuate(DuckLevel::scale(0.5f)));
  ASSERT_TRUE(inner->attenuate(DuckLevel::scale(0.2f)));
  ASSERT_TRUE(inner->restore());
  const AudioLevel saved{{0.8f, 0.6f}, false};
  const AudioLevel half{{0.4f, 0.3f}, false};
  const AudioLevel fifth{{0.16f, 0.12f}, false};
  struct Step {
    AudioLevel from, to;
  };
  const Step relevels[] = {{half, fifth}, {fifth, half}};
  ASSERT_EQ(control->seen.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& listed = control->seen[i + 1];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].saved, saved);
    EXPECT_EQ(listed[0].applied, relevels[i].from);
    EXPECT_EQ(listed[1].saved, relevels[i].from);
    EXPECT_EQ(listed[1].applied, relevels[i].to);
    for (const AudioLevel& device : {relevels[i].from, relevels[i].to}) {
      expect_volumes(restored_from(listed, device), saved.volumes);
    }
  }
  // Once written, the journal names the new level alone.
  auto listed = read_journal(rig.journal);
  ASSERT_TRUE(listed && *listed);
  ASSERT_EQ((*listed)->size(), 1u);
  EXPECT_EQ((**listed)[0].applied, half);

  // The journal's own restore takes the move back first too, wherever the device was left.
  for (const AudioLevel& device : {half, fifth}) {
    Rig crashed;
    crashed.control->set_device_level(kSpeakers, device);
    write_text(crashed.journal, audio_journal::encode(control->seen[1]));
    auto report = restore_journal(*crashed.control, crashed.journal);
    ASSERT_TRUE(report) << to_string(report.error());
    expect_volumes(crashed.speakers().volumes, saved.volumes);
    EXPECT_FALSE(fs::exists(crashed.journal));
  }
}

TEST(Ducking, JournalThatCannotBeWrittenLeavesTheDeviceAlone) {
  Rig rig;
  fs::create_directory(rig.journal);  // a folder where the file should be
  auto ducker = make_audio_ducker(rig.table, rig.journal / "sub" / "system-audio.json");
  auto failed = ducker->attenuate(DuckLevel::scale(0.5f));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(to_string(failed.error()).starts_with("attenuation failed (the recovery journal ")) << to_string(failed.error());
  EXPECT_EQ(rig.control->writes(), 0u);
  EXPECT_FALSE(ducker->is_attenuating());
}

TEST(Journal, ReadsEveryAcceptedForm) {
  vesk_testing::ScratchDir dir{"murmel-journal"};
  const fs::path path = dir.path() / "system-audio.json";
  const AudioTarget speakers{"pulseaudio:s", AudioTargetKind::OutputDevice, std::nullopt};
  const std::pair<std::string, std::vector<audio_journal::Entry>> cases[] = {
      {"[]", {}},
      {R"([[["pulseaudio:s","OutputDevice"],[[1,0.5],false],[[0.5,0.25],true]]])",
       {{speakers, {{1.0f, 0.5f}, false}, {{0.5f, 0.25f}, true}}}},
      {R"( [{"applied":{"muted":false,"volumes":[0.1]},"extra":1,"target":{"id":"pulseaudio:s",)"
       R"("kind":{"AppSession":null},"app":"com.x","more":[]},"saved":{"volumes":[1],"muted":false,"x":null}}] )",
       {{{"pulseaudio:s", AudioTargetKind::AppSession, "com.x"}, {{1.0f}, false}, {{0.1f}, false}}}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    write_text(path, text);
    auto read = read_journal(path);
    ASSERT_TRUE(read && *read) << (read ? "missing" : to_string(read.error()));
    ASSERT_EQ((*read)->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ((**read)[i].target, expected[i].target);
      EXPECT_EQ((**read)[i].saved, expected[i].saved);
      EXPECT_EQ((**read)[i].applied, expected[i].applied);
    }
  }
  fs::remove(path);
  auto missing = read_journal(path);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

TEST(Journal, UnreadableJournalIsSetAsideAndNothingRestored) {
  const std::string cases[] = {
      "[{",                                                                               // not JSON
      R"([{"target":{"id":"test:speakers","kind":"OutputDevice"},"saved":{"volumes":[0.8,0.6],"muted":false}}])",
      R"([{"target":{"id":"a","kind":"Speaker"},"saved":{"volumes":[],"muted":false},"applied":{"volumes":[],"muted":false}}])",
      R"([{"target":{"id":"a","id":"b","kind":"OutputDevice"},"saved":[[],false],"applied":[[],false]}])",
      R"({"target":{"id":"a","kind":"OutputDevice"}})",  // not a list
      "[] x",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    Rig rig;
    rig.control->set_device_level(kSpeakers, {{0.4f, 0.3f}, false});
    write_text(rig.journal, text);
    auto outcome = restore_journal(*rig.control, rig.journal);
    ASSERT_FALSE(outcome);
    const fs::path moved = rig.dir.path() / "system-audio.corrupt";
    const std::string message = to_string(outcome.error());
    EXPECT_TRUE(message.starts_with("the recovery journal " + rig.journal.string() + " could not be used: ")) << message;
    EXPECT_TRUE(message.ends_with("; moved to " + moved.string())) << message;
    EXPECT_FALSE(fs::exists(rig.journal));
    EXPECT_EQ(read_text(moved), text);
    EXPECT_EQ(rig.control->writes(), 0u);
  }
}

TEST(Journal, RestoreAfterACrash) {
  Rig rig;
  {
    // What a crashed run leaves: the table is gone, the journal and the lowered device stay.
    auto other_table = std::make_shared<DuckTable>(rig.control);
    auto ducker = make_audio_ducker(other_table, rig.journal);
    ASSERT_TRUE(ducker->attenuate(DuckLevel::mute()));
    write_text(rig.dir.path() / "copy.json", read_text(rig.journal));
  }
  fs::rename(rig.dir.path() / "copy.json", rig.journal);
  rig.control->set_device_level(kSpeakers, {{0.8f, 0.6f}, true});
  auto report = restore_journal(*rig.control, rig.journal);
  ASSERT_TRUE(report) << to_string(report.error());
  EXPECT_EQ(*report, (RestoreReport{.restored = 1}));
  EXPECT_FALSE(rig.speakers().muted);
  EXPECT_FALSE(fs::exists(rig.journal));
  // No journal: nothing to do.
  auto nothing = restore_journal(*rig.control, rig.journal);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, RestoreReport{});

  // A failing target keeps the file for the next start.
  write_text(rig.journal, audio_journal::encode({{{kSpeakers, AudioTargetKind::OutputDevice, std::nullopt},
                                                  {{0.8f, 0.6f}, false}, {{0.8f, 0.6f}, true}}}));
  rig.control->set_device_level(kSpeakers, {{0.8f, 0.6f}, true});
  rig.control->fail_next(AudioOperation::SetMute);
  auto failed = restore_journal(*rig.control, rig.journal);
  ASSERT_FALSE(failed);
  EXPECT_EQ(to_string(failed.error()),
            "1 audio target(s) could not be restored: audio control failed for test:speakers: setting mute failed: "
            "refused");
  EXPECT_TRUE(fs::exists(rig.journal));
}

// The tolerance tells the user's changes from the ducker's own level; it never decides that a
// level a little off the saved one needs no writing.
TEST(Journal, RestoreWritesBackALevelCloseToTheSavedOne) {
  struct Case {
    float device;
    bool wrote;
  };
  const Case cases[] = {{0.995f, true}, {0.999f, true}, {0.9901f, true}, {1.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Rig rig({{c.device}, true, false});
    const audio_journal::Entry entry{
        {kSpeakers, AudioTargetKind::OutputDevice, std::nullopt}, {{1.0f}, false}, {{0.995f}, false}};
    auto outcome = restore_audio_target(*rig.control, entry);
    ASSERT_TRUE(outcome) << to_string(outcome.error());
    EXPECT_FALSE(outcome->user_changed);
    EXPECT_EQ(outcome->wrote, c.wrote);
    EXPECT_EQ(rig.speakers().volumes, std::vector<float>{1.0f});
  }
}

// Clients on several threads never interleave inside one operation: whatever order their ducks
// and restores take, the device ends at its saved level and the journal is gone.
TEST(Ducking, ClientsOnSeveralThreads) {
  Rig rig;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&rig, t] {
      auto ducker = rig.ducker();
      for (int i = 0; i < 50; ++i) {
        const DuckLevel level = (i + t) % 3 == 0 ? DuckLevel::mute() : DuckLevel::scale(0.1f * static_cast<float>(t + 1));
        EXPECT_TRUE(ducker->attenuate(level));
        EXPECT_TRUE(ducker->restore());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  expect_volumes(rig.speakers().volumes, {0.8f, 0.6f});
  EXPECT_FALSE(rig.speakers().muted);
  EXPECT_TRUE(rig.table->rows().empty());
  EXPECT_FALSE(fs::exists(rig.journal));
}

// A level the user had above 100 % comes back as it was; only what the ducker computes is clamped.
TEST(Ducking, SavedLevelAboveFullIsWrittenBackAsItWas) {
  Rig rig({{1.5f}, true, false});
  auto ducker = rig.ducker();
  ASSERT_TRUE(ducker->attenuate(DuckLevel::scale(0.8f)));
  expect_volumes(rig.speakers().volumes, {1.0f});
  ASSERT_TRUE(ducker->restore());
  expect_volumes(rig.speakers().volumes, {1.5f});
}

}  // namespace
}  // namespace vesk_platform
