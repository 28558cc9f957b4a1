/*
 * Checks the first message of a realtime session, which build_session_start makes from a model
 * name and an utterance context. The golden cases compare the whole JSON text, so member order and
 * escaping count as well as content. The later tests look into the built message instead and probe
 * one limit at a time: the number of hints, the number and length of vocabulary terms, and the
 * character budget shared by the context pairs and the context text. They use the made-up model
 * "m", which gets its context as an object.
 */
#include "core/speech/session_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/languages.h"

namespace murmel {
namespace {

// ADD_FAILURE marks the test as failed without leaving the function, which an ASSERT macro could
// not do here because of the return value. The empty row lets the caller carry on.
SpeechLanguage language_row(std::string_view tag) {
  const SpeechLanguage* found = SpeechLanguage::find(tag);
  if (!found) ADD_FAILURE() << "no catalogue row " << tag;
  return found ? *found : SpeechLanguage{};
}

// A row whose realtime hint is `language`, with an optional realtime context.
SpeechLanguage hinted(std::string language, std::optional<RealtimeContext> context = std::nullopt) {
  // Starts from a real catalogue row and replaces just its first hint, so a test decides the
  // language and context that build_session_start finds there.
  SpeechLanguage r = language_row("en-US");
  r.hints[0] = ServiceHint{std::move(language), std::move(context), SpeechService::Murmel};
  return r;
}

TEST(SessionStartTest, GoldenMessages) {
  UtteranceContext english;
  english.languages = {language_row("en-US"), language_row("en-GB")};
  // Terms are trimmed and sent once: these three become "Murmel" and "vesk". In the same way the
  // two English rows above share the hint "en", which appears once in the message.
  english.vocabulary_terms = {"Murmel", " vesk\n", "Murmel"};
  english.app_name = "Mail";
  english.text_so_far = "  Dear team, ";

  UtteranceContext cantonese;
  cantonese.languages = {language_row("yue-Hant-HK")};
  cantonese.vocabulary_terms = {"Murmel"};
  cantonese.window_title = "Inbox";

  struct Case {
    const char* name;
    std::string model;
    const UtteranceContext* context;
    std::string text;
    std::string context_text;
  };
  // The last two cases use the same Cantonese context, so their differences come from the model
  // alone. One model gets the hint "zh", a context object and the language's own terms after the
  // user's term; the other gets "yue", a single context string and just the user's term.
  const Case cases[] = {
      {"plain English hints", "soniox/stt-rt-v5", &english,
       R"({"context":{"general":[{"key":"app","value":"Mail"}],"text":"Dear team,"},"language_hints":["en"],)"
       R"("model":"soniox/stt-rt-v5","sample_rate":16000,"type":"session.start","vocabulary":["Murmel","vesk"]})",
       "Mail\nDear team,"},
      {"Cantonese with its context object and terms", "soniox/stt-rt-v5", &cantonese,
       R"({"context":{"general":[{"key":"language","value":"Hong Kong Cantonese, written in colloquial Cantonese )"
       R"(characters"},{"key":"instructions","value":"Write Cantonese speech as it is spoken, in written )"
       R"(Cantonese, never as Mandarin: 佢 not 他 or 她, 嘅 not 的, 咗 not 了, 唔 not 不, 喺 not 在, 係 not 是, )"
       R"(哋 not 們, 冇 not 沒有, 今日 not 今天. Keep English words in English."},{"key":"window title",)"
       R"("value":"Inbox"}],"text":"我哋頭先開完會，佢話份報告要改多次先交得。你睇吓嗰啲數啱唔啱，搞掂就send返畀我。"},)"
       R"("language_hints":["zh"],"model":"soniox/stt-rt-v5","sample_rate":16000,"type":"session.start",)"
       R"("vocabulary":["Murmel","佢","佢哋","我哋","你哋","嘅","咗","唔","喺","係","冇","嗰","啲","嚟","咁",)"
       R"("乜嘢","點解","而家","今日","聽日","尋日","喎","囉","㗎","吖"]})",
       "Hong Kong Cantonese, written in colloquial Cantonese characters\nWrite Cantonese speech as it is spoken, "
       "in written Cantonese, never as Mandarin: 佢 not 他 or 她, 嘅 not 的, 咗 not 了, 唔 not 不, 喺 not 在, 係 "
       "not 是, 哋 not 們, 冇 not 沒有, 今日 not 今天. Keep English words in English.\nInbox\n"
       "我哋頭先開完會，佢話份報告要改多次先交得。你睇吓嗰啲數啱唔啱，搞掂就send返畀我。"},
      {"a model that takes the context as a string", "openai/gpt-live-transcribe", &cantonese,
       R"({"context":"Window: Inbox.","language_hints":["yue"],"model":"openai/gpt-live-transcribe",)"
       R"("sample_rate":16000,"type":"session.start","vocabulary":["Murmel"]})",
       "Window: Inbox."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SessionStart start = build_session_start(c.model, *c.context);
    EXPECT_EQ(session_start_text(start), c.text);
    // For a context object this text holds the values without their keys, one after another with
    // line feeds between them, and the sample or preceding text last. For a string context it is
    // that same string.
    EXPECT_EQ(start.context_text, c.context_text);
  }
}

TEST(SessionStartTest, WithoutAnyContextTheMemberIsLeftOut) {
  UtteranceContext bare;
  bare.languages = {language_row("fr-FR")};
  // The context member disappears when there is nothing to put in it, for the object and the
  // string form alike, while an empty vocabulary is still sent as an empty list.
  EXPECT_EQ(session_start_text(build_session_start("soniox/stt-rt-v5", bare)),
            R"({"language_hints":["fr"],"model":"soniox/stt-rt-v5","sample_rate":16000,"type":"session.start",)"
            R"("vocabulary":[]})");
  EXPECT_EQ(session_start_text(build_session_start("openai/gpt-live-transcribe", bare)),
            R"({"language_hints":["fr"],"model":"openai/gpt-live-transcribe","sample_rate":16000,)"
            R"("type":"session.start","vocabulary":[]})");
}

TEST(SessionStartTest, OnlyTheFirstEightDistinctHintsAreSent) {
  UtteranceContext context;
  // Eleven rows with ten distinct hints. Duplicates go before the limit is applied: counting the
  // second "l1" would use up a place and leave "l7" out, whereas here just "l8" and "l9" are
  // dropped.
  for (const char* language : {"l0", "l1", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9"}) {
    context.languages.push_back(hinted(language));
  }
  const auto start = build_session_start("m", context);
  const auto* hints = start.message.find("language_hints");
  ASSERT_TRUE(hints && hints->is_array());
  std::vector<std::string> sent;
  for (const auto& h : *hints->as_array()) sent.push_back(*h.as_string());
  EXPECT_EQ(sent, (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}));
}

std::vector<std::string> vocabulary_of(const UtteranceContext& context) {
  const auto start = build_session_start("m", context);
  std::vector<std::string> out;
  for (const auto& term : *start.message.find("vocabulary")->as_array()) out.push_back(*term.as_string());
  return out;
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(SessionStartTest, TermLimitsCountCharactersAndOverLongTermsTakeNoPlace) {
  UtteranceContext context;
  context.languages = {language_row("en-US")};
  const std::string longest = repeat("é", 100);   // 100 characters, 200 bytes: sent
  const std::string too_long = repeat("é", 101);  // never sent
  context.vocabulary_terms = {too_long, longest};
  // Together with the longest term these make 201 acceptable terms for 200 places. The over-long
  // term stands first on purpose: if it took a place, the list would end at "t197" instead of
  // "t198".
  for (int i = 0; i < 200; ++i) context.vocabulary_terms.push_back("t" + std::to_string(i));

  const auto sent = vocabulary_of(context);
  ASSERT_EQ(sent.size(), 200u);
  EXPECT_EQ(sent.front(), longest);
  EXPECT_EQ(sent[1], "t0");
  EXPECT_EQ(sent.back(), "t198");  // the 201st accepted term, t199, is dropped
}

TEST(SessionStartTest, ThePairBudgetDropsAPairThatWouldPassItAndKeepsTrying) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> general;
    std::string sample;
    std::string expected_text;  // empty: no "text" member
    std::vector<std::string> kept_keys;
  };
  const std::string so_far = repeat("0123456789", 10);  // 100 characters
  // A pair costs the length of its key plus its value. Pairs are taken in order, then the app
  // pair, and the text gets what is left of 1500. In the last case 1400 + 46 + 4 = 1450 are used,
  // so the sample of 60 is cut to 50 and nothing remains for the text so far.
  const Case cases[] = {
      // 1 + 1499 fills the budget: the app pair cannot fit and there is no room for any text.
      {"a full budget", {{"k", repeat("a", 1499)}}, "sample", "", {"k"}},
      // 1400 is kept, 201 would pass, 46 still fits and so does the app pair: used 1450, sample cut to 50 characters, and
      // with n = 1450 + 20 + 1 the last 29 characters of the text so far follow a line feed.
      {"a pair too many",
       {{"a", repeat("a", 1399)}, {"b", repeat("b", 200)}, {"c", repeat("c", 45)}},
       repeat("s", 20),
       repeat("s", 20) + "\n" + so_far.substr(100 - 29),
       {"a", "c", "app"}},
      {"a sample text cut to what is left",
       {{"a", repeat("a", 1399)}, {"c", repeat("c", 45)}},
       repeat("s", 60),
       repeat("s", 50),
       {"a", "c", "app"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealtimeContext rc;
    rc.general = c.general;
    rc.text = c.sample;
    UtteranceContext context;
    context.languages = {hinted("x", rc)};
    context.app_name = "M";  // 3 + 1 characters
    context.text_so_far = so_far;
    const auto start = build_session_start("m", context);
    const auto* object = start.message.find("context");
    ASSERT_TRUE(object && object->is_object());
    std::vector<std::string> keys;
    // The kept keys also prove the order: a pair that does not fit is skipped, and later, shorter
    // ones still follow in their old sequence.
    for (const auto& pair : *object->find("general")->as_array()) keys.push_back(*pair.find("key")->as_string());
    EXPECT_EQ(keys, c.kept_keys);
    const auto* text = object->find("text");
    if (c.expected_text.empty()) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(*text->as_string(), c.expected_text);
    }
  }
}

}  // namespace
}  // namespace murmel
