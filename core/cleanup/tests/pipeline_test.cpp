// The cleanup pipeline: when the model is asked, what becomes of its answer, and every fallback.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/cleanup/cleanup.h"
#include "core/cleanup/tests/cleanup_test_support.h"
#include "framework/runtime/deadline.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;
using cleanup_test::answer_reply;
using vesk_loopback::HttpReply;
using vesk_loopback::HttpServer;

// 27 units of plain words that the text rules leave as they are; more than the default 24.
const std::string kLong =
    "please send the quarterly report to the whole team before friday so that everyone can read it and prepare "
    "their questions for the meeting next week ok";

// These two build expected outcomes, so a whole outcome can be compared, including who cleaned the
// text.
CleanupOutcome cleaned(std::string text, CleanedBy by) { return {CleanupOutcome::Cleaned{std::move(text), by}}; }
CleanupOutcome failed(std::string message) { return {CleanupOutcome::Failed{std::move(message)}}; }

// Makes a text of exactly n units, because a plain English word counts as one: words(3) is "word
// word word".
std::string words(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "word" : " word";
  return out;
}

// The {:?} format quotes and escapes the text, so stray spaces and newlines show in a failure
// message. An outcome that is not Cleaned is taken to be Failed; std::get throws for anything
// else.
std::string describe(const CleanupOutcome& outcome) {
  if (const auto* c = std::get_if<CleanupOutcome::Cleaned>(&outcome.kind)) {
    return fmt::format("Cleaned({:?}, {})", c->text, to_string(c->cleaned_by));
  }
  return fmt::format("Failed({:?})", std::get<CleanupOutcome::Failed>(outcome.kind).message);
}

const UtteranceMode kDictate{UtteranceMode::Dictate{}};

// A deadline wait that records the deadline it was given and ends after a short real pause.
struct RecordedWait {
  // Shared with the returned function, which is moved into the pipeline while the test keeps this
  // struct to read the value. Atomic because the pipeline may store it from another thread.
  std::shared_ptr<std::atomic<std::uint64_t>> asked = std::make_shared<std::atomic<std::uint64_t>>(0);
  CleanupDeadlineWait wait() const {
    return [asked = asked](std::uint64_t ms) {
      asked->store(ms);
      // The pause ignores the requested length, so a deadline of 8000 ms can be tested in 50 ms.
      return vesk_runtime::sleep_for(50ms);
    };
  }
};

struct CleanupPipelineTest : cleanup_test::RuntimeFixture {
  // A null server leaves the context without a client, which is how the pipeline sees the model as
  // turned off.
  CleanupContext context_for(const HttpServer* server, Settings settings = {}) {
    CleanupContext context;
    context.settings = std::move(settings);
    if (server) context.client = client_for(*server);
    return context;
  }
  // The defaults describe the usual case: a whole dictation under a real-time deadline. The
  // pipeline runs to its end before this returns.
  CleanupOutcome run(CleanupContext context, std::string text, UtteranceMode mode = kDictate,
                     bool whole_utterance = true, CleanupDeadlineWait wait = steady_deadline_wait()) {
    return runtime
        ->block_on(clean_transcript(std::move(context), std::move(text), std::move(mode), whole_utterance,
                                    std::move(wait)))
        .value();
  }
};

TEST_F(CleanupPipelineTest, DictateFallbacks) {
  struct Case {
    std::string name;
    HttpReply reply;
    std::uint64_t cleanup_ms;
    CleanupOutcome expected;
    bool abandoned = false;
  };
  HttpReply stalled{.stall = true};
  HttpReply late = answer_reply("Too late.");
  // The answer is due after 400 ms and its case allows 100 ms, so the deadline passes first.
  late.delay = 400ms;
  HttpReply never_completes = vesk_loopback::sse_reply({cleanup_test::sse_delta("Half")});
  // Keeps the body from ending. If it ended, the result would be a model error, as in the case of
  // a stream that ends early, and not a missed deadline.
  never_completes.hold_body_open = true;
  // kLong has 27 units. A fifth of that is 5 in whole units, which is more than the minimum of 4,
  // so an answer may have 32 units and 33 are refused. The blank answer is trimmed to nothing and
  // still counts as the model's, because the length screen is an upper bound.
  const std::vector<Case> cases = {
      {"an answer in time", answer_reply("Please send it."), 900, cleaned("Please send it.", CleanedBy::Model)},
      {"no response head before the deadline", stalled, 100, cleaned(kLong, CleanedBy::RulesAfterDeadline), true},
      {"a late answer is dropped", late, 100, cleaned(kLong, CleanedBy::RulesAfterDeadline), true},
      {"deltas but no end before the deadline", never_completes, 150, cleaned(kLong, CleanedBy::RulesAfterDeadline),
       true},
      {"a model error", HttpReply{.status = 500, .body = "oops"}, 900,
       cleaned(kLong, CleanedBy::RulesAfterModelError)},
      {"a stream that ends early", vesk_loopback::sse_reply({cleanup_test::sse_delta("Half")}), 900,
       cleaned(kLong, CleanedBy::RulesAfterModelError)},
      {"27 units in, 32 out: accepted", answer_reply(words(32)), 900, cleaned(words(32), CleanedBy::Model)},
      {"27 units in, 33 out: refused", answer_reply(words(33)), 900,
       cleaned(kLong, CleanedBy::RulesAfterRejectedOutput)},
      {"an empty answer is accepted", answer_reply("   "), 900, cleaned("", CleanedBy::Model)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {c.reply}});
    Settings settings;
    // The deadline is real time here. The cases meant to miss it use 100 or 150 ms, and the others
    // get 900 ms, ample for a loopback answer.
    settings.deadlines.cleanup_ms = c.cleanup_ms;
    const CleanupOutcome outcome = run(context_for(&server, settings), kLong);
    EXPECT_EQ(outcome, c.expected) << describe(outcome);
    // One request in each case, failures included, shows that nothing is retried and that an
    // abandoned request had in fact been sent.
    EXPECT_EQ(server.requests().size(), 1u);
    if (c.abandoned) {
      // Nothing of an abandoned request keeps running: the client closes its connection.
      EXPECT_TRUE(server.wait_until([](const auto&, const auto& connections) {
        return connections.size() == 1 && connections[0].client_closed;
      }));
    }
  }
}

TEST_F(CleanupPipelineTest, WhenTheModelIsAsked) {
  struct Case {
    std::string name;
    std::string text;
    UtteranceMode mode;
    std::vector<std::string> languages;
    std::optional<std::string> app_id;
    bool asks_model;
  };
  // With the default threshold of 24, 24 units stay with the rules and 25 go to the model. Shorter
  // dictations go there for a spoken correction, or for Cantonese that must become written
  // Chinese. Translate, Ask and Command ask the model whatever the length.
  const std::vector<Case> cases = {
      {"a short dictation", "see you at noon", kDictate, {"en-US"}, std::nullopt, false},
      {"at the unit threshold", words(24), kDictate, {"en-US"}, std::nullopt, false},
      {"above the unit threshold", words(25), kDictate, {"en-US"}, std::nullopt, true},
      {"a short dictation with a correction", "at noon scratch that at one", kDictate, {"en-US"}, std::nullopt, true},
      {"Cantonese in an app with the written style", "佢哋走咗", kDictate, {"yue-Hant-HK"},
       std::string("com.example.mail"), true},
      {"Cantonese in the colloquial style", "佢哋走咗", kDictate, {"yue-Hant-HK"}, std::nullopt, false},
      {"a short translation", "hi", {UtteranceMode::Translate{"de"}}, {"en-US"}, std::nullopt, true},
      {"a short question", "why", {UtteranceMode::Ask{}}, {"en-US"}, std::nullopt, true},
      {"a short question on a selection", "why", {UtteranceMode::Ask{std::string("x = 1")}}, {"en-US"},
       std::nullopt, true},
      {"a short command", "shorter", {UtteranceMode::Command{"a long sentence"}}, {"en-US"}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {answer_reply("Answer.")}});
    Settings settings;
    settings.languages = c.languages;
    // This style applies to the mail application alone. The colloquial case has the same text and
    // language but no application, so its style comes from the language and the rules suffice.
    settings.app_styles = {AppStyle{"com.example.mail", AppCategory::Mail, ChineseStyle::Written}};
    CleanupContext context = context_for(&server, settings);
    context.app_id = c.app_id;
    const CleanupOutcome outcome = run(std::move(context), c.text, c.mode);
    const auto* result = std::get_if<CleanupOutcome::Cleaned>(&outcome.kind);
    // Stops here if the outcome is Failed, since the next check reads through the pointer.
    ASSERT_NE(result, nullptr) << describe(outcome);
    EXPECT_EQ(result->cleaned_by, c.asks_model ? CleanedBy::Model : CleanedBy::Rules) << describe(outcome);
    // Counting requests catches a model call whose answer was thrown away, which cleaned_by alone
    // would not show.
    EXPECT_EQ(server.requests().size(), c.asks_model ? 1u : 0u);
  }
}

TEST_F(CleanupPipelineTest, TheRequestCarriesTheContextAndTheVocabulary) {
  HttpServer server({.replies = {answer_reply("Deploy it on Kubernetes.")}});
  Settings settings;
  // With a threshold of 0 even this short dictation goes to the model.
  settings.short_utterance_units = 0;
  VocabEntry entry;
  entry.term = "Kubernetes";
  // The rules replace this spoken form before the request is built, so the body checked below
  // holds the term and not the words that were said.
  entry.spoken = {"cooper netties"};
  settings.vocabulary = {entry};
  CleanupContext context = context_for(&server, settings);
  context.app_name = "Slack";
  context.dictation_header = "murmel-ab12-7";
  EXPECT_EQ(run(std::move(context), "deploy it on cooper netties"),
            cleaned("Deploy it on Kubernetes.", CleanedBy::Model));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("x-murmel-dictation"), "murmel-ab12-7");
  const std::string& body = requests[0].body;
  // The body is JSON, so a line break in the prompt appears as a backslash and an "n".
  EXPECT_NE(body.find("\"content\":\"<transcript>\\ndeploy it on Kubernetes\\n</transcript>\""), std::string::npos)
      << body;
  EXPECT_NE(body.find("Vocabulary (spell exactly like this): Kubernetes.\\nThe text will be inserted into Slack;"),
            std::string::npos)
      << body;
  // "deploy it on Kubernetes" has 23 characters, and 3 * 23 + 256 = 325. The raw text has 27 and
  // would give 337, so the budget follows the rules' text.
  EXPECT_NE(body.find("\"max_output_tokens\":325,"), std::string::npos) << body;  // 23 characters
}

TEST_F(CleanupPipelineTest, ADictateAnswerGetsScriptSpellingAndSpacingButATranslationIsLeftAlone) {
  // Simplified characters, no spaces around the English words and an American spelling: a
  // dictation corrects these three things for the languages set below.
  const std::string answer = "我们用iPhone看color";
  Settings settings;
  settings.languages = {"zh-Hant-HK", "en-GB"};
  settings.short_utterance_units = 0;
  struct Case {
    UtteranceMode mode;
    std::string expected;
  };
  // The Translate and Ask cases expect the same answer byte for byte, although the language
  // settings are the same as for the dictation.
  const std::vector<Case> cases = {
      {kDictate, "我們用 iPhone 看 colour"},
      {{UtteranceMode::Translate{"zh"}}, answer},
      {{UtteranceMode::Ask{}}, answer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_string(c.mode));
    HttpServer server({.replies = {answer_reply(answer)}});
    EXPECT_EQ(run(context_for(&server, settings), "我哋用iPhone睇", c.mode), cleaned(c.expected, CleanedBy::Model));
  }
}

TEST_F(CleanupPipelineTest, ModesOtherThanDictateFailWithAMessage) {
  struct Case {
    std::string name;
    UtteranceMode mode;
    HttpReply reply;
    bool with_client;
    std::string message;
  };
  // Without the model these modes have no rules text to fall back on, so they fail with a message.
  // The last reply has no error object, hence the empty code and message around the colon.
  const std::vector<Case> cases = {
      {"translate without the model", {UtteranceMode::Translate{"en"}}, answer_reply("x"), false,
       "this mode needs the cleanup model, which is turned off"},
      {"ask without the model", {UtteranceMode::Ask{}}, answer_reply("x"), false,
       "this mode needs the cleanup model, which is turned off"},
      {"command without the model", {UtteranceMode::Command{"text"}}, answer_reply("x"), false,
       "this mode needs the cleanup model, which is turned off"},
      {"a command the model fails", {UtteranceMode::Command{"text"}}, HttpReply{.status = 500, .body = "oops"}, true,
       "cleanup model failed: cleanup service returned HTTP 500: oops"},
      {"a question the service refuses", {UtteranceMode::Ask{}},
       vesk_loopback::sse_reply({"data: {\"type\":\"response.failed\"}\n\n"}), true,
       "cleanup model failed: cleanup service reported : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {c.reply}});
    // The server runs in the cases without a client too, but nothing points at it.
    const CleanupOutcome outcome = run(context_for(c.with_client ? &server : nullptr), "make it short", c.mode);
    EXPECT_EQ(outcome, failed(c.message)) << describe(outcome);
  }
}

TEST_F(CleanupPipelineTest, WithoutTheModelADictationUsesTheRules) {
  // This text is over the threshold and would go to a model if there were one. The result is plain
  // Rules, not one of the fallbacks that follow a failed request.
  EXPECT_EQ(run(context_for(nullptr), kLong), cleaned(kLong, CleanedBy::Rules));
}

TEST_F(CleanupPipelineTest, TheDeadlineDependsOnTheModeAndNamesItselfWhenMissed) {
  struct Case {
    UtteranceMode mode;
    std::uint64_t deadline_ms;
    CleanupOutcome expected;
  };
  // These are the default deadlines: 900 ms for a dictation and 8000 ms for the other modes. A
  // dictation falls back to the rules' text, while the others report the missed limit.
  const std::vector<Case> cases = {
      {kDictate, 900, cleaned(kLong, CleanedBy::RulesAfterDeadline)},
      {{UtteranceMode::Ask{}}, 8000, failed("cleanup model missed its 8000 ms deadline")},
      {{UtteranceMode::Translate{"en"}}, 8000, failed("cleanup model missed its 8000 ms deadline")},
      {{UtteranceMode::Command{"x"}}, 8000, failed("cleanup model missed its 8000 ms deadline")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_string(c.mode));
    // The server does not answer, so the wait is what ends the race.
    HttpServer server({.replies = {HttpReply{.stall = true}}});
    RecordedWait wait;
    const CleanupOutcome outcome = run(context_for(&server), kLong, c.mode, true, wait.wait());
    EXPECT_EQ(outcome, c.expected) << describe(outcome);
    // The wait really took about 50 ms, so this and the message show that the number comes from
    // the settings and not from a measured time.
    EXPECT_EQ(wait.asked->load(), c.deadline_ms);
  }
}

TEST_F(CleanupPipelineTest, SnippetsOnlyForAWholeDictation) {
  Settings settings;
  settings.short_utterance_units = 0;  // the rules would ask the model for anything
  settings.snippets = {Snippet{"my address", "1 Main Street"}};
  struct Case {
    std::string name;
    UtteranceMode mode;
    bool whole_utterance;
    CleanupOutcome expected;
  };
  // "My address!" matches the trigger "my address" despite its capital and punctuation. A segment
  // may be just part of what was said, so it skips the snippets, as does a translation.
  const std::vector<Case> cases = {
      {"a whole dictation", kDictate, true, cleaned("1 Main Street", CleanedBy::Snippet)},
      {"a segment", kDictate, false, cleaned("Model text.", CleanedBy::Model)},
      {"a translation", {UtteranceMode::Translate{"de"}}, true, cleaned("Model text.", CleanedBy::Model)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {answer_reply("Model text.")}});
    EXPECT_EQ(run(context_for(&server, settings), "My address!", c.mode, c.whole_utterance), c.expected);
    // A snippet is settled without the model, so no request may reach the server in that case.
    EXPECT_EQ(server.requests().size(), c.expected == cleaned("1 Main Street", CleanedBy::Snippet) ? 0u : 1u);
  }
}

TEST(StyleForApp, FirstMatchingEntryDecides) {
  struct Case {
    std::string name;
    std::vector<AppStyle> app_styles;
    std::vector<std::string> languages;
    std::optional<std::string> app_id;
    ChineseStyle expected;
  };
  const AppStyle unstyled{"com.a", AppCategory::Other, std::nullopt};
  const AppStyle written{"com.a", AppCategory::Other, ChineseStyle::Written};
  const AppStyle as_spoken{"com.a", AppCategory::Other, ChineseStyle::AsSpoken};
  // The second case would pass whether the style came from the later entry or from the language.
  // The third tells them apart: the later entry says AsSpoken, but the result is Colloquial, taken
  // from the Cantonese row after en-US, which has no style. With no style found at all, Colloquial
  // is the default.
  const std::vector<Case> cases = {
      {"the app's own style", {written}, {"yue-Hant-HK"}, std::string("com.a"), ChineseStyle::Written},
      {"an entry without a style ends the search", {unstyled, written}, {"zh-Hant-HK"}, std::string("com.a"),
       ChineseStyle::Written},
      {"... and the languages decide", {unstyled, as_spoken}, {"en-US", "yue-Hant-HK"}, std::string("com.a"),
       ChineseStyle::Colloquial},
      {"app ids match exactly", {written}, {"en-US"}, std::string("COM.A"), ChineseStyle::Colloquial},
      {"no app", {written}, {"en-US", "zh-Hant-HK"}, std::nullopt, ChineseStyle::Written},
      {"no style anywhere", {}, {"en-US"}, std::string("com.a"), ChineseStyle::Colloquial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.app_styles = c.app_styles;
    settings.languages = c.languages;
    EXPECT_EQ(style_for_app(settings, c.app_id), c.expected);
  }
}

TEST_F(CleanupPipelineTest, DroppingASegmentHandleAbandonsItsRequest) {
  HttpServer server({.replies = {HttpReply{.stall = true}}});
  Settings settings;
  // Long enough that the deadline cannot be what closes the connection during the test.
  settings.deadlines.cleanup_ms = 60000;
  {
    auto handle = clean_segment(runtime->handle(), context_for(&server, settings), kLong);
    // Waits until the request has arrived; otherwise the handle could be dropped before there was
    // a connection to close. The handle is destroyed at the end of this block.
    ASSERT_TRUE(server.wait_until([](const auto& requests, const auto&) { return requests.size() == 1; }));
  }
  EXPECT_TRUE(server.wait_until([](const auto&, const auto& connections) {
    return connections.size() == 1 && connections[0].client_closed;
  }));
}

TEST_F(CleanupPipelineTest, ASegmentIsCleanedAsADictation) {
  HttpServer server({.replies = {answer_reply("Please send it.")}});
  auto handle = clean_segment(runtime->handle(), context_for(&server), kLong);
  const auto outcome = handle.join_blocking();
  // Checks that the task delivered an outcome at all before the next line reads it.
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, cleaned("Please send it.", CleanedBy::Model));
}

}  // namespace
}  // namespace murmel
