/*
 * Checks the text input widget from measuring and painting through its accessibility and debug
 * texts to its builder and the focus helpers that work on an element tree. No window is needed:
 * measuring gets a lambda that answers for the text measurer, and painting fills a vector of ops
 * that the paint helper sorts by kind. Most tests build their input with field_value and change
 * single members of it. The style registry is state that outlives a test, so the test that fills
 * it also empties it.
 */
#include "framework/ui/widgets/text_field.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/element/builder_caches.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/node_signature.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/paint/widget_paint_context.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

using testing::laid_node;
using testing::style_entry;
using testing::style_of;

const theme::Theme& default_theme() {
  // Built once and held by the static handle, so the returned reference stays valid for the
  // contexts that keep it.
  static const ThemeHandle theme = theme::theme_or_default();
  return *theme;
}

TextInputValue field_value(std::string value, std::string placeholder = {}) {
  TextInputValue record;
  record.value = std::move(value);
  record.placeholder = std::move(placeholder);
  return record;
}

// Most tests use 14, 12, 14, 12, which takes 28 from the width and 24 from the height.
EntryRef padding(float left, float top, float right, float bottom) {
  return style_entry<0>(Edges{left, top, right, bottom});
}
EntryRef password_input() {
  // The password type is part of the style, not of TextInputValue, so one value can be tested both
  // masked and plain.
  InputSpec spec;
  spec.input_type = static_cast<std::uint8_t>(InputType::Password);
  return style_entry<82>(Boxed<InputSpec>(spec));
}

// ---- Measure ----

TEST(TextFieldMeasure, FollowsPaddingIconsConstraintsAndTheShownText) {
  // One row of the table: the measurer answers `text` whatever it is asked, and `measured` is the
  // one string the widget has to ask about.
  struct Case {
    const char* name;
    TextInputValue value;
    std::vector<EntryRef> style;
    LayoutConstraint constraint;
    WidgetExtent text;  // what the measurer answers
    WidgetExtent expected;
    const char* measured;
  };
  const auto with_icons = [](std::string leading, std::string trailing) {
    TextInputValue v = field_value("abc");
    v.leading_icon = std::move(leading);
    v.trailing_icon = std::move(trailing);
    return v;
  };
  TextInputValue multiline = field_value("abc");
  multiline.multiline = true;
  const float inf = std::numeric_limits<float>::infinity();
  // Without a set width, a text of 200 with padding 14 on both sides gives 244, that is 16 more
  // than text and padding. A text of 30 comes to 74 the same way and is raised to 120, but a
  // maximum of 100 beats that floor. A set width of 90 is not raised to 120, only held to the
  // constraint, whose first two numbers are the least and greatest width. Heights are 20 + 24 = 44
  // for one line and 3 * 20 + 24 = 84 for multiline.
  const std::vector<Case> cases{
      {"raised to 120", field_value("abc"), {padding(14, 12, 14, 12)}, {}, {30, 20}, {120, 44}, "abc"},
      {"lowered to the max width", field_value("abc"), {padding(14, 12, 14, 12)}, {0, 100, 0, inf}, {30, 20},
       {100, 44}, "abc"},
      {"a wide text passes 120", field_value("abc"), {padding(14, 12, 14, 12)}, {}, {200, 20}, {244, 44}, "abc"},
      {"a leading icon adds 24", with_icons("search", ""), {padding(14, 12, 14, 12)}, {}, {200, 20}, {268, 44}, "abc"},
      {"two icons add 48", with_icons("search", "close"), {padding(14, 12, 14, 12)}, {}, {200, 20}, {292, 44}, "abc"},
      {"a set width stands", field_value("abc"), {style_entry<4>(OptionalFloat(90.0f))}, {}, {30, 20}, {90, 20}, "abc"},
      {"a set width within the constraint", field_value("abc"), {style_entry<4>(OptionalFloat(300.0f))},
       {0, 150, 0, inf}, {30, 20}, {150, 20}, "abc"},
      {"a set width raised to the min width", field_value("abc"), {style_entry<4>(OptionalFloat(90.0f))},
       {100, inf, 0, inf}, {30, 20}, {100, 20}, "abc"},
      {"a set height stands", field_value("abc"), {style_entry<5>(OptionalFloat(70.0f))}, {}, {30, 20}, {120, 70}, "abc"},
      {"multiline takes three lines", multiline, {padding(14, 12, 14, 12)}, {}, {30, 20}, {120, 84}, "abc"},
      {"the placeholder of an empty value", field_value("", "Name"), {}, {}, {30, 20}, {120, 20}, "Name"},
  };
  // Shared by all rows. A row answered from an earlier one without calling the measurer would
  // leave `measured` empty and fail.
  LayoutCache cache;
  for (const Case& c : cases) {
    const Style style = style_of(c.style);
    std::vector<std::string> measured;
    std::vector<float> sizes;
    // The lambda writes to the two vectors of this pass by reference, so the context must not
    // outlive the loop body.
    const WidgetMeasureContext context{default_theme(), cache, style, c.constraint,
                                       [&](std::string_view text, float size) {
                                         measured.emplace_back(text);
                                         sizes.push_back(size);
                                         return c.text;
                                       }};
    const TextInput field(c.value);
    EXPECT_EQ(field.measure(context), c.expected) << c.name;
    // Comparing whole vectors also proves that the measurer is called exactly once.
    EXPECT_EQ(measured, std::vector<std::string>{c.measured}) << c.name;
    // No row sets a font size, and the widget then asks for 16, not the 17 of the theme's body
    // style.
    EXPECT_EQ(sizes, std::vector<float>{16.0f}) << c.name;
  }
}

// ---- Paint ----

struct Painted {
  // Ops sorted by kind. The order within a kind is kept, the order between kinds is lost, and ops
  // of other kinds are dropped.
  std::vector<PaintOp::Text> texts;
  std::vector<PaintOp::Icon> icons;
  std::vector<PaintOp::FillRect> rects;
};

// The widget painted on a node of `rect` with colour functions that only take the alpha, as the
// paint pass's do without a state.
Painted paint(const TextInputValue& value, std::array<float, 4> rect, std::vector<EntryRef> style, float alpha = 1.0f) {
  // `rect` holds left, top, right and bottom, not a size: {10, 20, 210, 64} is 200 wide and 44
  // high.
  const LayoutNode node = laid_node(ElementKind{ElementKind::Leaf{}}, "f", rect[0], rect[1], rect[2], rect[3], {},
                                    std::move(style));
  // Scales only the alpha, so a colour that went through it twice would show as a wrong alpha in
  // the checks.
  const auto times = [alpha](Srgba c) { return Srgba{c.r, c.g, c.b, c.a * alpha}; };
  const WidgetPaintContext context{default_theme(), node, times, times, alpha};
  std::vector<PaintOp> ops;
  TextInput(value).paint(context, rect[0], rect[1], rect[2], rect[3], ops);
  Painted out;
  for (PaintOp& op : ops) {
    if (auto* text = std::get_if<PaintOp::Text>(&op.value)) out.texts.push_back(*text);
    if (auto* icon = std::get_if<PaintOp::Icon>(&op.value)) out.icons.push_back(*icon);
    if (auto* fill = std::get_if<PaintOp::FillRect>(&op.value)) out.rects.push_back(*fill);
  }
  return out;
}

TEST(TextFieldPaint, ASingleLineSitsOnTheCentredBaselineInTheTextColour) {
  // The box starts at 10, 20 so that a position computed without the node's origin would fail.
  const Painted painted = paint(field_value("hello"), {10, 20, 210, 64},
                                {padding(14, 12, 14, 12), style_entry<13>(ColorValue::fixed(Srgba{1, 0, 0, 1})),
                                 style_entry<23>(std::string("Mono"))});
  ASSERT_EQ(painted.texts.size(), 1u);
  const PaintOp::Text& text = painted.texts[0];
  EXPECT_EQ(text.text, "hello");
  EXPECT_FLOAT_EQ(text.x, 24.0f);
  // The box is 44 high and the padding takes 24, which leaves 20 with its centre 10 below the top
  // padding. Adding 0.35 of the font size puts the baseline at 20 + 12 + 10 + 5.6 = 47.6.
  EXPECT_FLOAT_EQ(text.y, 20.0f + 12.0f + 10.0f + 0.35f * 16.0f);
  EXPECT_EQ(text.size, 16.0f);
  EXPECT_EQ(text.color, (Srgba{1, 0, 0, 1}));
  EXPECT_EQ(text.family, "Mono");
  EXPECT_TRUE(painted.rects.empty());  // no caret without focus
}

TEST(TextFieldPaint, AFocusedEmptyFieldShowsThePlaceholderAndACaretAtItsStart) {
  TextInputValue value = field_value("", "Name");
  value.focused = true;
  const Srgba caret{0.0f, 1.0f, 0.0f, 0.8f};
  const Painted painted =
      paint(value, {0, 0, 200, 44}, {padding(14, 12, 14, 12), style_entry<15>(ColorValue::fixed(caret))}, 0.5f);
  ASSERT_EQ(painted.texts.size(), 1u);
  EXPECT_EQ(painted.texts[0].text, "Name");
  // An empty style gives the expected colour, because the painted style sets only the padding and
  // the caret colour. The placeholder colour is the second of the input colours.
  const std::array<float, 4> placeholder = style_of({}).input_colors(default_theme())[1];
  EXPECT_EQ(painted.texts[0].color, (Srgba{placeholder[0], placeholder[1], placeholder[2], placeholder[3] * 0.5f}));
  ASSERT_EQ(painted.rects.size(), 1u);
  const PaintOp::FillRect& rect = painted.rects[0];
  // The value is empty, so the caret stands 2 past the left padding and not behind the word
  // "Name".
  EXPECT_EQ(rect.x, 14.0f + 2.0f);
  EXPECT_EQ(rect.y, 12.0f);
  EXPECT_EQ(rect.w, 2.0f);
  EXPECT_EQ(rect.h, 20.0f);
  EXPECT_EQ(rect.radius, 1.0f);
  // The caret's own alpha of 0.8 times the paint alpha of 0.5; the product is rounded, hence the
  // tolerant comparison.
  EXPECT_FLOAT_EQ(rect.color.a, 0.4f);
  EXPECT_EQ(rect.color.g, 1.0f);
}

TEST(TextFieldPaint, AFocusedValueHasItsCaretAfterTheMeasuredText) {
  // The caret belongs on the last line, "cd", and the trailing carriage return must add nothing to
  // its width.
  TextInputValue value = field_value("ab\ncd\r");
  value.focused = true;
  value.multiline = true;
  const Painted painted = paint(value, {0, 0, 200, 200}, {padding(14, 12, 14, 12)});
  ASSERT_EQ(painted.rects.size(), 1u);
  // The expected width comes from measure_text_layout itself, so the check holds whatever the
  // font's metrics are.
  EXPECT_EQ(painted.rects[0].x, 14.0f + measure_text_layout("cd", 16.0f).width + 2.0f);
  EXPECT_EQ(painted.rects[0].h, 16.0f);  // a multiline caret is one font size tall
}

TEST(TextFieldPaint, MultilineValuesPaintAtMostEightLinesAndOnlyWhatFits) {
  // Twelve lines, four more than are painted.
  TextInputValue value = field_value("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
  value.multiline = true;
  // A height of 1000 has room for all twelve lines, so only the line limit can stop the painting
  // here.
  const Painted tall = paint(value, {0, 0, 200, 1000}, {padding(14, 12, 14, 12)});
  ASSERT_EQ(tall.texts.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(tall.texts[i].text, std::to_string(i));
    // The first baseline lies one font size below the top padding, at 28, and each further line is
    // 20 lower: 48, 68 and so on to 168.
    EXPECT_FLOAT_EQ(tall.texts[i].y, 12.0f + 16.0f + 20.0f * static_cast<float>(i));
  }
  // Lines at 28 and 48 fit under 60 - 3.2; the third at 68 does not.
  EXPECT_EQ(paint(value, {0, 0, 200, 60}, {padding(14, 12, 14, 12)}).texts.size(), 2u);
  // The first line is drawn however short the box.
  EXPECT_EQ(paint(value, {0, 0, 200, 5}, {padding(14, 12, 14, 12)}).texts.size(), 1u);
}

TEST(TextFieldPaint, IconsSitAtThePaddingEdgesWithTheirSizeHeldTo16Through24) {
  TextInputValue value = field_value("x");
  value.leading_icon = "search";
  value.trailing_icon = "close";
  struct Case {
    float height;
    float size;
  };
  // The size follows the height inside the padding: 44 - 24 = 20 is kept, 100 - 24 = 76 is lowered
  // to 24 and 30 - 24 = 6 is raised to 16.
  for (const Case c : {Case{44, 20}, Case{100, 24}, Case{30, 16}}) {
    const Painted painted = paint(value, {10, 0, 210, c.height}, {padding(14, 12, 14, 12)});
    ASSERT_EQ(painted.icons.size(), 2u) << c.height;
    // The top and bottom padding are equal, so centring in the whole box and in the padded box
    // give the same place: 12 for the height of 44.
    const float y = (c.height - c.size) / 2.0f;
    EXPECT_EQ(painted.icons[0].name, "search");
    EXPECT_EQ(painted.icons[0].x, 24.0f);
    EXPECT_EQ(painted.icons[0].y, y);
    EXPECT_EQ(painted.icons[0].size, c.size);
    EXPECT_EQ(painted.icons[1].name, "close");
    // The trailing icon ends at the right padding, so its left edge moves with its size: 176 for
    // an icon of 20.
    EXPECT_EQ(painted.icons[1].x, 210.0f - 14.0f - c.size);
    EXPECT_EQ(painted.icons[1].size, c.size);
    // The text starts 6 after the leading icon: 24 + 20 + 6 = 50 in the first case.
    EXPECT_EQ(painted.texts.at(0).x, 24.0f + c.size + 6.0f) << c.height;
  }
}

// ---- The accessibility description and the debug text ----

TEST(TextFieldDescription, APasswordFieldDescribesOnlyItsMask) {
  const Style password = style_of({password_input()});
  const Style plain = style_of({});
  const std::string bullets5 = "\u2022\u2022\u2022\u2022\u2022";

  const auto single = TextInput(field_value("abcde", "Secret")).accessibility_description(password);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->role, "textbox");
  EXPECT_EQ(single->element, "input");
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  // The vectors are compared in order, so the sequence of value, type and placeholder is part of
  // what is checked.
  EXPECT_EQ(single->attributes, (Attributes{{"value", bullets5}, {"type", "password"}, {"placeholder", "Secret"}}));

  TextInputValue area = field_value("abcde");
  area.multiline = true;
  const auto multi = TextInput(area).accessibility_description(password);
  EXPECT_EQ(multi->element, "textarea");
  // A textarea carries its mask as text content; with no placeholder given, no attributes are
  // left.
  EXPECT_EQ(multi->text_content, bullets5);
  EXPECT_TRUE(multi->attributes.empty());

  // 100 graphemes or 200 scalars are both past the limit of 64 bullets, so from there on the mask
  // no longer shows how long the value is.
  std::string long_secret;
  for (int i = 0; i < 100; ++i) long_secret += "e\u0301";  // one grapheme, two scalars
  const auto capped = TextInput(field_value(long_secret)).accessibility_description(password);
  std::string bullets64;
  for (int i = 0; i < 64; ++i) bullets64 += "\u2022";
  EXPECT_EQ(capped->attributes.at(0).second, bullets64);

  const auto kept = TextInput(field_value("abcde")).accessibility_description(plain);
  // The same value under a plain style is given as it stands, and the empty placeholder gets no
  // attribute.
  EXPECT_EQ(kept->attributes, (Attributes{{"value", "abcde"}, {"type", "text"}}));
}

TEST(TextFieldDescription, TheDebugTextNamesTheValueOnlyByLengthAndDigest) {
  const auto debug = [](std::string value) {
    std::string out;
    TextInput(field_value(std::move(value), "Name")).description(out);
    return out;
  };
  const std::string first = debug("hunter2");
  EXPECT_EQ(first.find("hunter2"), std::string::npos);
  // rfind with position 0 can match only at the start, which makes this a test for a prefix.
  EXPECT_EQ(first.rfind("TextInput { value: 7 characters #", 0), 0u) << first;
  // The placeholder is written out in full; only the value is replaced by its length and digest.
  EXPECT_NE(first.find(", placeholder: \"Name\", focused: false, multiline: false, leading_icon: \"\", "
                       "trailing_icon: \"\" }"),
            std::string::npos)
      << first;
  // The digest depends on the value alone, so equal fields give equal debug texts.
  EXPECT_EQ(debug("hunter2"), first);
  // Both values have seven characters, so the difference has to come from the digest.
  EXPECT_NE(debug("hunter3"), first);
  // The accented letter takes two bytes in UTF-8: six bytes, but five characters.
  EXPECT_NE(debug("h\u00E9llo").find("value: 5 characters #"), std::string::npos);  // scalars, not bytes
}

TEST(TextFieldDescription, ASameLengthValueChangeRestylesAFixedSizeField) {
  const auto fixed_field = [](std::string value) {
    // With width and height both set, the text cannot change the size of the field.
    Element field = text_field("f", std::move(value), "");
    field = Element::width(std::move(field), 200.0f);
    return Element::height(std::move(field), 40.0f);
  };
  const Element before = fixed_field("abc");
  const Element after = fixed_field("xyz");
  // The layout signature leaves the value out, so the style signature is the one that has to show
  // that the text changed.
  EXPECT_EQ(layout_signature_text(before), layout_signature_text(after));
  EXPECT_NE(style_signature_text(before), style_signature_text(after));
}

// ---- The widget's answers and the builders ----

TEST(TextFieldWidget, AnswersTheInterfaceQueries) {
  TextInputValue value = field_value("v", "p");
  value.focused = true;
  const TextInput field(value);
  EXPECT_EQ(field.type_name(), "text_input");
  // The value is shown when there is one, otherwise the placeholder.
  EXPECT_EQ(field.display_lines(), std::vector<std::string>{"v"});
  EXPECT_EQ(TextInput(field_value("", "p")).display_lines(), std::vector<std::string>{"p"});
  EXPECT_TRUE(field.focusable());
  // A point left of any box and far below it is still accepted: the widget does no bounds check of
  // its own.
  EXPECT_TRUE(field.accepts_pointer({-5.0f, 1e6f}));
  EXPECT_TRUE(field.is_focused());
  EXPECT_TRUE(field.clips_content());
  EXPECT_TRUE(field.last_capability());
  EXPECT_EQ(field.type_id(), widget_type_id<TextInput>());
  EXPECT_EQ(*field.text_input_value(), value);
  WidgetDescription described;
  field.describe(described);
  EXPECT_EQ(described.role, SemanticRole::TextField);
  // The accessible name is taken from the placeholder and the value is reported apart from it.
  EXPECT_EQ(described.name, "p");
  EXPECT_EQ(described.value, "v");
  EXPECT_EQ(field.accessibility_actions(),
            (std::vector<SemanticAction>{SemanticAction::Focus, SemanticAction::SetValue,
                                         SemanticAction::ReplaceSelectedText, SemanticAction::SetTextSelection}));
  WidgetDescription unnamed;
  TextInput(field_value("v")).describe(unnamed);
  // An empty placeholder leaves the name unset instead of giving an empty one.
  EXPECT_FALSE(unnamed.name);
}

std::uint64_t fingerprint(const CustomWidget& widget) {
  // Every call starts from the same two seeds, so two results differ only by what the widget feeds
  // in.
  LayoutHasher hasher(0, 0);
  widget.layout_hash(hasher);
  return hasher.finish();
}

TEST(TextFieldWidget, ValueAndPlaceholderLeaveTheFingerprintButNotEquality) {
  const TextInput a(field_value("one", "x"));
  const TextInput b(field_value("two", "y"));
  // Both texts differ, yet the fingerprints agree: neither the value nor the placeholder is
  // hashed.
  EXPECT_EQ(fingerprint(a), fingerprint(b));
  EXPECT_FALSE(a.equals(b));
  // Equality goes by content, so a separately built widget with the same texts is equal.
  EXPECT_TRUE(a.equals(TextInput(field_value("one", "x"))));
  TextInputValue focused = field_value("one", "x");
  focused.focused = true;
  // The focus flag and the icon names do take part in the fingerprint, unlike the two texts.
  EXPECT_NE(fingerprint(a), fingerprint(TextInput(focused)));
  TextInputValue icon = field_value("one", "x");
  icon.leading_icon = "search";
  EXPECT_NE(fingerprint(a), fingerprint(TextInput(icon)));
}

TEST(TextFieldBuilder, BuildsALeafOnTheSharedStyle) {
  const Element labelled = text_field("email", "a@b", "Email");
  EXPECT_EQ(labelled.name_text(), "email");
  const std::shared_ptr<CustomWidget> widget = Element::downcast_payload(labelled);
  ASSERT_TRUE(widget);
  EXPECT_EQ(widget->text_input_value()->value, "a@b");
  EXPECT_EQ(widget->text_input_value()->placeholder, "Email");
  // The placeholder serves as the label of the style too.
  EXPECT_EQ(labelled.style.label(), std::optional<std::string>("Email"));
  // The "field" class token goes over the base look and records its name.
  EXPECT_EQ(labelled.style.surface(), std::optional<std::string>("field"));

  const Element bare = text_field("q", "", "");
  // An empty placeholder sets no label.
  EXPECT_FALSE(bare.style.label());
  EXPECT_EQ(Element::downcast_payload(bare)->text_input_value()->placeholder, "");
  // With no label to write, the element keeps the very list of the shared style instead of a copy
  // of its own.
  EXPECT_TRUE(bare.style.shares_list_with(text_field_style()));
}

TEST(TextFieldBuilder, TheStyleRegistryDropsItsOldestEntryAtItsLimit) {
  // May be zero or not, depending on which tests ran earlier in the process.
  const std::size_t before = text_field_style_count();
  (void)text_field_style();
  const std::size_t cached = text_field_style_count();
  EXPECT_GE(cached, 1u);
  // Asking for the count adds nothing, and building the style must not have made the registry
  // smaller.
  EXPECT_EQ(text_field_style_count(), std::max(before, cached));
  auto* cell = builder_caches::text_field_registry();
  ASSERT_NE(cell, nullptr);
  {
    // The inner block ends this mutable borrow before text_field_style needs the registry again.
    auto registry = cell->borrow_mut();
    registry->entries.clear();
    // Fills the registry to its limit with other names, so that the next request finds no entry
    // and has to make room.
    for (std::size_t i = 0; i < kTextFieldStyleLimit; ++i) {
      registry->entries.push_back({"other" + std::to_string(i), nullptr, Style::shared_empty()});
    }
  }
  (void)text_field_style();
  {
    auto registry = cell->borrow();
    ASSERT_EQ(registry->entries.size(), kTextFieldStyleLimit);
    // "other0", the oldest, is gone and the new entry stands at the back, with the size still at
    // the limit.
    EXPECT_EQ(registry->entries.front().name, "other1");
    EXPECT_EQ(registry->entries.back().name, "text_field");
  }
  // Removes the made-up entries so that they do not reach later tests.
  cell->borrow_mut()->entries.clear();
}

// The root holds field "a", a button and a box with field "b", so the helpers have to pass over a
// non-field and go down a level. Each step moves the element in and takes the result back.
Element tree_of_fields() {
  Element root = Element::new_named(ElementKind{ElementKind::Box{}}, "root");
  root = Element::child(std::move(root), text_field("a", "1", ""));
  root = Element::child(std::move(root), Element::new_named(ElementKind{ElementKind::Button{}}, "button"));
  Element inner = Element::new_named(ElementKind{ElementKind::Box{}}, "inner");
  inner = Element::child(std::move(inner), text_field("b", "2", ""));
  return Element::child(std::move(root), std::move(inner));
}

// Gives the address of the payload, or null when no text input has that name. The focus test only
// compares these addresses and does not read through them, since a rebuilt field may have released
// its old payload.
const CustomWidget* widget_at(const Element& tree, std::string_view key) {
  const std::optional<FoundTextInput> found = find_text_input_by_id(tree, key);
  return found ? found->widget.get() : nullptr;
}

TEST(TextFieldFocus, MarkingRebuildsOnlyTheFieldsWhoseFlagChanges) {
  Element tree = tree_of_fields();
  const CustomWidget* a = widget_at(tree, "a");
  const CustomWidget* b = widget_at(tree, "b");

  bool found = false;
  // The name exists but belongs to a button, so `found` stays false and no field is rebuilt.
  mark_focused_text_input(tree, "button", found);
  EXPECT_FALSE(found);
  EXPECT_EQ(widget_at(tree, "a"), a);  // unchanged fields keep their payload
  EXPECT_EQ(widget_at(tree, "b"), b);
  EXPECT_FALSE(find_text_input_by_id(tree, "a")->focused);
  EXPECT_FALSE(find_text_input_by_id(tree, "b")->focused);

  mark_focused_text_input(tree, "b", found);
  EXPECT_TRUE(found);
  EXPECT_EQ(widget_at(tree, "a"), a);
  // The focused field gets a new widget instead of a change to the old one, and its value is
  // carried over.
  EXPECT_NE(widget_at(tree, "b"), b);
  EXPECT_TRUE(find_text_input_by_id(tree, "b")->focused);
  EXPECT_EQ(find_text_input_by_id(tree, "b")->value, "2");

  const CustomWidget* focused_b = widget_at(tree, "b");
  // Only "b" had the focus, so "a" still keeps the payload it started with.
  clear_text_input_focus(tree);
  EXPECT_EQ(widget_at(tree, "a"), a);
  EXPECT_NE(widget_at(tree, "b"), focused_b);
  EXPECT_FALSE(find_text_input_by_id(tree, "b")->focused);
}

TEST(TextFieldLookup, FindsTheFirstTextInputOfTheNamePassingOverOtherElements) {
  Element root = Element::new_named(ElementKind{ElementKind::Box{}}, "root");
  // A button with the same name comes first, so a search by name alone would stop at the wrong
  // element.
  root = Element::child(std::move(root), Element::new_named(ElementKind{ElementKind::Button{}}, "name"));
  root = Element::child(std::move(root), text_field("name", "found", ""));
  root = Element::child(std::move(root), text_field("name", "later", ""));
  const std::optional<FoundTextInput> found = find_text_input_by_id(root, "name");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->value, "found");
  // The result points into the tree itself, so it holds only while `root` and its children stay in
  // place.
  EXPECT_EQ(found->element, &root.children[1]);
  EXPECT_FALSE(found->focused);
  EXPECT_EQ(text_input_value_by_id(root, "name"), "found");
  // The whole name has to match; a leading part of it is not enough.
  EXPECT_FALSE(find_text_input_by_id(root, "nam"));
  // A missing field gives the same empty string as a field with no text; only
  // find_text_input_by_id tells the two apart.
  EXPECT_EQ(text_input_value_by_id(root, "missing"), "");
}

}  // namespace
}  // namespace vesk_ui
