#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/retained_paths.h"

namespace {

using namespace vesk_ui;

// The flat table answers every lookup as a map of strings with the same rule would: the first
// record of a path keeps its element and style, a second one poisons the element.
TEST(RetainedPaths, AnswersAsAMapOfStringsWithTheSameRule) {
  struct Case {
    const char* name;
    std::vector<std::string> recorded;
    std::vector<std::string> asked;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("k:root/k:row-" + std::to_string(i / 10) + "/k:cell-" + std::to_string(i));
  std::vector<std::string> many_asked = many;
  many_asked.push_back("k:root/k:row-0/k:cell-300");
  const std::vector<Case> cases{
      {"none recorded", {}, {"", "k:a"}},
      {"distinct paths", {"k:a", "k:a/g@0", "k:a/g@1"}, {"k:a", "k:a/g@0", "k:a/g@1", "k:a/g@2", "k:"}},
      {"a path met twice", {"k:a", "k:a/k:b", "k:a/k:b", "k:a/k:c"}, {"k:a", "k:a/k:b", "k:a/k:c"}},
      {"a path met three times", {"k:b", "k:b", "k:b"}, {"k:b"}},
      {"the empty path", {"", "k:a", ""}, {"", "k:a"}},
      {"prefixes of one another", {"k:a/k:bc", "k:a/k:b", "k:a/k:"}, {"k:a/k:bc", "k:a/k:b", "k:a/k:", "k:a/k:bcd"}},
      {"more than reserved", many, many_asked},
  };
  for (const Case& c : cases) {
    std::vector<Element> elements;
    elements.reserve(c.recorded.size());
    for (std::size_t i = 0; i < c.recorded.size(); ++i) {
      Element element = Element::with_name("e" + std::to_string(i));
      element.style.set_width(static_cast<float>(i) + 1.0f);
      elements.push_back(std::move(element));
    }
    RetainedPaths table;
    table.reserve(c.recorded.size() / 4);
    std::unordered_map<std::string, RetainedElement> model;
    for (std::size_t i = 0; i < c.recorded.size(); ++i) {
      table.record(c.recorded[i], elements[i]);
      const auto [entry, inserted] = model.try_emplace(c.recorded[i], RetainedElement{&elements[i], elements[i].style});
      if (!inserted) entry->second.element = nullptr;
    }
    EXPECT_EQ(table.size(), model.size()) << c.name;
    for (const std::string& path : c.asked) {
      const RetainedElement* found = table.find(path);
      const auto expected = model.find(path);
      ASSERT_EQ(found != nullptr, expected != model.end()) << c.name << ": " << path;
      if (found == nullptr) continue;
      EXPECT_EQ(found->element, expected->second.element) << c.name << ": " << path;
      EXPECT_TRUE(found->style == expected->second.style) << c.name << ": " << path;
    }
  }
}

// A record that runs out of memory at any of its allocations leaves the table as it was: the
// paths before it keep their entries, the one that failed is not there, and recording it again,
// or a path met before, follows the rule as if the failure had never happened.
TEST(RetainedPaths, ARecordThatRunsOutOfMemoryLeavesTheTableWhole) {
  constexpr int kPaths = 40;  // past the index's first sizes, so that recording grows it
  std::vector<Element> elements;
  std::vector<std::string> paths;
  for (int i = 0; i < kPaths; ++i) {
    elements.push_back(Element::with_name("e" + std::to_string(i)));
    paths.push_back("k:root/k:cell-" + std::to_string(i));
  }
  RetainedPaths table;
  int failures = 0;
  for (int i = 0; i < kPaths; ++i) {
    for (std::uint64_t succeeding = 0;; ++succeeding) {
      bool failed = false;
      {
        const vesk_testing::FailAllocation failing(succeeding);
        try {
          table.record(paths[i], elements[i]);
        } catch (const std::bad_alloc&) {
        }
        failed = failing.failed();
      }
      if (!failed) break;
      ++failures;
      ASSERT_EQ(table.size(), static_cast<std::size_t>(i)) << "path " << i << ", allocation " << succeeding;
      EXPECT_EQ(table.find(paths[i]), nullptr) << "path " << i << ", allocation " << succeeding;
      for (int earlier = 0; earlier < i; ++earlier) {
        const RetainedElement* found = table.find(paths[earlier]);
        ASSERT_NE(found, nullptr) << "path " << earlier << " after a failure at path " << i;
        EXPECT_EQ(found->element, &elements[earlier]);
      }
    }
  }
  EXPECT_GE(failures, 3);  // the byte buffer, the entries and the index each grew on the way
  table.record(paths[0], elements[1]);
  ASSERT_NE(table.find(paths[0]), nullptr);
  EXPECT_EQ(table.find(paths[0])->element, nullptr);
  EXPECT_EQ(table.find(paths[kPaths - 1])->element, &elements[kPaths - 1]);
}

}  // namespace
