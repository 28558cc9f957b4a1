// After the final transcript: the cleanup, where the text goes, the final row and its events, and
// the joining of the segments' own cleanups.
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include "core/cleanup/cleanup_client.h"
#include "core/cleanup/tests/cleanup_test_support.h"
#include "core/engine/tests/finish_fixture.h"
#include "framework/loopback/http_server.h"
#include "framework/runtime/deadline.h"

namespace murmel::test {
namespace {

using ::testing::ElementsAre;

class DeliverTest : public FinishTest {
 protected:
  // An utterance in phase Cleaning, as the key release hands it over.
  ActiveUtterance cleaning(UtteranceMode mode = UtteranceMode{UtteranceMode::Dictate{}}) {
    if (!engine_.services.final_text) use_services(nullptr, std::make_shared<ScriptedTranscriber>("final-file"));
    set_mode(SegmentMode::Segmented);
    ActiveUtterance utterance = begin(std::move(mode));
    utterance.machine.apply_guaranteed(GuaranteedTransition::RecordingAcceptsKeyUp, engine_.clock->now());
    utterance.machine.apply_guaranteed(GuaranteedTransition::FinalizingAcceptsFinal, engine_.clock->now());
    drain_events();
    return utterance;
  }

  void use_cleanup_client(const vesk_loopback::HttpServer& server) {
    auto client = CleanupClient::build(runtime_.handle(), server.url("/"), "test-model", make_token_cell("tok"));
    if (!client) throw std::runtime_error(client.error());
    engine_.services.cleanup = *client;
  }
};

struct DeliveryCase {
  const char* name;
  std::string transcript;
  std::optional<vesk_platform::SimulatedField> focus;
  std::optional<vesk_platform::ClipboardError> clipboard_refusal;
  bool insertion_disabled;
  bool insert;
  Outcome outcome;
  std::vector<std::string> events;  // after the Cleaning stage
  std::optional<std::string> problem;
};

TEST_F(DeliverTest, TheCleanedTextGoesWhereItCanAndTheRowSaysWhere) {
  vesk_platform::SimulatedField secure = text_field("com.example.bank");
  secure.secure = vesk_platform::SecureState::SecureTextField;
  const vesk_platform::ClipboardError no_clipboard{vesk_platform::ClipboardError::NotAvailable{}};
  const DeliveryCase cases[] = {
      {"typed into the field", "hello there", text_field(), std::nullopt, false, true, Outcome::Inserted,
       {"Stage Inserting", "Stage Done", "Finished"}, std::nullopt},
      {"no focus, working clipboard", "hello there", std::nullopt, std::nullopt, false, true, Outcome::Clipboard,
       {"Stage Inserting", "InsertedViaClipboard", "Stage Done", "Finished"}, std::nullopt},
      {"secure field, failing clipboard", "hello there", secure, no_clipboard, false, true, Outcome::HistoryOnly,
       {"Stage Inserting", "Problem", "Stage Done", "Finished"},
       "the focused field is a password or secure field; clipboard: " + vesk_platform::to_string(no_clipboard)},
      {"insertion disabled", "hello there", text_field(), std::nullopt, true, true, Outcome::HistoryOnly,
       {"Stage Inserting", "Stage Done", "Finished"}, std::nullopt},
      {"a retry, working clipboard", "hello there", text_field(), std::nullopt, false, false, Outcome::Clipboard,
       {"Stage Inserting", "Stage Done", "Finished"}, std::nullopt},
      {"a blank transcript", " \n ", text_field(), std::nullopt, false, true, Outcome::Empty, {"Finished"},
       std::nullopt},
      // Fillers only: the cleaned text is empty and ends the row as a blank transcript does.
      {"fillers only", "um", text_field(), std::nullopt, false, true, Outcome::Empty, {"Finished"}, std::nullopt},
      {"fillers only, no focus", "Um. Uh.", std::nullopt, std::nullopt, false, true, Outcome::Empty, {"Finished"},
       std::nullopt},
  };
  for (const DeliveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
    auto clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
    auto port = std::make_shared<PlatformInsertionPort>(inserter);
    inserter->set_focus(c.focus);
    clipboard->refuse_writes(c.clipboard_refusal);
    engine_.inserter = port;
    engine_.clipboard = std::make_shared<PlatformClipboardPort>(clipboard);
    engine_.insertion_disabled = c.insertion_disabled;

    ActiveUtterance utterance = cleaning();
    const std::int64_t id = utterance.id;
    ASSERT_TRUE(deliver(std::move(utterance), c.transcript, std::nullopt, c.insert));

    const auto events = drain_events();
    std::vector<std::string> expected{"Stage Cleaning"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(kinds(events), expected);

    const UtteranceRow r = row(id);
    EXPECT_EQ(r.stage, UtteranceStage::Done);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_TRUE(r.cleanup_ms && r.insert_ms && r.total_ms);
    const auto done = finished(events);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->outcome, c.outcome);
    EXPECT_EQ(done->stage, UtteranceStage::Done);

    if (c.outcome == Outcome::Empty) {
      EXPECT_EQ(r.cleaned, std::nullopt);
      EXPECT_EQ(r.cleaned_by, std::nullopt);
      EXPECT_EQ(done->text, std::nullopt);
      EXPECT_EQ(done->cleaned_by, std::nullopt);
    } else {
      ASSERT_TRUE(r.cleaned);
      EXPECT_EQ(r.cleaned_by, CleanedBy::Rules);
      EXPECT_EQ(r.units, 2u);
      EXPECT_EQ(done->text, r.cleaned);
    }
    // What each port saw: insertion disabled means neither is tried.
    const bool typed = c.outcome == Outcome::Inserted;
    EXPECT_EQ(inserter->inserted().size(), typed ? 1u : 0u);
    EXPECT_EQ(clipboard->text().has_value(), c.outcome == Outcome::Clipboard);
    if (c.outcome == Outcome::Clipboard) {
      EXPECT_EQ(clipboard->text(), r.cleaned);
    }
    for (const EngineNotice& n : notices(events)) {
      if (auto* via = std::get_if<EngineNotice::InsertedViaClipboard>(&n.kind)) {
        EXPECT_EQ(*via, (EngineNotice::InsertedViaClipboard{id, InsertError{InsertError::NoFocus{}}}));
      }
      if (auto* problem = std::get_if<EngineNotice::Problem>(&n.kind)) {
        EXPECT_EQ(problem->text, c.problem);
      }
    }
    // The inserter's two status bytes: kept after a typed text, the first handed out once.
    if (typed) {
      EXPECT_EQ(port->last_insertion(),
                (LastInsertion{1, static_cast<std::uint8_t>(vesk_platform::InsertionStrategy::Accessibility)}));
      EXPECT_EQ(port->take_confirmation(), 1);
      EXPECT_EQ(port->take_confirmation(), 2);
    } else {
      EXPECT_EQ(port->last_insertion().confirmation, 2);
    }
  }
}

// An empty cleaned text is nothing to type and nothing to copy: what the user had on the
// clipboard stays there, for a live utterance and for a retry alike.
TEST_F(DeliverTest, AnEmptyCleanedTextLeavesTheClipboardAsItWas) {
  for (const bool insert : {true, false}) {
    SCOPED_TRACE(insert ? "live" : "retry");
    auto clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
    ASSERT_TRUE(clipboard->write_text("copied before"));
    engine_.clipboard = std::make_shared<PlatformClipboardPort>(clipboard);
    inserter_->set_focus(std::nullopt);
    ActiveUtterance utterance = cleaning();
    const std::int64_t id = utterance.id;
    ASSERT_TRUE(deliver(std::move(utterance), "um", std::nullopt, insert));
    EXPECT_EQ(clipboard->text(), "copied before");
    EXPECT_TRUE(inserter_->inserted().empty());
    EXPECT_TRUE(notices(drain_events()).empty());
    EXPECT_EQ(row(id).outcome, Outcome::Empty);
  }
}

TEST_F(DeliverTest, AModeThatNeedsTheModelFailsWithoutOutcomeWhenCleanupIsOff) {
  engine_.settings.cleanup.enabled = false;
  ActiveUtterance utterance = cleaning(UtteranceMode{UtteranceMode::Translate{"de"}});
  const std::int64_t id = utterance.id;
  ASSERT_TRUE(deliver(std::move(utterance), "good morning"));

  const std::string text(CLEANUP_MODEL_OFF_MESSAGE);
  const auto events = drain_events();
  EXPECT_THAT(kinds(events), ElementsAre("Stage Cleaning", "Stage Failed", "Problem", "Finished"));
  const UtteranceRow r = row(id);
  EXPECT_EQ(r.stage, UtteranceStage::Failed);
  EXPECT_EQ(r.error, text);
  EXPECT_EQ(r.outcome, std::nullopt);
  EXPECT_EQ(r.cleaned, std::nullopt);
  EXPECT_TRUE(inserter_->inserted().empty());
  EXPECT_FALSE(clipboard_->text());
  const auto done = finished(events);
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, (EngineEvent::Finished{done->timings, std::nullopt, text, id, std::nullopt, UtteranceStage::Failed,
                                          std::nullopt}));
  EXPECT_EQ(done->timings.insert_ms, std::nullopt);
}

TEST_F(DeliverTest, AModelThatMissesItsDeadlineLeavesTheRulesTextAndOneNotice) {
  vesk_loopback::HttpServer server({.replies = {vesk_loopback::HttpReply{.stall = true}}});
  use_cleanup_client(server);
  engine_.settings.deadlines.cleanup_ms = 50;
  engine_.settings.short_utterance_units = 2;  // so the rules ask the model
  ActiveUtterance utterance = cleaning();
  const std::int64_t id = utterance.id;
  ASSERT_TRUE(deliver(std::move(utterance), "please send the agenda to the whole team"));

  const UtteranceRow r = row(id);
  EXPECT_EQ(r.cleaned_by, CleanedBy::RulesAfterDeadline);
  EXPECT_EQ(r.outcome, Outcome::Inserted);
  EXPECT_THAT(notices(drain_events()),
              ElementsAre(EngineNotice{EngineNotice::CleanupFellBack{id, CleanedBy::RulesAfterDeadline}}));
}

boost::asio::awaitable<CleanupOutcome> outcome_of(CleanupOutcome outcome) { co_return outcome; }
boost::asio::awaitable<CleanupOutcome> broken_cleanup() {
  throw std::runtime_error("cleanup task broke");
  co_return CleanupOutcome{CleanupOutcome::Cleaned{}};
}

struct Segment {
  std::optional<std::string> text;
  enum class Pre { None, Done, Broken } pre = Pre::None;
  std::string pre_text{};
  CleanedBy pre_by = CleanedBy::Rules;
};

struct AssemblyCase {
  const char* name;
  std::vector<Segment> segments;
  bool with_client;
  bool enabled;
  std::optional<ReadyCleanup> ready;
  bool fell_back_notice;
  UtteranceMode mode = UtteranceMode{UtteranceMode::Dictate{}};
};

TEST_F(DeliverTest, SegmentCleanupsAreJoinedOnlyWhenEverySegmentCanStandAlone) {
  using Pre = Segment::Pre;
  const AssemblyCase cases[] = {
      {"three pre-cleaned, one late",
       {{"alpha", Pre::Done, "Alpha", CleanedBy::Model},
        {"beta", Pre::Done, "beta", CleanedBy::RulesAfterDeadline},
        {"gamma", Pre::Done, "gamma", CleanedBy::Model}},
       true, true, ReadyCleanup{"Alpha beta gamma", CleanedBy::RulesAfterDeadline}, true},
      {"segments without a pre-cleaning are cleaned now",
       {{"Alpha", Pre::Done, "Alpha", CleanedBy::Model}, {" ", Pre::None}, {std::nullopt, Pre::None}, {"beta", Pre::None}},
       true, true, ReadyCleanup{"Alpha beta", CleanedBy::Model}, false},
      {"all by the rules",
       {{"alpha", Pre::Done, "alpha", CleanedBy::Rules}, {"beta", Pre::Done, "beta", CleanedBy::Rules}}, true, true,
       ReadyCleanup{"alpha beta", CleanedBy::Rules}, false},
      {"a correction in the first segment stays inside it",
       {{"scratch that alpha", Pre::Done, "alpha", CleanedBy::Model}, {"beta", Pre::Done, "beta", CleanedBy::Rules}},
       true, true, ReadyCleanup{"alpha beta", CleanedBy::Model}, false},
      {"a correction in a later segment", {{"alpha", Pre::Done, "alpha"}, {"scratch that beta", Pre::Done, "beta"}},
       true, true, std::nullopt, false},
      {"one segment only", {{"alpha", Pre::Done, "alpha"}}, true, true, std::nullopt, false},
      {"no cleanup client", {{"alpha", Pre::Done, "alpha"}, {"beta", Pre::Done, "beta"}}, false, true, std::nullopt,
       false},
      {"cleanup turned off", {{"alpha", Pre::Done, "alpha"}, {"beta", Pre::Done, "beta"}}, true, false, std::nullopt,
       false},
      {"a pre-cleaning broke", {{"alpha", Pre::Done, "alpha"}, {"beta", Pre::Broken}}, true, true, std::nullopt, false},
      // Only dictation is cleaned segment by segment; the other modes hand the model the whole text.
      {"translate", {{"alpha", Pre::None}, {"beta", Pre::None}}, true, true, std::nullopt, false,
       UtteranceMode{UtteranceMode::Translate{"de"}}},
      {"ask", {{"alpha", Pre::None}, {"beta", Pre::None}}, true, true, std::nullopt, false,
       UtteranceMode{UtteranceMode::Ask{std::nullopt}}},
      {"command", {{"alpha", Pre::None}, {"beta", Pre::None}}, true, true, std::nullopt, false,
       UtteranceMode{UtteranceMode::Command{"selected words"}}},
  };
  vesk_loopback::HttpServer server;  // no request reaches it: short texts need no model
  for (const AssemblyCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.services.cleanup = nullptr;
    if (c.with_client) use_cleanup_client(server);
    engine_.settings.cleanup.enabled = c.enabled;
    ActiveUtterance utterance = cleaning(c.mode);
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
      const Segment& s = c.segments[i];
      utterance.segment_texts->add();
      utterance.preclean_tasks->add();
      if (s.text) utterance.segment_texts->set(i, *s.text);
      if (s.pre == Pre::Done) {
        utterance.preclean_tasks->set(
            i, runtime_.spawn(outcome_of(CleanupOutcome{CleanupOutcome::Cleaned{s.pre_text, s.pre_by}})).abort_on_drop());
      } else if (s.pre == Pre::Broken) {
        utterance.preclean_tasks->set(i, runtime_.spawn(broken_cleanup()).abort_on_drop());
      }
    }
    auto ready = runtime_.block_on(assemble_segment_cleanup(engine_, utterance));
    ASSERT_TRUE(ready);
    EXPECT_EQ(*ready, c.ready);
    std::vector<EngineNotice> expected;
    if (c.fell_back_notice) {
      expected.push_back(EngineNotice{EngineNotice::CleanupFellBack{utterance.id, CleanedBy::RulesAfterDeadline}});
    }
    EXPECT_EQ(notices(drain_events()), expected);
    EXPECT_EQ(utterance.preclean_tasks->size(), 0u) << "the handles are taken out";
  }
  EXPECT_TRUE(server.requests().empty());
}

// From the key release: two segments answered, a cleanup model attached. Translate, Ask and
// Command send the joined transcript to the model once and insert its answer.
TEST_F(DeliverTest, SegmentedModesOtherThanDictateAskTheModelForTheWholeTranscript) {
  const UtteranceMode modes[] = {UtteranceMode{UtteranceMode::Translate{"de"}},
                                 UtteranceMode{UtteranceMode::Ask{std::nullopt}},
                                 UtteranceMode{UtteranceMode::Command{"selected words"}}};
  for (const UtteranceMode& mode : modes) {
    SCOPED_TRACE(to_string(mode));
    vesk_loopback::HttpServer server({.replies = {cleanup_test::answer_reply("Hallo, bis morgen.")}});
    use_cleanup_client(server);
    auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
    use_services(nullptr, final_text);
    set_mode(SegmentMode::Segmented);
    auto inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
    inserter->set_focus(text_field());
    engine_.inserter = std::make_shared<PlatformInsertionPort>(inserter);
    ActiveUtterance utterance = begin(mode);
    const std::int64_t id = utterance.id;
    push(utterance, tone(1500));
    push(utterance, std::vector<float>(16 * 1000, 0.0f));
    push(utterance, tone(1200));
    final_text->answer(0, "hello there");
    final_text->answer(1, "see you tomorrow");
    drain_events();
    ASSERT_TRUE(finish(std::move(utterance)));

    const UtteranceRow r = row(id);
    EXPECT_EQ(r.transcript_source, TranscriptSource::Segments);
    EXPECT_EQ(r.cleaned, "Hallo, bis morgen.");
    EXPECT_EQ(r.cleaned_by, CleanedBy::Model);
    EXPECT_THAT(inserter->inserted(), ElementsAre("Hallo, bis morgen."));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("hello there"), std::string::npos);
    EXPECT_NE(requests[0].body.find("see you tomorrow"), std::string::npos);
  }
}

TEST_F(DeliverTest, AReadyResultIsUsedAsItIs) {
  ActiveUtterance utterance = cleaning();
  const std::int64_t id = utterance.id;
  ASSERT_TRUE(deliver(std::move(utterance), "alpha beta", ReadyCleanup{"Alpha, beta!", CleanedBy::Model}));
  const UtteranceRow r = row(id);
  EXPECT_EQ(r.cleaned, "Alpha, beta!");
  EXPECT_EQ(r.cleaned_by, CleanedBy::Model);
  EXPECT_THAT(inserter_->inserted(), ElementsAre("Alpha, beta!"));
}

// An insertion into an application that takes its time: it waits until the test lets it go.
class HeldInsertion final : public InsertionPort {
 public:
  std::expected<void, InsertError> insert_text(std::string_view text) override {
    std::unique_lock lock(mutex_);
    typed_ = std::string(text);
    started_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_; });
    return {};
  }
  void wait_until_started() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return started_; });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
  }
  std::string typed() {
    std::lock_guard lock(mutex_);
    return typed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string typed_;
  bool started_ = false;
  bool released_ = false;
};

boost::asio::awaitable<bool> timer_elsewhere() {
  co_await vesk_runtime::sleep_for(1ms);
  co_return true;
}

TEST_F(DeliverTest, AnInsertionThatWaitsLeavesTheRuntimeToItsOtherTasks) {
  auto held = std::make_shared<HeldInsertion>();
  ActiveUtterance utterance = cleaning();
  engine_.inserter = held;
  auto delivery = runtime_.spawn(clean_and_insert(engine_, std::move(utterance), "alpha beta",
                                                  ReadyCleanup{"Alpha, beta!", CleanedBy::Model}, true));
  held->wait_until_started();
  // Bounded, so that a runtime held by the insertion fails the test instead of hanging it.
  auto timer = std::async(std::launch::async, [&] { return runtime_.block_on(timer_elsewhere()); });
  const bool served = timer.wait_for(60s) == std::future_status::ready;
  held->release();
  EXPECT_TRUE(served) << "a timer of another task waited for the insertion";
  EXPECT_TRUE(timer.get().value());
  auto delivered = delivery.join_blocking();
  ASSERT_TRUE(delivered.has_value());
  EXPECT_TRUE(delivered->has_value());
  EXPECT_EQ(held->typed(), "Alpha, beta!");
}

}  // namespace
}  // namespace murmel::test
