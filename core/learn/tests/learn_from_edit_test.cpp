#include "core/learn/learn_from_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/platform/in_process_inserter.h"

namespace murmel {
namespace {

using vesk_platform::InProcessTextInserter;
using vesk_platform::SecureState;
using vesk_platform::SimulatedField;

constexpr const char* kNotes = "com.example.notes";

SimulatedField field(std::string text, std::string app_id = kNotes, SecureState secure = SecureState::Clear) {
  SimulatedField f;
  f.target.app_id = std::move(app_id);
  f.secure = secure;
  f.text = std::move(text);
  return f;
}

std::optional<PendingLearn> note(std::string inserted, std::string app_id = kNotes) {
  return PendingLearn{std::move(app_id), std::move(inserted), std::chrono::steady_clock::now()};
}

std::string words(std::size_t count, const char* word) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += word;
  }
  return text;
}

TEST(LearnFromEdit, CorrectionsTeachAndTheSecondSightingGivesTheNotice) {
  InProcessTextInserter inserter;
  inserter.set_focus(field("I live in New York"));
  Settings settings;

  auto pending = note("i live in new yrok");
  const auto first = learn_from_edit(pending, inserter, settings);
  EXPECT_FALSE(pending.has_value());
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->announced.empty());
  ASSERT_EQ(first->settings.vocabulary.size(), 2u);
  EXPECT_EQ(first->settings.vocabulary[0].term, "I");
  EXPECT_EQ(first->settings.vocabulary[1].term, "New York");
  for (const VocabEntry& e : first->settings.vocabulary) {
    EXPECT_EQ(e.occurrences, 1u);
    EXPECT_EQ(e.confidence, 0.5f);
    EXPECT_EQ(e.source, VocabSource::LearnedFromEdit);
  }
  // Running again without a new insertion does nothing: the note was used up.
  EXPECT_EQ(learn_from_edit(pending, inserter, first->settings), std::nullopt);

  inserter.set_focus(field("We met in New York today"));
  pending = note("we met in new yrok today");
  const auto second = learn_from_edit(pending, inserter, first->settings);
  ASSERT_TRUE(second.has_value());
  // "we" -> "We" is a new entry; "New York" was seen the second time.
  EXPECT_EQ(second->announced, (std::vector<std::string>{"New York"}));
  EXPECT_EQ(learned_notice(second->announced[0]), "learned \"New York\" from your edits");
  EXPECT_EQ(second->settings.vocabulary[1].occurrences, 2u);
}

TEST(LearnFromEdit, NothingIsLearnedAndTheNoteIsUsedUp) {
  Settings settings;
  settings.vocabulary = {VocabEntry{"world", {"wrld"}, std::nullopt, VocabSource::LearnedFromEdit, 1, 0.5f, {}}};
  const std::string inserted = "hello wrld";
  const std::string corrected = "hello world";
  auto unreadable = field(corrected);
  unreadable.text_readable = false;
  const struct {
    const char* why;
    std::optional<SimulatedField> focus;
    std::string inserted;
  } cases[] = {
      {"no focus", std::nullopt, inserted},
      {"another application", field(corrected, "com.example.mail"), inserted},
      {"identifier differs in case", field(corrected, "com.example.Notes"), inserted},
      {"secure text field", field(corrected, kNotes, SecureState::SecureTextField), inserted},
      {"secure input on", field(corrected, kNotes, SecureState::SecureInputOn), inserted},
      {"secure state undetermined", field(corrected, kNotes, SecureState::Undetermined), inserted},
      {"field without text", unreadable, inserted},
      {"unchanged", field(inserted), inserted},
      {"spacing only", field("hello    wrld "), inserted},
      {"five words replaced by one", field("a word b"), "a one two three four five b"},
      {"a word deleted", field("hello"), inserted},
      {"words added", field("hello wrld and more"), inserted},
      {"601 tokens in the field", field(words(599, "x") + " hello world"), words(598, "x") + " " + inserted},
  };
  for (const auto& c : cases) {
    InProcessTextInserter inserter;
    inserter.set_focus(c.focus);
    auto pending = note(c.inserted);
    EXPECT_EQ(learn_from_edit(pending, inserter, settings), std::nullopt) << c.why;
    EXPECT_FALSE(pending.has_value()) << c.why;
    // The field is left as it was: learning only reads.
    if (c.focus) {
      EXPECT_EQ(inserter.field()->text, c.focus->text) << c.why;
    }
  }
}

TEST(LearnFromEdit, SixHundredTokensAreStillCompared) {
  InProcessTextInserter inserter;
  inserter.set_focus(field(words(598, "x") + " hello world"));
  auto pending = note(words(598, "x") + " hello wrld");
  const auto learned = learn_from_edit(pending, inserter, Settings{});
  ASSERT_TRUE(learned.has_value());
  EXPECT_EQ(learned->settings.vocabulary.at(0).term, "world");
}

TEST(LearnFromEdit, FourTokensReplacedByFourTeachOnePhrase) {
  InProcessTextInserter inserter;
  inserter.set_focus(field("see you at Café de la Paix tonight"));
  auto pending = note("see you at cafe the lap pay tonight");
  const auto learned = learn_from_edit(pending, inserter, Settings{});
  ASSERT_TRUE(learned.has_value());
  ASSERT_EQ(learned->settings.vocabulary.size(), 1u);
  EXPECT_EQ(learned->settings.vocabulary[0].term, "Café de la Paix");
  EXPECT_EQ(learned->settings.vocabulary[0].spoken, (std::vector<std::string>{"cafe the lap pay"}));
}

TEST(LearnFromEdit, OnlyTheFirstCharactersOfTheFieldAreRead) {
  // 4000 characters of words, then the inserted text: the read ends inside "lorem", and that piece
  // must not pass for a correction of the inserted "lorem".
  const std::string filler = words(399, "abcdefghi") + " ";  // 3990 characters
  ASSERT_EQ(filler.size(), 3990u);
  InProcessTextInserter inserter;
  inserter.set_focus(field(filler + "123456 lorem ipsum"));
  auto pending = note(filler + "123456 lorem ipsum");
  EXPECT_EQ(learn_from_edit(pending, inserter, Settings{}), std::nullopt);

  // A correction inside the characters that were read is learned as usual.
  inserter.set_focus(field("Hello world " + filler));
  pending = note("Hello wrld " + filler);
  const auto learned = learn_from_edit(pending, inserter, Settings{});
  ASSERT_TRUE(learned.has_value());
  EXPECT_EQ(learned->settings.vocabulary.at(0).term, "world");
}

TEST(LearnFromField, CategoryComesFromTheApplicationOfTheNote) {
  Settings settings;
  settings.app_styles = {{kNotes, AppCategory::Development, std::nullopt}};
  vesk_platform::FieldContext read;
  read.target.app_id = kNotes;
  read.leading_text = "我們去南京";
  const auto learned = learn_from_field(*note("我們去北京"), read, settings);
  ASSERT_TRUE(learned.has_value());
  EXPECT_EQ(learned->settings.vocabulary.at(0),
            (VocabEntry{"南", {"北"}, std::nullopt, VocabSource::LearnedFromEdit, 1, 0.5f, AppCategory::Development}));
}

TEST(PendingLearn, DueTwentySecondsAfterTheInsertion) {
  const auto at = std::chrono::steady_clock::time_point{} + std::chrono::seconds(5);
  EXPECT_EQ(learn_due_at(PendingLearn{kNotes, "text", at}), at + std::chrono::seconds(20));
}

}  // namespace
}  // namespace murmel
