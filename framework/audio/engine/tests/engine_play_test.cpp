/*
 * Drives the engine's control side with no audio thread behind it: each test builds an EngineRig,
 * issues plays and controls, then pops the command ring to see what went out. Since sent() empties
 * the ring, a bare call to it throws setup commands away so that later checks see new ones only.
 * Voices come back when a test pushes them on the return ring with hand_back. The expected numbers
 * rest on app_config: 4 voices, 4096 commands and 48000 frames per second, and on a table of 13
 * slots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/audio/engine/audio_engine.h"
#include "framework/audio/engine/seconds_to_frames.h"
#include "framework/audio/engine/tests/engine_rig.h"

namespace vesk_audio {
namespace {

using testing::app_config;
using testing::EngineRig;
using testing::ui_play;

// Compared as a whole string, so any change to the engine's wording must be repeated here. Direct
// commands and plays both report it.
constexpr const char* kQueueFull =
    "audio engine is at capacity: command queue is full: the audio thread is not rendering, or commands are sent "
    "faster than it drains them";

// The error is read only when the expectation fails, so a good result never has error() called on
// it. A failed play yields a default VoiceId and the test carries on.
VoiceId must_play(EngineRig& rig, const PlayParams& params) {
  auto id = rig.engine().play(params, VoiceSource{});
  EXPECT_TRUE(id.has_value()) << to_string(id.error());
  return id.value_or(VoiceId{});
}

// The kinds of what was sent, by variant index, for compact comparisons.
std::vector<std::size_t> kinds(const std::vector<EngineCommand>& commands) {
  std::vector<std::size_t> out;
  for (const auto& c : commands) out.push_back(c.index());
  return out;
}
// Positions of the alternatives in the EngineCommand variant. Reordering that variant shifts them,
// and the comparisons below would then check the wrong kinds without failing to compile.
constexpr std::size_t kPlay = 0, kStop = 1, kSeek = 4, kSetListener = 10;

// Covers arguments that play() refuses: the bus, the sends and the pitch. Each must fail with its
// own message, before a command is queued or a slot is taken.
TEST(EnginePlayTest, RefusedPlaysNameTheirArgumentAndSendNothing) {
  EngineRig rig;
  struct Case {
    const char* name;
    PlayParams params;
    const char* error;
  };
  // Starts from a play that is otherwise accepted and changes one thing, so the error can only
  // come from the argument the case names.
  const auto with = [](auto change) {
    PlayParams p = ui_play();
    change(p);
    return p;
  };
  const std::vector<Case> cases = {
      {"bus 5", with([](auto& p) { p.bus = BusId{5}; }), "bus BusId(5) does not exist on this backend"},
      {"bus 32", with([](auto& p) { p.bus = BusId{32}; }), "bus BusId(32) does not exist on this backend"},
      {"five sends", with([](auto& p) { p.sends.assign(5, AuxSend{0.5f, BusId{1}}); }),
       "invalid audio argument: at most 4 aux sends"},
      {"send to a vacant bus", with([](auto& p) { p.sends = {{0.5f, BusId{1}}, {0.5f, BusId{9}}}; }),
       "bus BusId(9) does not exist on this backend"},
      {"pitch 0", with([](auto& p) { p.pitch = 0.0f; }), "invalid audio argument: pitch must be a positive playback-rate factor"},
      {"pitch -1", with([](auto& p) { p.pitch = -1.0f; }), "invalid audio argument: pitch must be a positive playback-rate factor"},
      {"pitch NaN", with([](auto& p) { p.pitch = std::nanf(""); }),
       "invalid audio argument: pitch must be a positive playback-rate factor"},
      {"pitch infinite", with([](auto& p) { p.pitch = std::numeric_limits<float>::infinity(); }),
       "invalid audio argument: pitch must be a positive playback-rate factor"},
  };
  // All cases share one rig, so a slot or command leaked by any of them shows up in the checks
  // after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto id = rig.engine().play(c.params, VoiceSource{});
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(to_string(id.error()), c.error);
  }
  EXPECT_TRUE(rig.sent().empty());
  // Nothing was allocated: the first voice still takes slot 0 in its first generation.
  PlayParams fast = ui_play();
  fast.pitch = 8.0f;  // accepted; the render step limits it
  // 4294967296 is 2^32: the generation, 1, sits in the upper 32 bits of the id and the slot, 0, in
  // the lower 32.
  EXPECT_EQ(must_play(rig, fast), VoiceId{4294967296});
}

// Follows each play parameter into the commands. Only the fade is given in seconds and needs
// converting: 0.5 s at 48000 is 24000 frames. Start time and loop points are already frames and
// pass through unchanged.
TEST(EnginePlayTest, APlayCarriesItsParametersInFrames) {
  EngineRig rig;
  auto data = std::make_shared<const SampleData>(SampleData{{0.1f, 0.2f}, 48000, 1});
  PlayParams params = ui_play();
  params.sends = {{0.25f, BusId{1}}};
  params.gain = 0.5f;
  params.pitch = 1.5f;
  params.fade_in = 0.5f;
  params.start_at = 9600;
  params.start_frame = 100;
  params.loop_start = 10;
  params.loop_end = 20;
  params.looping = true;
  auto id = rig.engine().play(params, VoiceSource::sample(data));
  ASSERT_TRUE(id.has_value());
  auto sent = rig.sent();
  // The start frame of 100 is not part of the Play; it travels as a Seek queued behind it, because
  // the Seek addresses the slot and generation that the Play introduces.
  ASSERT_EQ(kinds(sent), (std::vector<std::size_t>{kPlay, kSeek}));
  const auto& play = std::get<command::Play>(sent[0]);
  const auto* source = std::get_if<VoiceSource::Sample>(&play.source.kind);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->data, data);  // shared, not copied
  // Sends fill the array from index 0 and the unused places stay marked absent.
  EXPECT_EQ(play.sends[0], (SendSlot{true, 0.25f, 1}));
  EXPECT_FALSE(play.sends[1].present);
  EXPECT_FALSE(play.spatial.has_value());
  EXPECT_EQ(play.loop_start, 10u);
  EXPECT_EQ(play.loop_end, 20u);
  EXPECT_EQ(play.start_time, 9600u);
  EXPECT_EQ(play.spatializer, 0);
  EXPECT_EQ(play.gain, 0.5f);
  EXPECT_EQ(play.rate, 1.5f);
  EXPECT_EQ(play.fade_in_frames, 24000u);
  EXPECT_TRUE(play.looping);
  // Bus 3 comes from ui_play, not from this test.
  EXPECT_EQ(play.bus, 3);
  EXPECT_EQ(play.slot, id->slot());
  EXPECT_EQ(play.generation, id->generation());
  const auto& seek = std::get<command::Seek>(sent[1]);
  EXPECT_EQ(seek.frame, 100u);
  EXPECT_EQ(seek.slot, id->slot());
  EXPECT_EQ(seek.generation, id->generation());
}

// Checks the conversion by itself first, then that the pause, resume, gain, pitch and stop
// controls go through it.
TEST(EnginePlayTest, DurationsBecomeFrames) {
  struct Case {
    float seconds;
    std::uint32_t rate;
    std::uint32_t frames;
  };
  // Negative, NaN and infinite durations all become 0, so infinity does not mean the longest fade.
  // Halves round up: 1.25 s at rate 2 is 2.5 frames and gives 3, where rounding to even would give
  // 2. The last case, 3.84e14 frames, is held at the 32-bit maximum instead of wrapping.
  const std::vector<Case> cases = {
      {-1.0f, 48000, 0},
      {0.0f, 48000, 0},
      {std::nanf(""), 48000, 0},
      {std::numeric_limits<float>::infinity(), 48000, 0},
      {0.5f, 48000, 24000},
      {0.25f, 2, 1},  // 0.5 frames rounds away from zero
      {1.25f, 2, 3},
      {1e9f, 384000, 4294967295u},
  };
  for (const Case& c : cases) EXPECT_EQ(seconds_to_frames(c.seconds, c.rate), c.frames) << c.seconds;

  // Every control sends its duration the same way.
  EngineRig rig;
  const VoiceId voice = must_play(rig, ui_play());
  (void)rig.sent();
  // An unusable fade is accepted and treated as immediate, unlike an unusable pitch, which is
  // refused.
  for (float fade : {-1.0f, 0.0f, std::nanf("")}) {
    ASSERT_TRUE(rig.engine().control_voice(voice, voice_control::Pause{fade}).has_value());
  }
  ASSERT_TRUE(rig.engine().control_voice(voice, voice_control::Resume{0.5f}).has_value());
  ASSERT_TRUE(rig.engine().control_voice(voice, voice_control::SetGain{0.2f, 0.5f}).has_value());
  ASSERT_TRUE(rig.engine().control_voice(voice, voice_control::SetPitch{2.0f, 0.5f}).has_value());
  ASSERT_TRUE(rig.engine().control_voice(voice, voice_control::Stop{0.5f}).has_value());
  auto sent = rig.sent();
  // Three pauses plus resume, gain, pitch and stop, one command for each control.
  ASSERT_EQ(sent.size(), 7u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::get<command::Pause>(sent[i]).fade_frames, 0u);
  EXPECT_EQ(std::get<command::Resume>(sent[3]).fade_frames, 24000u);
  EXPECT_EQ(std::get<command::SetGain>(sent[4]).frames, 24000u);
  EXPECT_EQ(std::get<command::SetGain>(sent[4]).gain, 0.2f);
  // A pitch control goes out as a SetRate command.
  EXPECT_EQ(std::get<command::SetRate>(sent[5]).frames, 24000u);
  EXPECT_EQ(std::get<command::SetRate>(sent[5]).rate, 2.0f);
  EXPECT_EQ(std::get<command::Stop>(sent[6]).fade_frames, 24000u);
}

// Bad ids and bad arguments must be refused with nothing queued; the second half shows what the
// accepted controls turn into.
TEST(EnginePlayTest, ControlsValidateTheVoiceAndTheirArguments) {
  EngineRig rig;
  const VoiceId voice = must_play(rig, ui_play());
  (void)rig.sent();
  // Folds both outcomes into one string, so a control that is wrongly accepted fails with a
  // readable difference.
  const auto error_of = [&](VoiceId v, const VoiceControl& control) {
    auto result = rig.engine().control_voice(v, control);
    return result ? std::string("accepted") : to_string(result.error());
  };
  // Slot 0 is playing, but in generation 1. Generation 2 gives 2 * 2^32 = 8589934592 and must not
  // reach the current voice.
  EXPECT_EQ(error_of(VoiceId::from(0, 2), voice_control::Seek{1}), "voice VoiceId(8589934592) is not playing");
  // The table's slots run from 0 to 12, so slot 13 tests the range check that has to come before
  // the entry is read.
  EXPECT_EQ(error_of(VoiceId::from(13, 1), voice_control::Seek{1}), "voice VoiceId(4294967309) is not playing");
  // Slot 1 has never been used and its entry still has generation 0, so the generations match and
  // only the Free state refuses this id.
  EXPECT_EQ(error_of(VoiceId::from(1, 0), voice_control::Seek{1}), "voice VoiceId(1) is not playing");
  EXPECT_EQ(error_of(voice, voice_control::SetPitch{0.0f, 0.0f}),
            "invalid audio argument: pitch must be a positive playback-rate factor");
  EXPECT_EQ(error_of(voice, voice_control::SetSpatial{}),
            "invalid audio argument: voice was started without spatial placement");
  // Bus 1 is valid, so the index alone is at fault; the next case swaps this round with a good
  // index and a vacant bus.
  EXPECT_EQ(error_of(voice, voice_control::SetSend{4, AuxSend{0.5f, BusId{1}}, 0.0f}),
            "invalid audio argument: send index must be below 4");
  EXPECT_EQ(error_of(voice, voice_control::SetSend{1, AuxSend{0.5f, BusId{5}}, 0.0f}),
            "bus BusId(5) does not exist on this backend");
  // All the refusals above left the ring empty.
  EXPECT_TRUE(rig.sent().empty());

  EXPECT_EQ(error_of(voice, voice_control::SetSend{3, AuxSend{0.5f, BusId{2}}, 0.0f}), "accepted");
  EXPECT_EQ(error_of(voice, voice_control::SetSend{2, std::nullopt, 0.0f}), "accepted");
  EXPECT_EQ(error_of(voice, voice_control::Seek{480}), "accepted");
  auto sent = rig.sent();
  ASSERT_EQ(sent.size(), 3u);
  const auto& on = std::get<command::SetVoiceSend>(sent[0]);
  EXPECT_EQ(on.send, (SendSlot{true, 0.5f, 2}));
  EXPECT_EQ(on.send_index, 3);
  // Clearing a send with nullopt still sends a command, carrying a default slot that is marked
  // absent.
  EXPECT_EQ(std::get<command::SetVoiceSend>(sent[1]).send, SendSlot{});
  EXPECT_EQ(std::get<command::Seek>(sent[2]).frame, 480u);

  // A spatial voice takes new placement.
  PlayParams placed = ui_play();
  // app_config sets spatial_voices to 0, and a spatial play is accepted all the same.
  placed.spatial = SpatialParams{};
  const VoiceId spatial = must_play(rig, placed);
  SpatialParams moved;
  moved.position = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(error_of(spatial, voice_control::SetSpatial{moved}), "accepted");
  sent = rig.sent();
  // The Play of the spatial voice comes first, then its new placement.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(std::get<command::SetSpatial>(sent[1]).params, moved);
}

// A Stop moves the voice to stopping, and a stopping voice still counts as held, so a second Stop,
// here with a shorter fade, goes out as well.
TEST(EnginePlayTest, AStoppingVoiceCanBeStoppedAgainUntilItIsHandedBack) {
  EngineRig rig;
  const VoiceId voice = must_play(rig, ui_play());
  ASSERT_TRUE(rig.engine().control_voice(voice, voice_control::Stop{0.1f}).has_value());
  ASSERT_TRUE(rig.engine().control_voice(voice, voice_control::Stop{0.0f}).has_value());
  EXPECT_EQ(kinds(rig.sent()), (std::vector<std::size_t>{kPlay, kStop, kStop}));
  rig.hand_back(voice);
  // hand_back only puts the voice on the return ring. The slot is freed when the engine drains
  // that ring, and from then on the id is refused.
  rig.engine().drain_returns();
  auto refused = rig.engine().control_voice(voice, voice_control::Stop{0.0f});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), AudioError{AudioError::VoiceNotPlaying{voice}});
}

// With four voices playing, a fifth play stops the oldest one but does not take over its slot:
// free slots remain, so it gets slot 4 while slot 0 fades out.
TEST(EnginePlayTest, AFullVoiceTableStealsTheOldestOfTheLowestPriority) {
  EngineRig rig;
  std::vector<VoiceId> voices;
  for (int i = 0; i < 4; ++i) voices.push_back(must_play(rig, ui_play()));
  EXPECT_EQ(voices[3].slot(), 3u);
  (void)rig.sent();

  const VoiceId fifth = must_play(rig, ui_play());
  auto sent = rig.sent();
  // The Stop goes ahead of the Play, so the audio thread reads them in that order.
  ASSERT_EQ(kinds(sent), (std::vector<std::size_t>{kStop, kPlay}));
  const auto& stop = std::get<command::Stop>(sent[0]);
  EXPECT_EQ(VoiceId::from(stop.slot, stop.generation), voices[0]);
  EXPECT_EQ(stop.fade_frames, 0u);
  EXPECT_EQ(fifth.slot(), 4u);
  // A steal is counted apart from a rejection, since the new play succeeded.
  EXPECT_EQ(rig.engine().voices_stolen(), 1u);
  EXPECT_EQ(rig.engine().plays_rejected(), 0u);
  // The stolen voice is stopping, not gone: it may still be controlled.
  EXPECT_TRUE(rig.engine().control_voice(voices[0], voice_control::SetGain{0.0f, 0.0f}).has_value());
}

// Age is judged by play sequence, not slot number. Once slot 0 is reused it holds the newest
// voice, which leaves slot 1 with the oldest.
TEST(EnginePlayTest, TheOldestVoiceIsStolenEvenFromAHigherSlot) {
  EngineRig rig;
  std::vector<VoiceId> voices;
  for (int i = 0; i < 4; ++i) voices.push_back(must_play(rig, ui_play()));
  rig.hand_back(voices[0]);
  // No drain_returns call is needed before this: the play collects the returned voice itself and
  // finds slot 0 free again.
  const VoiceId newest = must_play(rig, ui_play());  // reuses slot 0
  EXPECT_EQ(newest, VoiceId::from(0, 2));
  (void)rig.sent();
  must_play(rig, ui_play());
  auto sent = rig.sent();
  ASSERT_EQ(kinds(sent), (std::vector<std::size_t>{kStop, kPlay}));
  EXPECT_EQ(std::get<command::Stop>(sent[0]).slot, 1u);
}

// A play may steal from voices of its own priority or lower. When every playing voice ranks
// higher, it is refused, counted as rejected, and stops nobody.
TEST(EnginePlayTest, LowerPriorityVoicesGoFirstAndHigherOnesRefuse) {
  EngineRig rig;
  for (int i = 0; i < 4; ++i) must_play(rig, ui_play(5));
  (void)rig.sent();
  auto refused = rig.engine().play(ui_play(0), VoiceSource{});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()), "audio engine is at capacity: all 4 voices are playing at higher priority");
  EXPECT_EQ(rig.engine().plays_rejected(), 1u);
  EXPECT_EQ(rig.engine().voices_stolen(), 0u);
  EXPECT_TRUE(rig.sent().empty());

  // An equal priority may steal; a voice of priority -3 goes before older ones of priority 5.
  EngineRig mixed;
  must_play(mixed, ui_play(5));
  must_play(mixed, ui_play(5));
  // Placed third on purpose: it is neither the oldest voice nor in the lowest slot, so only its
  // priority can make it the victim.
  const VoiceId low = must_play(mixed, ui_play(-3));
  must_play(mixed, ui_play(5));
  (void)mixed.sent();
  must_play(mixed, ui_play(5));
  auto sent = mixed.sent();
  ASSERT_EQ(kinds(sent), (std::vector<std::size_t>{kStop, kPlay}));
  EXPECT_EQ(std::get<command::Stop>(sent[0]).slot, low.slot());
}

// Stealing leaves the victims in their slots until they are returned. With no returns the table
// runs out of free slots, and a new play has to take over a slot that is still stopping.
TEST(EnginePlayTest, WithEverySlotBusyTheOldestStoppingEntryIsReclaimed) {
  EngineRig rig;  // 4 voices, 13 slots
  std::vector<VoiceId> voices;
  // The first four plays fill the voice limit and the other nine steal one voice each, so 13 - 4 =
  // 9 steals.
  for (int i = 0; i < 13; ++i) voices.push_back(must_play(rig, ui_play()));
  // Slots 0 to 8 were stolen and are stopping; 9 to 12 play.
  EXPECT_EQ(rig.engine().voices_stolen(), 9u);
  (void)rig.sent();

  const VoiceId reclaimed = must_play(rig, ui_play());
  auto sent = rig.sent();
  ASSERT_EQ(kinds(sent), (std::vector<std::size_t>{kStop, kPlay}));
  // Two old voices are involved here: slot 9 holds the oldest playing voice and is stopped, while
  // slot 0 holds the oldest stopping one and is taken over, in generation 2.
  EXPECT_EQ(std::get<command::Stop>(sent[0]).slot, 9u);
  EXPECT_EQ(reclaimed, VoiceId::from(0, 2));
  // The old voice's late return is stale and frees nothing.
  rig.hand_back(voices[0]);
  // Had the return for generation 1 been accepted, slot 0 would be free and this play would get it
  // in generation 3. Instead the next oldest stopping slot, 1, is reclaimed.
  EXPECT_EQ(must_play(rig, ui_play()), VoiceId::from(1, 2));
}

// A return frees its slot only when its generation is the current one. Otherwise a late return
// could free the slot under a newer voice.
TEST(EnginePlayTest, ReturnedVoicesFreeTheirSlotOnlyForTheirGeneration) {
  EngineRig rig;
  const VoiceId first = must_play(rig, ui_play());
  rig.hand_back(first);
  const VoiceId again = must_play(rig, ui_play());
  EXPECT_EQ(again, VoiceId::from(0, 2));

  rig.hand_back(VoiceId::from(0, 7));  // another generation
  // Slot 0 is still occupied, so the next voice gets slot 1.
  EXPECT_EQ(must_play(rig, ui_play()).slot(), 1u);
  EXPECT_TRUE(rig.engine().control_voice(again, voice_control::Seek{0}).has_value());

  // Effect chains coming back are just released.
  ASSERT_TRUE(rig.parts.render.returns.push(std::make_unique<EffectChain>()).has_value());
  rig.engine().drain_returns();
  // As many free places as the ring's capacity means the drain left nothing behind.
  EXPECT_FALSE(rig.parts.render.returns.free_slots() < rig.parts.render.returns.capacity());
}

// On a full ring, pushes, plays and controls all return an error at once, and none of them may
// leave a change in the voice table.
TEST(EnginePlayTest, AFullCommandQueueRefusesWithoutBlocking) {
  EngineRig rig;
  rig.queue_filler(4096);
  auto refused = rig.engine().push_command(command::SetListener{});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()), kQueueFull);

  auto play = rig.engine().play(ui_play(), VoiceSource{});
  ASSERT_FALSE(play.has_value());
  EXPECT_EQ(to_string(play.error()), kQueueFull);
  // Still only the filler: the refused listener command and the refused play added nothing.
  EXPECT_EQ(rig.sent().size(), 4096u);
  // The refused play took nothing: its slot and generation are still the first.
  EXPECT_EQ(must_play(rig, ui_play()), VoiceId::from(0, 1));

  // A refused control changes nothing either: a Stop that did not go out leaves the voice playing.
  const VoiceId voice = must_play(rig, ui_play());
  // Two Plays are already waiting, so 4094 more commands fill the ring to 4096 and leave no room
  // for the Stop.
  rig.queue_filler(4094);
  ASSERT_FALSE(rig.engine().control_voice(voice, voice_control::Stop{0.0f}).has_value());
  EXPECT_EQ(rig.sent().size(), 4096u);
  // These bring the count to four only if the refused Stop left its voice playing. Had it been
  // marked as stopping, the play further down would find room and send no Stop.
  for (int i = 0; i < 2; ++i) must_play(rig, ui_play());
  (void)rig.sent();
  must_play(rig, ui_play());  // four play again: the fifth steals the oldest, slot 0
  EXPECT_EQ(std::get<command::Stop>(rig.sent().at(0)).slot, 0u);
}

// A play sends up to three commands here, and they go out together or not at all. Queuing the Stop
// alone would silence a voice for a play that then fails.
TEST(EnginePlayTest, APlayWhoseCommandsDoNotAllFitChangesNothing) {
  EngineRig rig;
  std::vector<VoiceId> voices;
  for (int i = 0; i < 4; ++i) voices.push_back(must_play(rig, ui_play()));
  (void)rig.sent();

  // Stop for the stolen voice, Play and Seek need three slots; leave two.
  PlayParams seeking = ui_play();
  seeking.start_frame = 480;
  seeking.looping = true;
  rig.queue_filler(4094);
  auto refused = rig.engine().play(seeking, VoiceSource{});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()), kQueueFull);
  EXPECT_EQ(rig.engine().voices_stolen(), 0u);
  // A full queue is not counted as a rejection; that counter rises when higher priorities refuse a
  // play.
  EXPECT_EQ(rig.engine().plays_rejected(), 0u);
  const auto queued = rig.sent();
  EXPECT_EQ(queued.size(), 4094u);
  // The last command is still a filler, so not even the Stop slipped in.
  EXPECT_EQ(queued.back().index(), kSetListener);
  // The would-be victim was not stopped: it is still the one a later play steals.
  EXPECT_TRUE(rig.engine().control_voice(voices[0], voice_control::SetGain{1.0f, 0.0f}).has_value());
  (void)rig.sent();

  // Exactly enough room: Stop, Play and Seek all go out.
  rig.queue_filler(4093);
  auto played = rig.engine().play(seeking, VoiceSource{});
  ASSERT_TRUE(played.has_value());
  auto sent = rig.sent();
  // Drops the filler so that just the commands of the play are compared.
  sent.erase(sent.begin(), sent.begin() + 4093);
  EXPECT_EQ(kinds(sent), (std::vector<std::size_t>{kStop, kPlay, kSeek}));
  // The same victim as before the refusal, so the failed attempt did not disturb the order of age.
  EXPECT_EQ(std::get<command::Stop>(sent[0]).slot, voices[0].slot());
  EXPECT_EQ(rig.engine().voices_stolen(), 1u);

  // Without a steal or a seek one free slot is enough.
  EngineRig quiet;
  // Leaves one place, which a lone Play fills.
  quiet.queue_filler(4095);
  EXPECT_TRUE(quiet.engine().play(ui_play(), VoiceSource{}).has_value());
}

// Frames are whole frames: 7 samples in 2 channels make 3, though the odd sample stays in the
// data.
TEST(EngineSampleTest, RegisteredSamplesAndTheirSlots) {
  EngineRig rig;
  const SampleHandle stereo = rig.engine().register_sample(SampleData{std::vector<float>(7, 0.5f), 44100, 2});
  EXPECT_EQ(stereo.frames, 3u);
  EXPECT_EQ(stereo.sample_rate, 44100u);
  EXPECT_EQ(stereo.channels, 2);
  EXPECT_EQ(stereo.id, 0u);
  ASSERT_NE(stereo.data, nullptr);
  EXPECT_EQ(stereo.data->samples.size(), 7u);
  // A channel count of 0 is treated as one channel, so 7 samples give 7 frames.
  EXPECT_EQ(rig.engine().register_sample(SampleData{std::vector<float>(7, 0.5f), 48000, 0}).frames, 7u);

  auto missing = rig.engine().sample_for_slot(1);
  ASSERT_FALSE(missing.has_value());
  // The message shows the slot with its bytes reversed: 1 is 0x00000001 and becomes 0x01000000,
  // which is 16777216. The next check shows the same with four different bytes.
  EXPECT_EQ(to_string(missing.error()),
            "no sample registered for asset slot 16777216; call register_sample first");
  EXPECT_EQ(rig.engine().sample_for_slot(0x12345678).error(), AudioError{AudioError::NoSample{0x78563412}});

  rig.engine().store_sample(1, stereo);
  auto found = rig.engine().sample_for_slot(1);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->data, stereo.data);
  EXPECT_FALSE(rig.engine().sample_for_slot(0x01000000).has_value());  // the key is not the slot
}

// Replacing a stored sample drops only the engine's own reference. A Play that already carries the
// data keeps it alive until that command is destroyed.
TEST(EngineSampleTest, ReplacingASampleLeavesPlayingVoicesTheirData) {
  EngineRig rig;
  SampleHandle first = rig.engine().register_sample(SampleData{{0.1f, 0.2f}, 48000, 1});
  // A weak pointer watches the data without keeping it alive. The handle itself is moved into the
  // store, so the test holds no reference of its own.
  const std::weak_ptr<const SampleData> first_data = first.data;
  rig.engine().store_sample(5, std::move(first));
  {
    auto handle = rig.engine().sample_for_slot(5);
    ASSERT_TRUE(handle.has_value());
    ASSERT_TRUE(rig.engine().play(ui_play(), VoiceSource::sample(handle->data)).has_value());
  }
  rig.engine().store_sample(5, rig.engine().register_sample(SampleData{{0.3f}, 48000, 1}));
  EXPECT_EQ(rig.engine().sample_for_slot(5)->frames, 1u);
  EXPECT_FALSE(first_data.expired());  // the queued Play holds it
  auto sent = rig.sent();
  ASSERT_EQ(sent.size(), 1u);
  // Destroys the popped Play, which held the last reference.
  sent.clear();
  EXPECT_TRUE(first_data.expired());
}

}  // namespace
}  // namespace vesk_audio
