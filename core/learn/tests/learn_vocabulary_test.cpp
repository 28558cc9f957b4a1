/*
 * Exercises learn_candidates, which takes settings, an app name and pairs of spoken form and term,
 * and returns changed settings plus the terms to announce. State passes through the returned
 * settings: one case feeds each result into the next call, so the occurrence count grows from
 * sighting to sighting. The other cases start from a prepared vocabulary and pin when a term is
 * announced, how a candidate merges into an existing entry and which category a new entry gets.
 * apply_vocabulary is run on the results to show from which sighting an entry changes text.
 */
#include "core/learn/learn_vocabulary.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/vocab/vocabulary.h"

namespace murmel {
namespace {

// Each entry starts with the single spoken form "old form", so a test can tell a form that was
// kept from one added behind it.
VocabEntry entry(std::string term, VocabSource source, std::uint32_t occurrences, float confidence) {
  VocabEntry e;
  e.term = std::move(term);
  e.spoken = {"old form"};
  e.source = source;
  e.occurrences = occurrences;
  e.confidence = confidence;
  return e;
}

TEST(LearnedNotice, Text) {
  EXPECT_EQ(learned_notice("New York"), "learned \"New York\" from your edits");
}

TEST(LearnCandidates, NewEntriesThenTheSecondSightingIsAnnouncedOnce) {
  Settings settings;
  // The pair for "I" comes first, so "New York" lands at index 1: new entries are appended in the
  // order of the candidates.
  const std::vector<LearnCandidate> found = {{"i", "I"}, {"new yrok", "New York"}};

  const LearnResult first = learn_candidates(settings, "com.example.notes", found);
  EXPECT_TRUE(first.announced.empty());
  ASSERT_EQ(first.settings.vocabulary.size(), 2u);
  const VocabEntry& york = first.settings.vocabulary[1];
  EXPECT_EQ(york.term, "New York");
  EXPECT_EQ(york.spoken, (std::vector<std::string>{"new yrok"}));
  EXPECT_EQ(york.replacement, std::nullopt);
  EXPECT_EQ(york.source, VocabSource::LearnedFromEdit);
  EXPECT_EQ(york.occurrences, 1u);
  EXPECT_EQ(york.confidence, 0.5f);
  EXPECT_EQ(york.app_category, std::nullopt);
  // Seen once, a learned entry is not yet used by the cleanup.
  EXPECT_EQ(apply_vocabulary("new yrok", first.settings.vocabulary), "new yrok");
  // Everything else of the record is copied unchanged.
  Settings rest = first.settings;
  rest.vocabulary.clear();
  EXPECT_EQ(rest, settings);

  const std::vector<LearnCandidate> again = {{"new yrok", "New York"}};
  // Takes the settings of the first call, so the count goes from 1 to 2. That step triggers the
  // announcement, and from here on apply_vocabulary replaces the phrase.
  const LearnResult second = learn_candidates(first.settings, "com.example.notes", again);
  EXPECT_EQ(second.announced, (std::vector<std::string>{"New York"}));
  EXPECT_EQ(second.settings.vocabulary[1].occurrences, 2u);
  EXPECT_EQ(second.settings.vocabulary[1].spoken, (std::vector<std::string>{"new yrok"}));
  EXPECT_EQ(second.settings.vocabulary[1].confidence, 0.5f);
  EXPECT_EQ(apply_vocabulary("in new yrok", second.settings.vocabulary), "in New York");

  // The step from 2 to 3 still updates the entry but announces nothing, so the user is told once
  // per term.
  const LearnResult third = learn_candidates(second.settings, "com.example.notes", again);
  EXPECT_TRUE(third.announced.empty());
  EXPECT_EQ(third.settings.vocabulary[1].occurrences, 3u);
}

// An entry is announced when its count goes from 1 to 2, its source is neither Manual nor Team and
// its confidence is below 1.0. The first two rows meet all three conditions, 0.99 being just under
// the limit; each later row breaks exactly one.
TEST(LearnCandidates, WhichExistingEntriesAreAnnounced) {
  const struct {
    VocabEntry existing;
    bool announced;
  } cases[] = {
      {entry("term", VocabSource::LearnedFromEdit, 1, 0.5f), true},
      {entry("term", VocabSource::Context, 1, 0.99f), true},
      {entry("term", VocabSource::Manual, 1, 0.5f), false},
      {entry("term", VocabSource::Team, 1, 0.5f), false},
      {entry("term", VocabSource::LearnedFromEdit, 1, 1.0f), false},
      {entry("term", VocabSource::LearnedFromEdit, 1, 2.0f), false},
      {entry("term", VocabSource::LearnedFromEdit, 0, 0.5f), false},
      {entry("term", VocabSource::LearnedFromEdit, 2, 0.5f), false},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.vocabulary = {c.existing};
    // The term equals that of the existing entry and only the spoken form is new, so the call has
    // to merge: the size stays 1.
    const std::vector<LearnCandidate> found = {{"turm", "term"}};
    const LearnResult result = learn_candidates(settings, "app", found);
    EXPECT_EQ(!result.announced.empty(), c.announced)
        << static_cast<int>(c.existing.source) << " " << c.existing.occurrences << " " << c.existing.confidence;
    ASSERT_EQ(result.settings.vocabulary.size(), 1u);
    const VocabEntry& after = result.settings.vocabulary[0];
    // Source and confidence stay; the spoken form and the occurrence are added.
    EXPECT_EQ(after.source, c.existing.source);
    EXPECT_EQ(after.confidence, c.existing.confidence);
    // Counting does not depend on announcing: the Manual row also goes from 1 to 2, silently.
    EXPECT_EQ(after.occurrences, c.existing.occurrences + 1);
    EXPECT_EQ(after.spoken, (std::vector<std::string>{"old form", "turm"}));
  }
}

TEST(LearnCandidates, SpokenFormsAreNotRepeatedAndCountsStopAtTheMaximum) {
  Settings settings;
  // A count at the maximum has to stay there, since adding 1 would wrap the unsigned value to 0.
  // The candidate's spoken form is the one the entry already has, so the list must not grow
  // either.
  settings.vocabulary = {entry("term", VocabSource::Manual, std::numeric_limits<std::uint32_t>::max(), 1.0f)};
  const std::vector<LearnCandidate> found = {{"old form", "term"}};
  const LearnResult result = learn_candidates(settings, "app", found);
  EXPECT_EQ(result.settings.vocabulary[0].spoken, (std::vector<std::string>{"old form"}));
  EXPECT_EQ(result.settings.vocabulary[0].occurrences, std::numeric_limits<std::uint32_t>::max());
}

TEST(LearnCandidates, EntriesOfThisRunCountAndTermsMatchExactly) {
  Settings settings;
  // Differs from the candidates' term in case only. It must stay untouched while "New York" gets
  // an entry of its own.
  settings.vocabulary = {entry("new york", VocabSource::Manual, 3, 1.0f)};
  // Both pairs name the same term: the first creates the entry, the second finds it, adds its
  // spoken form and raises the count to 2.
  const std::vector<LearnCandidate> found = {{"nu york", "New York"}, {"new yrok", "New York"}};
  const LearnResult result = learn_candidates(settings, "app", found);
  ASSERT_EQ(result.settings.vocabulary.size(), 2u);
  EXPECT_EQ(result.settings.vocabulary[0], settings.vocabulary[0]);
  const VocabEntry& added = result.settings.vocabulary[1];
  EXPECT_EQ(added.spoken, (std::vector<std::string>{"nu york", "new yrok"}));
  EXPECT_EQ(added.occurrences, 2u);
  // The entry made by the first candidate was seen once when the second arrived.
  EXPECT_EQ(result.announced, (std::vector<std::string>{"New York"}));
}

TEST(LearnCandidates, NewEntriesTakeTheCategoryOfTheFirstMatchingStyle) {
  Settings settings;
  // The first name differs from the app's in the case of one letter, and the third repeats the
  // second with another category. Getting Messaging shows that names are compared exactly and the
  // earliest match wins.
  settings.app_styles = {{"com.example.Chat", AppCategory::Mail, std::nullopt},
                         {"com.example.chat", AppCategory::Messaging, std::nullopt},
                         {"com.example.chat", AppCategory::Development, std::nullopt}};
  const std::vector<LearnCandidate> found = {{"wrld", "world"}};
  EXPECT_EQ(learn_candidates(settings, "com.example.chat", found).settings.vocabulary[0].app_category,
            AppCategory::Messaging);
  EXPECT_EQ(learn_candidates(settings, "com.example.other", found).settings.vocabulary[0].app_category,
            std::nullopt);
}

}  // namespace
}  // namespace murmel
