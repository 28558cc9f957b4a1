/*
 * Checks the basic contracts of the style vocabulary types: numeric codes, default values, the cap
 * on shortened motion, copy behaviour, and widget identity and hashing. The tests share no state
 * and can run in any order. The code checks compare enum values and variant positions with literal
 * numbers, so inserting or reordering an enumerator or alternative ahead of a checked one breaks
 * them.
 */
#include <memory>
#include <span>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/base/hash.h"
#include "framework/ui/style/effect.h"
#include "framework/ui/style/element_kind.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/tests/test_widget.h"

namespace {

using namespace vesk_ui;

// Codes are checked in both directions where a name exists: Switch casts to 30, and 30 cast back
// names Switch. For the variant types the code is tied to the chosen alternative and not to its
// contents, so a Leaf without a widget still reports 10.
TEST(StyleVocabulary, CodesFollowDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(SemanticRole::Switch), 30);
  EXPECT_EQ(enum_name(static_cast<SemanticRole>(30)), "Switch");
  EXPECT_EQ(enum_name(static_cast<SemanticRole>(61)), "Presentation");
  EXPECT_EQ(static_cast<int>(InputType::Password), 2);
  EXPECT_EQ(enum_name(static_cast<ColorRole>(24)), "Scrim");
  const ElementKind leaf{ElementKind::Leaf{}};
  EXPECT_EQ(leaf.code(), 10);
  EXPECT_EQ(leaf.name(), "Leaf");
  const ElementKind ordered{ElementKind::OrderedList{3}};
  EXPECT_EQ(ordered.code(), 48);
  EXPECT_EQ(ordered.name(), "OrderedList");
  EXPECT_EQ(Effect{Effect::Emissive{1.0f}}.value.index(), 9u);
  EXPECT_EQ(PathEl{PathEl::Close{}}.kind(), 4u);
}

TEST(StyleVocabulary, Defaults) {
  // Default-initialized on purpose, so the checks below see just what the member initializers and
  // constructors provide.
  const TransitionSpec spec;
  EXPECT_EQ(spec.name, "ui.transition");
  EXPECT_TRUE(spec.tracks.empty());
  EXPECT_TRUE(std::holds_alternative<KeyframeTrigger::Time>(spec.trigger.value));
  EXPECT_FALSE(spec.delay_stagger.has_value());
  EXPECT_FALSE(spec.range_stagger.has_value());
  EXPECT_EQ(spec.reduced.policy_code(), 0u);
  EXPECT_EQ(spec.duration, MotionDuration{MotionDuration::Token{DurationToken::Normal}});
  EXPECT_EQ(spec.curve, EasingValue{EasingValue::Token{EasingToken::Standard}});
  EXPECT_EQ(spec.delay, 0u);
  EXPECT_EQ(spec.repeat, 0);
  EXPECT_EQ(spec.further_u8, 1);
  EXPECT_EQ(spec.further_u32, 1u);
  EXPECT_EQ(ImageTint{}.color, (Srgba{1, 1, 1, 1}));
  const InputSpec input;
  // An absent minimum length is stored as the sentinel kNone, not as an empty optional.
  EXPECT_EQ(input.min_length, InputSpec::kNone);
  EXPECT_EQ(input.type(), InputType::Text);
  // A choice's first alternative starts at zero.
  EXPECT_EQ(ElementKind{}, (ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Start}}));
  EXPECT_EQ(DecorationPaint{}, (DecorationPaint{DecorationPaint::Image{"", {0, 0}, {0, 0, 0, 0}}}));
}

// Only Shorten yields a cap, and the cap never drops below 1: Shorten{0} gives 1, as Shorten{1}
// does, while 150 passes through unchanged. Finish and Linearize return nullopt, which keeps
// having no cap distinct from a very small one.
TEST(StyleVocabulary, ShortenedMotionIsCappedAtOneMillisecondAtLeast) {
  const struct {
    ReducedMotion reduced;
    std::uint32_t code;
    std::optional<std::uint32_t> cap;
  } cases[] = {
      {ReducedMotion{ReducedMotion::Finish{}}, 0, std::nullopt},
      {ReducedMotion{ReducedMotion::Shorten{0}}, 1, 1u},
      {ReducedMotion{ReducedMotion::Shorten{1}}, 1, 1u},
      {ReducedMotion{ReducedMotion::Shorten{150}}, 1, 150u},
      {ReducedMotion{ReducedMotion::Linearize{}}, 2, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reduced.policy_code(), c.code);
    EXPECT_EQ(c.reduced.shortened_cap_ms(), c.cap);
  }
}

TEST(StyleVocabulary, CopiesDuplicateStringsAndShareWidgets) {
  const auto widget = std::make_shared<style_tests::FirstWidget>("w");
  const ElementKind leaf{ElementKind::Leaf{widget}};
  const ElementKind leaf_copy = leaf;
  // Comparing raw pointers shows that the copied kind refers to the same widget object and not to
  // an equal clone.
  EXPECT_EQ(std::get<ElementKind::Leaf>(leaf_copy.value).widget.get(), widget.get());
  ElementKind text{ElementKind::Text{"hello", 2}};
  const ElementKind text_copy = text;
  // The original is changed after the copy was taken; the copy still reading hello shows that the
  // string was duplicated.
  std::get<ElementKind::Text>(text.value).value += " world";
  EXPECT_EQ(std::get<ElementKind::Text>(text_copy.value).value, "hello");
}

TEST(StyleVocabulary, PathsAreCopiedOnWrite) {
  VectorPath path({PathEl{PathEl::MoveTo{{0, 0}}}, PathEl{PathEl::LineTo{{1, 0}}}});
  VectorPath copy = path;
  // Straight after the copy both paths use one element buffer.
  EXPECT_TRUE(path.is_shared());
  // The push must detach copy first: path keeps its 2 elements and copy has 3. Once copy has left,
  // path is the sole holder, so is_shared turns false again.
  copy.push(PathEl{PathEl::Close{}});
  EXPECT_EQ(path.elements().size(), 2u);
  EXPECT_EQ(copy.elements().size(), 3u);
  EXPECT_FALSE(path.is_shared());
  // Appending a path to itself doubles it.
  path.extend(path);
  // Element 2 is the first appended one and must equal the original element 0, which shows that
  // growing the buffer did not disturb the source being read. ASSERT stops here on a wrong size,
  // before the index is used.
  ASSERT_EQ(path.elements().size(), 4u);
  EXPECT_EQ(path.elements()[2], (PathEl{PathEl::MoveTo{{0, 0}}}));
  EXPECT_EQ(VectorPath{}, VectorPath(std::vector<PathEl>{}));
}

TEST(StyleVocabulary, CustomWidgetIdentityAndHashing) {
  using style_tests::FirstWidget;
  using style_tests::SecondWidget;
  const FirstWidget first("x");
  // The identity follows the type and not the text: x and y under one tag match, while x under two
  // tags does not.
  EXPECT_EQ(first.type_id(), FirstWidget("y").type_id());
  EXPECT_NE(first.type_id(), SecondWidget("x").type_id());
  LayoutHasher hasher(0, 0);
  first.layout_hash(hasher);
  const std::string_view written = "x";
  // Both keys are zero on each side, so the hasher must equal a plain SipHash-1-3 over the bytes
  // of the text, with no length or terminator mixed in.
  EXPECT_EQ(hasher.finish(), vesk::siphash13(0, 0, std::as_bytes(std::span(written.data(), written.size()))));
  WidgetDescription description;
  first.describe(description);
  EXPECT_EQ(description.role, SemanticRole::Text);
}

}  // namespace
