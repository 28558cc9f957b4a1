/*
 * Checks the dictionary page from its helper functions up to the mounted page. The list tests call
 * the search, waiting, key and list builders directly with made-up entries. The fixture tests
 * mount the body over input Signals and a vocabulary edit they can reach, press buttons by name,
 * then compare the stored entries with the texts shown. The last test mounts the whole page, which
 * makes its own inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/settings/dictionary_page.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "core/rules/char_classes.h"
#include "framework/ui/widgets/text_field.h"

namespace murmel_app::ui::settings {
namespace {

using murmel::VocabEntry;
using murmel::VocabSource;
using vesk_ui::Element;
using widgets::testing::has_text;
using widgets::testing::MountedView;
using widgets::testing::texts_of;

// Fills the fields the tests seldom vary: no replacement, zero occurrences and no app category.
// Comparing whole entries therefore also checks that an action leaves these at their defaults.
VocabEntry entry(std::string term, std::vector<std::string> spoken, VocabSource source, float confidence) {
  return VocabEntry{std::move(term), std::move(spoken), std::nullopt, source, 0, confidence, std::nullopt};
}

// The page's body mounted on inputs the test types into, over a vocabulary edit of its own.
class DictionaryTest : public ::testing::Test {
 protected:
  PageContext context{{}, vesk_ui::Signal<state::UiState>{state::UiState{}}, view::LIGHT_PALETTE, 0,
                      seed_settings_edits(murmel::Settings{})};
  DictionaryInputs inputs{vesk_ui::Signal<std::string>(std::string()), vesk_ui::Signal<std::string>(std::string()),
                          vesk_ui::Signal<std::string>(std::string())};
  // Refers to the Signal inside `context`, so it must be declared after it. The body and the test
  // then work on the same vocabulary.
  vesk_ui::Signal<Vocabulary>& vocabulary = context.edits.vocabulary;

  // Reads only the list element, so the page's headings, inputs and add button don't appear in the
  // expected texts.
  std::vector<std::string> list_texts(const MountedView& view) const { return texts_of(view.element("vocab.list")); }
};

TEST(DictionaryList, SearchMatchesLowerCasedTermsAndHeardAsFormsUntrimmed) {
  const Vocabulary words{entry("MurMel", {}, VocabSource::Manual, 1.0f),
                         entry("Acme", {"murmel app"}, VocabSource::Manual, 1.0f),
                         entry("Ölbaum", {}, VocabSource::Manual, 1.0f), entry("two words", {}, VocabSource::Team, 1.0f)};
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  // The single space finds "murmel app" and "two words", which shows that the query is not
  // trimmed. "ÖLB" shows that lower-casing goes beyond ASCII.
  for (const Case& c : {Case{"", {"MurMel", "Acme", "Ölbaum", "two words"}}, Case{"MURMEL", {"MurMel", "Acme"}},
                        Case{"ÖLB", {"Ölbaum"}}, Case{" ", {"Acme", "two words"}}, Case{"zzz", {}}}) {
    // `matches_search` is given a query already in lower case; the caller does that once, not once
    // per word.
    const std::string query = murmel::lower_case(c.query);
    std::vector<std::string> found;
    for (const VocabEntry& word : words) {
      if (matches_search(word, query)) found.push_back(word.term);
    }
    EXPECT_EQ(found, c.found) << '"' << c.query << '"';
  }
}

// Both the source and the confidence count: a manual word at 0.2 does not wait, while a context
// word waits even at 0.99. NaN must not wait either, which an ordered comparison such as "less
// than 1" gives, being false for NaN.
TEST(DictionaryList, OnlyUnconfirmedLearnedWordsWait) {
  EXPECT_FALSE(waits_for_yes(entry("a", {}, VocabSource::Manual, 0.2f)));
  EXPECT_TRUE(waits_for_yes(entry("a", {}, VocabSource::LearnedFromEdit, 0.6f)));
  EXPECT_TRUE(waits_for_yes(entry("a", {}, VocabSource::Context, 0.99f)));
  EXPECT_FALSE(waits_for_yes(entry("a", {}, VocabSource::Team, 1.0f)));
  EXPECT_FALSE(waits_for_yes(entry("a", {}, VocabSource::Context, std::numeric_limits<float>::quiet_NaN())));
}

TEST(DictionaryList, TheKeyMovesWithTheSearchAndEveryField) {
  const Vocabulary words{entry("Acme", {"ak me"}, VocabSource::Context, 0.5f)};
  // The key is the search text, a \x01 separator and the list as compact JSON. Pinning the exact
  // text shows that every field is in it, even those that are null.
  EXPECT_EQ(vocabulary_list_key("q", words),
            "q\x01[{\"term\":\"Acme\",\"spoken\":[\"ak me\"],\"replacement\":null,\"source\":\"context\","
            "\"occurrences\":0,\"confidence\":0.5,\"app_category\":null}]");
  Vocabulary changed = words;
  changed[0].occurrences = 1;
  EXPECT_NE(vocabulary_list_key("q", changed), vocabulary_list_key("q", words));
  // The key keeps the search text's case, although matching ignores it.
  EXPECT_NE(vocabulary_list_key("Q", words), vocabulary_list_key("q", words));
}

TEST(DictionaryList, GroupsAndBadgesFollowSourceAndConfidence) {
  // The list is drawn from the words passed to it; this Signal is only what its buttons would
  // write to, so it can stay empty.
  const vesk_ui::Signal<Vocabulary> edit{Vocabulary{}};
  struct Case {
    Vocabulary words;
    std::string search;
    std::vector<std::string> texts;
  };
  const std::vector<std::string> empty_words{"Words", "No words yet",
                                             "Names, products and jargon you add here are spelled right."};
  // A search without a match shows the same texts as an empty dictionary. In the last case "Maybe"
  // is stored second but shown first, because the waiting group comes before the words.
  const std::vector<Case> cases{
      {{}, "", empty_words},
      {{entry("Acme", {}, VocabSource::Manual, 1.0f)}, "nothing like it", empty_words},
      {{entry("Low", {}, VocabSource::Manual, 0.2f), entry("Crew", {"the crew"}, VocabSource::Team, 1.0f)},
       "",
       {"Words", "Low", "added", "Crew", "Heard as the crew", "team"}},
      {{entry("Kept", {}, VocabSource::LearnedFromEdit, 1.0f), entry("Maybe", {}, VocabSource::Context, 0.6f)},
       "",
       {"Learned, waiting for a yes", "Maybe", "Heard as ", "Not now", "Keep", "Words", "Kept", "learned"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts_of(vocabulary_list(c.search, c.words, edit, view::LIGHT_PALETTE, 0)), c.texts)
        << (c.words.empty() ? "" : c.words[0].term) << " / " << c.search;
  }
}

TEST_F(DictionaryTest, AddTrimsSplitsAtBothCommasAndEmptiesTheInputs) {
  MountedView view(view::LIGHT_PALETTE, dictionary_body(context, inputs), 720.0f, 800.0f);
  inputs.term.set("  Acme  ");
  // \xEF\xBC\x8C is the full-width comma in UTF-8. The literal is split after it because the "ac"
  // of "acme" would otherwise be read as more hex digits. The text splits into "ak me", "acme" and
  // two blank pieces, which are dropped.
  inputs.spoken.set("ak me\xEF\xBC\x8C" "acme,, ");
  view.press("vocab.add");
  // An assertion that ends the test, because the next line reads element 0.
  ASSERT_EQ(vocabulary.get_untracked().size(), 1U);
  const VocabEntry added = vocabulary.get_untracked()[0];
  EXPECT_EQ(added, entry("Acme", {"ak me", "acme"}, VocabSource::Manual, 1.0f));
  EXPECT_EQ(inputs.term.get_untracked(), "");
  EXPECT_EQ(inputs.spoken.get_untracked(), "");
  const std::vector<std::string> texts = list_texts(view);
  EXPECT_TRUE(has_text(texts, "added"));
  EXPECT_TRUE(has_text(texts, "Heard as ak me, acme"));
}

TEST_F(DictionaryTest, AddWithABlankWordChangesNothing) {
  MountedView view(view::LIGHT_PALETTE, dictionary_body(context, inputs), 720.0f, 800.0f);
  vocabulary.set({entry("Acme", {}, VocabSource::Manual, 1.0f)});
  inputs.term.set(" \xE3\x80\x80 ");  // an ideographic space is white space too
  inputs.spoken.set("heard");
  // The count rises even for a write that changes nothing, so an equal count after the press
  // proves that the Signal was not written at all, which comparing the lists could not show.
  const std::uint64_t writes = vocabulary.cell()->write_count;
  view.press("vocab.add");
  EXPECT_EQ(vocabulary.cell()->write_count, writes);
  EXPECT_EQ(vocabulary.get_untracked().size(), 1U);
  // A refused add leaves both inputs as typed, so the user can correct them.
  EXPECT_EQ(inputs.term.get_untracked(), " \xE3\x80\x80 ");
  EXPECT_EQ(inputs.spoken.get_untracked(), "heard");
}

TEST_F(DictionaryTest, AddReplacesAWaitingWordAndTheWaitingCardGoes) {
  vocabulary.set({entry("Acme", {"ak me"}, VocabSource::LearnedFromEdit, 0.4f), entry("Other", {}, VocabSource::Manual, 1.0f)});
  MountedView view(view::LIGHT_PALETTE, dictionary_body(context, inputs), 720.0f, 800.0f);
  EXPECT_TRUE(has_text(list_texts(view), "Learned, waiting for a yes"));
  inputs.term.set("Acme");
  view.press("vocab.add");
  // The old "Acme" is replaced, not merged: its heard-as form "ak me" is gone, the source is
  // manual, and the new entry stands at the end, after "Other".
  EXPECT_EQ(vocabulary.get_untracked(),
            (Vocabulary{entry("Other", {}, VocabSource::Manual, 1.0f), entry("Acme", {}, VocabSource::Manual, 1.0f)}));
  EXPECT_FALSE(has_text(list_texts(view), "Learned, waiting for a yes"));
}

TEST_F(DictionaryTest, KeepNotNowAndRemoveActOnEveryEntryOfTheTerm) {
  // "Twice" is stored twice, from different sources and with another entry between, so removing by
  // term has to find both and leave "Stay" alone.
  vocabulary.set({entry("Maybe", {"may be"}, VocabSource::Context, 0.6f), entry("Nope", {}, VocabSource::LearnedFromEdit, 0.3f),
                  entry("Twice", {}, VocabSource::Manual, 1.0f), entry("Stay", {}, VocabSource::Manual, 1.0f),
                  entry("Twice", {"two"}, VocabSource::Team, 1.0f)});
  MountedView view(view::LIGHT_PALETTE, dictionary_body(context, inputs), 720.0f, 800.0f);

  view.press("vocab.keep.Maybe");
  EXPECT_EQ(vocabulary.get_untracked()[0].confidence, 1.0f);
  view.press("vocab.not-now.Nope");
  view.press("vocab.remove.Twice");
  // Five entries become two: "Nope" goes with its "Not now", both "Twice" entries go with one
  // press, and "Maybe" stays with its source unchanged and its confidence raised to 1.
  EXPECT_EQ(vocabulary.get_untracked(),
            (Vocabulary{entry("Maybe", {"may be"}, VocabSource::Context, 1.0f), entry("Stay", {}, VocabSource::Manual, 1.0f)}));
  const std::vector<std::string> texts = list_texts(view);
  EXPECT_FALSE(has_text(texts, "Learned, waiting for a yes"));
  // The kept word moves from the waiting group to the ordinary words, and its badge still says
  // "learned".
  EXPECT_EQ(texts, (std::vector<std::string>{"Words", "Maybe", "Heard as may be", "learned", "Stay", "added"}));

  // A term already gone still tells the watch that the list was written.
  const std::uint64_t writes = vocabulary.cell()->write_count;
  remove_word(vocabulary, "Gone");
  keep_word(vocabulary, "Gone");
  // One write for each call, though neither found the term.
  EXPECT_EQ(vocabulary.cell()->write_count, writes + 2);
}

TEST_F(DictionaryTest, TheSearchInputFiltersTheList) {
  vocabulary.set({entry("MurMel", {}, VocabSource::Manual, 1.0f), entry("Acme", {}, VocabSource::Manual, 1.0f)});
  MountedView view(view::LIGHT_PALETTE, dictionary_body(context, inputs), 720.0f, 800.0f);
  // Set in capitals to show that the page lower-cases the search before matching; the frame then
  // lets the list follow the Signal.
  inputs.search.set("MURM");
  view.frame();
  EXPECT_EQ(list_texts(view), (std::vector<std::string>{"Words", "MurMel", "added"}));
  EXPECT_EQ(view.node("vocab.search").width(), SEARCH_INPUT_WIDTH);
}

TEST_F(DictionaryTest, ThePageStartsWithEmptyInputsAtEveryMount) {
  const char* const inputs_of_the_page[] = {"vocab.search", "vocab.term", "vocab.spoken"};
  // The first mount types into the inputs and the second must find them empty again, so typed text
  // may not live in anything that outlasts the mount, such as the shared context.
  for (int mount = 0; mount < 2; ++mount) {
    MountedView view(view::LIGHT_PALETTE, dictionary_page(context), 720.0f, 800.0f);
    EXPECT_TRUE(has_text(texts_of(view.tree()), "Words Murmel should always spell your way."));
    for (const char* name : inputs_of_the_page) {
      EXPECT_EQ(vesk_ui::text_input_value_by_id(view.tree(), name), "") << name << " at mount " << mount;
      if (mount == 0) {
        // Typed through the field's own input handler, as a key press would, before leaving.
        const auto edit = std::static_pointer_cast<const vesk_ui::TextChangeHandler>(view.element(name).handlers().input);
        // The static cast checks nothing but keeps a null pointer null, so a field without an
        // input handler stops the test here and not in the call below.
        ASSERT_TRUE(edit) << name;
        EXPECT_TRUE((*edit)("typed"));
      }
    }
    if (mount == 0) {
      view.frame();
      // Shows that the typing really reached the fields; without this, the empty inputs of the
      // second mount would prove nothing.
      for (const char* name : inputs_of_the_page) {
        EXPECT_EQ(vesk_ui::text_input_value_by_id(view.tree(), name), "typed") << name;
      }
    }
  }
}

}  // namespace
}  // namespace murmel_app::ui::settings
