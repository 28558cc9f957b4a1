#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/platform/tests/in_process_desk.h"

namespace vesk_platform {
namespace {

using E = InsertionError;

const std::string kSmile = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units

// `n` characters "0123456789012…".
std::string digits(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('0' + i % 10);
  return out;
}

// The texts of a context, with the target and no title.
FieldContext texts(std::optional<std::string> before, bool before_cut, std::optional<std::string> leading,
                   bool leading_cut, std::optional<std::string> range = std::nullopt, bool range_cut = false) {
  return FieldContext{kNotes, std::nullopt, std::move(before), before_cut, std::move(leading), leading_cut, std::move(range),
                      range_cut};
}

struct Case {
  const char* name;
  std::string text;
  std::int64_t caret;  // UTF-16 units; negative: the element does not report its selection
  ContextRequest request;
  FieldContext expected;
  std::function<void(InProcessElement&)> arrange = {};
};

void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    Desk d;
    d.desktop->element->set_text(c.text);
    d.desktop->element->selection = {std::max<std::int64_t>(c.caret, 0), 0};
    d.desktop->element->reports_selection = c.caret >= 0;
    if (c.arrange) c.arrange(*d.desktop->element);
    EXPECT_EQ(d.inserter().read_field_context(c.request), c.expected) << c.name;
  }
}

TEST(FieldContext, TextsAreCutToExactCharacters) {
  const std::string hello = "hello world";
  const std::string wide = kSmile + kSmile + kSmile + kSmile + "x";  // 9 units
  run({
      {"ten characters, learning request", digits(10), 10, ContextRequest::leading(4000), texts({}, false, digits(10), false)},
      {"5000 characters, learning request", digits(5000), 5000, ContextRequest::leading(4000),
       texts({}, false, digits(4000), true)},
      {"leading outside the plane, cut", wide, 9, ContextRequest::leading(3), texts({}, false, kSmile + kSmile + kSmile, true)},
      {"leading outside the plane, whole", wide, 9, ContextRequest::leading(5), texts({}, false, wide, false)},
      {"before cut at its count", hello, 11, ContextRequest{std::nullopt, 5, 0}, texts("world", true, {}, false)},
      {"before whole", hello, 5, ContextRequest{std::nullopt, 10, 0}, texts("hello", false, {}, false)},
      {"before outside the plane", "ab" + kSmile + kSmile + kSmile, 8, ContextRequest{std::nullopt, 2, 0},
       texts(kSmile + kSmile, true, {}, false)},
      {"before at the start", hello, 0, ContextRequest{std::nullopt, 3, 0}, texts("", false, {}, false)},
      {"range inside", hello, 0, ContextRequest{Utf16Range{6, 5}, 0, 0}, texts({}, false, {}, false, "world", false)},
      {"range past the end", hello, 0, ContextRequest{Utf16Range{6, 100}, 0, 0}, texts({}, false, {}, false, "world", true)},
      {"range saturating", hello, 0, ContextRequest{Utf16Range{6, INT64_MAX}, 0, 0}, texts({}, false, {}, false, "world", true)},
      {"range at the end", hello, 0, ContextRequest{Utf16Range{11, 2}, 0, 0}, texts({}, false, {}, false, "", true)},
      {"range starting past the end", hello, 0, ContextRequest{Utf16Range{12, 3}, 0, 0}, texts({}, false, {}, false)},
      {"range before the start", hello, 0, ContextRequest{Utf16Range{-1, 3}, 0, 0}, texts({}, false, {}, false)},
      {"range of negative length", hello, 0, ContextRequest{Utf16Range{4, -2}, 0, 0}, texts({}, false, {}, false)},
      {"range outside the plane", "a" + kSmile + "b", 0, ContextRequest{Utf16Range{1, 2}, 0, 0},
       texts({}, false, {}, false, kSmile, false)},
      {"all three", hello, 8, ContextRequest{Utf16Range{0, 5}, 2, 4}, texts("wo", true, "hell", true, "hello", false)},
      {"nothing asked", hello, 8, ContextRequest{}, texts({}, false, {}, false)},
  });
}

TEST(FieldContext, ReadsAskForTwiceTheCountInUtf16Units) {
  Desk d;
  d.desktop->element->set_text(digits(100));
  d.desktop->element->selection = {100, 0};
  ASSERT_TRUE(d.inserter().read_field_context(ContextRequest{std::nullopt, 10, 20}).has_value());
  EXPECT_EQ(d.desktop->range_reads, (std::vector<Utf16Range>{{80, 20}, {0, 40}}));
}

TEST(FieldContext, TheWholeTextStandsInWhenRangedReadsFail) {
  const std::string text = "hello " + kSmile + " world";  // the emoji is units 6 and 7
  const auto no_ranges = [](InProcessElement& e) { e.refuses_range = [](Utf16Range) { return true; }; };
  run({
      {"caret after the pair", text, 8, ContextRequest{std::nullopt, 100, 100}, texts("hello " + kSmile, false, text, false),
       no_ranges},
      {"caret inside the pair counts as after it", text, 7, ContextRequest{std::nullopt, 100, 100},
       texts("hello " + kSmile, false, text, false), no_ranges},
      {"whole text still cut", text, 14, ContextRequest{std::nullopt, 5, 3}, texts("world", true, "hel", true), no_ranges},
      {"caret unknown", text, -1, ContextRequest{std::nullopt, 100, 100}, texts({}, false, text, false), no_ranges},
      {"value unreadable too", text, 8, ContextRequest{std::nullopt, 100, 100}, texts({}, false, {}, false),
       [&](InProcessElement& e) {
         no_ranges(e);
         e.reads_value = false;
       }},
      // The learning request asks nothing before the caret; an element that does not report its
      // length still gives its text.
      {"length unknown", text, 8, ContextRequest::leading(4000), texts({}, false, text, false),
       [](InProcessElement& e) { e.reports_count = false; }},
      // A text before the caret was read, so the whole text is not asked for.
      {"only the leading read fails", text, 8, ContextRequest{std::nullopt, 2, 100}, texts(" " + kSmile, true, {}, false),
       [](InProcessElement& e) { e.refuses_range = [](Utf16Range r) { return r.first == 0; }; }},
      // A range that was read stays, whatever the other reads give.
      {"range kept", text, 8, ContextRequest{Utf16Range{9, 5}, 0, 100}, texts({}, false, {}, false, "world", false),
       [](InProcessElement& e) {
         e.refuses_range = [](Utf16Range r) { return r.first == 0; };
         e.reads_value = false;
       }},
  });
}

TEST(FieldContext, TheTitleIsTheElementsWindowElseTheWindowInFront) {
  struct Title {
    std::optional<std::string> element;
    std::optional<std::string> front;
    std::optional<std::string> expected;
  };
  for (const Title& t : {Title{"Draft", "Other", "Draft"}, Title{std::nullopt, "Editor", "Editor"},
                         Title{"", "Editor", "Editor"}, Title{"", "", std::nullopt}, Title{std::nullopt, std::nullopt, std::nullopt}}) {
    Desk d;
    d.desktop->element->window_title = t.element;
    d.desktop->front_title = t.front;
    auto context = d.inserter().read_field_context(ContextRequest{});
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->window_title, t.expected) << t.element.value_or("(none)") << " / " << t.front.value_or("(none)");
  }
}

TEST(FieldContext, RefusedFieldsAreNotRead) {
  std::vector<Refusal> cases = refusals();
  cases.push_back({"undetermined",
                   [](InProcessDesktop& d) {
                     d.focused_failure = StepFailure{std::string("the application exposes no focused accessibility element")};
                   },
                   E{E::SecureStateUnknown{kNotes}}});
  // The application did not answer the role read: the field may be a password field.
  cases.push_back({"role unanswered", [](InProcessDesktop& d) { d.element->role_unanswered = true; },
                   E{E::SecureStateUnknown{kNotes}}});
  for (const auto& c : cases) {
    Desk d;
    d.desktop->element->set_text("secret");
    c.arrange(*d.desktop);
    EXPECT_EQ(d.inserter().read_field_context(ContextRequest{Utf16Range{0, 6}, 6, 6}), std::unexpected(c.expected)) << c.name;
    EXPECT_TRUE(d.desktop->range_reads.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vesk_platform
