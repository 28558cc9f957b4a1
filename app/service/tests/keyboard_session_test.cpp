/*
 * Drives a dictation service's keyboard session through a store held in memory, with the test
 * playing the client. A test queues requests in the store, lets the service take them in one
 * drive, and then compares the lease, the session state, the records written back and the shared
 * UI state. Requests are built from the live lease, so the service must be opened and a session
 * begun before one can be made. The fake clock, permissions and capture stand for the outside
 * events that end a session.
 */
#include "app/service/keyboard_session.h"
#include "app/service/recording_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "app/service/tests/service_harness.h"

namespace murmel_app {
namespace {

using testing::MemoryKeyboardStore;
using testing::ServiceFixture;

// Kept apart from the Google Test fixture so that one test can build several of them, as the table
// of session ends does with a new harness for each case.
struct KeyboardHarness {
  ServiceFixture f;
  // Borrowed from `f`, and null until open() has run.
  DictationService* service = nullptr;
  // Shared with the session, so a test can still queue requests, read records and set `refuse`
  // after handing it over.
  std::shared_ptr<MemoryKeyboardStore> store = std::make_shared<MemoryKeyboardStore>();
  int next_id = 0;

  void open() {
    service = &f.open();
    // The prefix becomes part of the lease's session id: the first lease granted under "kb" is
    // "kb-1".
    service->keyboard = testing::keyboard_session(store, "kb", "client-7");
  }
  KeyboardSession& session() { return *service->keyboard; }

  void begin() {
    start_keyboard_session(*service);
    ASSERT_TRUE(keyboard_lease_live(*service));
  }
  // A start request of the live lease for `key`, with a fresh id.
  KeyboardRequest::Ask start(std::string key = "field-1", std::uint64_t sequence = 1) {
    // Reads the lease without checking it, so a session must be live when this is called.
    return {session().lease->session_id, session().lease->client_id, fmt::format("req-{}", ++next_id),
            KeyboardRequestTexts{{std::move(key), "en-US", "notes"}, "Dear Sam,"}, sequence, 0};
  }
  // A stop (1) or cancel (2) of `started`, with a fresh id.
  KeyboardRequest::Ask follow_up(KeyboardRequest::Ask started, std::uint8_t kind) {
    // The new id keeps the request from being dropped as already seen. Session, texts and sequence
    // stay those of `started`, which ties the follow-up to it.
    started.request_id = fmt::format("req-{}", ++next_id);
    started.kind = kind;
    return started;
  }
  void send(const KeyboardRequest::Ask& ask) {
    // The request is taken and acted on before this returns, so a test can check the outcome on
    // its next line.
    store->requests.push_back({ask});
    drive_keyboard_session(*service);
  }
  // The live recording taken and the microphone stopped, as the recording control does.
  void recording_taken() {
    // A cancel or stop moves the session's record on but leaves the service's recording in place.
    // Without this step, a later check that a refused request records nothing would find the old
    // recording.
    service->recording.reset();
    f.capture->capture_stop();
  }
  void cancel(const KeyboardRequest::Ask& started) {
    send(follow_up(started, 2));
    ASSERT_EQ(session().record.kind, KeyboardRecordKind::Cancelled);
    recording_taken();
  }
  bool recording() const { return service->keyboard->state == KeyboardState::Recording; }
  // With nothing written, or after a write that cleared the record, this gives the kind of a
  // default record.
  KeyboardRecordKind last_kind() const { return store->last().value_or(KeyboardRecord{}).kind; }
  // Looks for one exact text and allows other notices beside it, where the other tests compare the
  // whole list.
  bool has_notice(std::string_view text) const {
    const auto notices = f.notices();
    return std::find(notices.begin(), notices.end(), text) != notices.end();
  }
};

// Opens the service but begins no session, so a test can look at the state before a lease or make
// the start itself fail.
struct Keyboard : ::testing::Test, KeyboardHarness {
  void SetUp() override { open(); }
};

TEST_F(Keyboard, AStartGrantsTheLeaseAndForgetsEarlierRequests) {
  end_keyboard_session(*service, "not shown: there is nothing to end");
  EXPECT_TRUE(f.notices().empty());
  EXPECT_TRUE(store->written.empty());

  store->requests.push_back({KeyboardRequest::Withdrawn{}});
  begin();
  // The lease runs 300,000 ms, five minutes, from the fixture's wall clock. The same clock is read
  // here, so the expiry can be compared exactly.
  const std::uint64_t expiry =
      std::chrono::duration_cast<std::chrono::milliseconds>(f.clock->wall_now().time_since_epoch()).count() + 300'000;
  EXPECT_EQ(session().lease, (KeyboardLease{"kb-1", "client-7", expiry}));
  ASSERT_EQ(store->written.size(), 1u);
  EXPECT_EQ(store->last()->kind, KeyboardRecordKind::Open);
  EXPECT_EQ(store->last()->session_id, "kb-1");
  const auto ui = f.shared->snapshot();
  EXPECT_EQ(ui.keyboard_session_expiry, expiry);
  EXPECT_EQ(ui.permissions.microphone, state::MicCheck::Working);
  // The withdrawal written before the start was read and dropped with it.
  drive_keyboard_session(*service);
  EXPECT_TRUE(keyboard_lease_live(*service));
}

TEST_F(Keyboard, RequestChecks) {
  struct Case {
    const char* name;
    std::function<void(KeyboardRequest::Ask&)> change;
    bool starts;
  };
  // Sizes are in bytes: a main text of 256 passes and one of 257 does not. The indexes follow
  // start(): texts[0] is the key, texts[1] "en-US" and texts[2] "notes". A key not seen before has
  // to come with sequence 1 and as a plain start.
  const Case cases[] = {
      {"as sent", [](KeyboardRequest::Ask&) {}, true},
      {"main text of 256 bytes", [](KeyboardRequest::Ask& a) { a.texts.main_text.assign(256, 'a'); }, true},
      {"main text of 257 bytes", [](KeyboardRequest::Ask& a) { a.texts.main_text.assign(257, 'a'); }, false},
      {"a text of 257 bytes", [](KeyboardRequest::Ask& a) { a.texts.texts[2].assign(257, 'a'); }, false},
      {"an empty text", [](KeyboardRequest::Ask& a) { a.texts.texts[1].clear(); }, false},
      {"another session", [](KeyboardRequest::Ask& a) { a.session_id = "kb-0"; }, false},
      {"another client", [](KeyboardRequest::Ask& a) { a.client_id = "client-8"; }, false},
      {"sequence 0", [](KeyboardRequest::Ask& a) { a.sequence = 0; }, false},
      {"a new key at sequence 2", [](KeyboardRequest::Ask& a) { a.sequence = 2; }, false},
      {"a new key continuing", [](KeyboardRequest::Ask& a) { a.kind = KEYBOARD_CONTINUE_KIND; }, false},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a key of its own. A repeated key at sequence 1 would be refused for that
    // alone, and the case would no longer test its change.
    KeyboardRequest::Ask ask = start(fmt::format("key {}", c.name));
    c.change(ask);
    send(ask);
    EXPECT_EQ(recording(), c.starts);
    EXPECT_EQ(service->recording.has_value(), c.starts);
    if (!c.starts) continue;
    EXPECT_EQ(last_kind(), KeyboardRecordKind::Listening);
    EXPECT_EQ(store->last()->texts, ask.texts);
    // This id later matches a finished utterance to the session.
    EXPECT_EQ(session().utterance, service->recording->utterance->id);
    EXPECT_EQ(f.shared->snapshot().phase, state::OverlayPhase::Listening);
    cancel(ask);
  }
}

TEST_F(Keyboard, AKnownKeyOnlyGoesForwardWithItsTexts) {
  begin();
  const KeyboardRequest::Ask first = start("field-1", 1);
  send(first);
  ASSERT_TRUE(recording());
  cancel(first);

  // Differs from the first request in one text only, while its sequence is the next valid one.
  KeyboardRequest::Ask other_texts = start("field-1", 2);
  other_texts.texts.texts[2] = "mail";
  // The id is new, but the sequence does not go past the 1 already used for this key.
  send(start("field-1", 1));
  EXPECT_FALSE(recording());
  send(other_texts);
  EXPECT_FALSE(recording());
  // Accepted although a request with sequence 2 was just refused: a refusal does not use the
  // sequence up.
  send(start("field-1", 2));
  EXPECT_TRUE(recording());
}

TEST_F(Keyboard, ARequestIdIsHandledOnceUntil64NewerOnes) {
  begin();
  const KeyboardRequest::Ask started = start();
  send(started);
  ASSERT_TRUE(recording());
  KeyboardRequest::Ask again = follow_up(started, 2);
  // Now a valid cancel in all but its id, which the start has already used.
  again.request_id = started.request_id;

  send(again);
  EXPECT_EQ(session().record.kind, KeyboardRecordKind::Listening);
  // Requests that change nothing still count as seen: a stop of no current request.
  KeyboardRequest::Ask unrelated = follow_up(started, 1);
  // The live request has sequence 1, so these stops match nothing and the recording goes on.
  unrelated.sequence = 9;
  // After 63 newer ids the first is still remembered. The single stop sent further down is the
  // 64th and pushes it out, so the same cancel then works. Sending `again` in between does not
  // renew its place.
  for (int i = 0; i < 63; ++i) send(follow_up(unrelated, 1));
  send(again);
  EXPECT_EQ(session().record.kind, KeyboardRecordKind::Listening);
  send(follow_up(unrelated, 1));
  send(again);
  EXPECT_EQ(session().record.kind, KeyboardRecordKind::Cancelled);
  EXPECT_EQ(session().state, KeyboardState::Idle);
}

TEST(KeyboardEnd, TheSessionEndsWhenTheLeaseOrTheMicrophoneGoes) {
  struct Case {
    const char* name;
    std::function<void(KeyboardHarness&)> cause;
    bool while_recording;
  };
  const Case cases[] = {
      {"wall clock past the expiry",
       [](KeyboardHarness& k) {
         // The expiry instant itself already counts as past, so no extra millisecond is needed.
         k.f.clock->set_wall(std::chrono::system_clock::time_point(
             std::chrono::milliseconds(k.session().lease->expires_at_ms)));
       },
       false},
      {"lease time over", [](KeyboardHarness& k) { k.f.clock->advance(KEYBOARD_LEASE_LENGTH); }, true},
      {"withdrawn", [](KeyboardHarness& k) { k.store->requests.push_back({KeyboardRequest::Withdrawn{}}); }, true},
      {"microphone refused",
       [](KeyboardHarness& k) { k.f.permissions->microphone = vesk_platform::PermissionState::Denied; }, false},
      {"microphone closed", [](KeyboardHarness& k) { k.f.capture->set_status(vesk_audio::kStatusClosed); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardHarness k;
    k.open();
    k.begin();
    if (c.while_recording) {
      k.send(k.start());
      ASSERT_TRUE(k.recording());
    }
    // Taken after the session and any recording have begun, so that only the writes brought about
    // by the cause are counted below.
    const std::size_t written = k.store->written.size();
    c.cause(k);
    drive_keyboard_session(*k.service);
    EXPECT_FALSE(keyboard_lease_live(*k.service));
    EXPECT_FALSE(k.session().lease.has_value());
    EXPECT_EQ(k.session().state, KeyboardState::Idle);
    EXPECT_EQ(k.f.notices(), std::vector<std::string>{std::string(KEYBOARD_SESSION_ENDED)});
    EXPECT_EQ(k.f.shared->snapshot().keyboard_session_expiry, std::nullopt);
    // A recording in progress is first answered with an Ended record, and then an empty record
    // clears the store. An idle session writes only the empty one.
    ASSERT_EQ(k.store->written.size(), written + (c.while_recording ? 2 : 1));
    EXPECT_EQ(k.store->written.back(), std::nullopt);
    if (c.while_recording) {
      EXPECT_EQ(k.store->written[written]->kind, KeyboardRecordKind::Ended);
    }
    // The microphone was opened for the session and closes with it, whatever the cause.
    EXPECT_FALSE(k.service->microphone.open);
  }
}

TEST_F(Keyboard, AStoreThatRefusesAWriteEndsTheSession) {
  store->refuse = true;
  // Called directly because begin() asserts a live lease, which this start must not give.
  start_keyboard_session(*service);
  EXPECT_FALSE(keyboard_lease_live(*service));
  EXPECT_EQ(f.notices(), std::vector<std::string>{std::string(KEYBOARD_STORAGE_UNAVAILABLE)});

  store->refuse = false;
  // The list is compared as a whole below, so the first notice has to go.
  f.shared->publish([](state::UiState& ui) { ui.notices.clear(); });
  begin();
  store->refuse = true;
  // Here the refused write comes in the middle of a session, when the request is to be answered.
  // The only notice is the one about storage, without the usual one for an ended session.
  send(start());
  EXPECT_FALSE(keyboard_lease_live(*service));
  EXPECT_EQ(session().state, KeyboardState::Idle);
  EXPECT_EQ(f.notices(), std::vector<std::string>{std::string(KEYBOARD_STORAGE_UNAVAILABLE)});
}

TEST_F(Keyboard, AMicrophoneThatIsNotPreparedRefusesTheStart) {
  begin();
  f.capture->set_status(vesk_audio::kStatusCapturing);  // usable, but taken by something else
  send(start());
  EXPECT_FALSE(recording());
  EXPECT_FALSE(keyboard_lease_live(*service));
  EXPECT_TRUE(has_notice("The microphone stopped. Start a new session in Murmel."));
}

TEST_F(Keyboard, AStoppedRequestIsAnsweredWithItsText) {
  struct Case {
    murmel::UtteranceStage stage;
    std::optional<std::string> text;
    std::string result;
  };
  // A finished utterance with an empty text is answered like a failed one, so the client does not
  // get an empty result.
  const Case cases[] = {
      {murmel::UtteranceStage::Done, "Thanks for the notes.", "Thanks for the notes."},
      {murmel::UtteranceStage::Done, "", "Dictation failed. Your recording is saved in Murmel History."},
      {murmel::UtteranceStage::Failed, std::nullopt, "Dictation failed. Your recording is saved in Murmel History."},
  };
  begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // `next_id` grows by two in each round, which gives the keys "field 0", "field 2" and "field
    // 4". As new keys they may all start at sequence 1.
    const KeyboardRequest::Ask started = start(fmt::format("field {}", next_id));
    send(started);
    ASSERT_TRUE(recording());
    const std::int64_t utterance = session().utterance;
    send(follow_up(started, 1));
    EXPECT_EQ(last_kind(), KeyboardRecordKind::Transcribing);
    recording_taken();

    FinishedOutcome outcome;
    outcome.stage = c.stage;
    outcome.inserted_text = c.text;
    // An outcome for another utterance must leave the waiting request as it is.
    finish_keyboard_utterance(*service, {utterance + 1, outcome});  // not the session's
    EXPECT_EQ(last_kind(), KeyboardRecordKind::Transcribing);
    finish_keyboard_utterance(*service, {utterance, outcome});
    EXPECT_EQ(last_kind(), KeyboardRecordKind::Answered);
    EXPECT_EQ(store->last()->result, c.result);
    // Answering does not return the session to Idle, yet the next round's start is accepted from
    // this state.
    EXPECT_EQ(session().state, KeyboardState::Working);
    EXPECT_EQ(f.shared->snapshot().phase, state::OverlayPhase::Hidden);
  }
}

}  // namespace
}  // namespace murmel_app
