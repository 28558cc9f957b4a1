// The element tree hash: what changes it and what does not, the kinds' tag names, and the bytes it
// hashes, written out by hand for three small trees.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/hash.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/style/text_form.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

// Base and changed elements both come from here with the same name, kind and line limit, so a
// row's change is the one thing that can part their hashes.
Element text_node(std::string text, std::uint32_t max_lines) {
  return Element::new_element(ElementKind{ElementKind::Text{std::move(text), max_lines}}, "body");
}

// Each row makes one edit to a fresh element and compares its hash with the untouched one.
// Colours, background and effects count although they move nothing, while label, role, focus,
// theme, transform and z order do not. A row marked false guards as much as one marked true: it
// fails once its property enters the hash.
TEST(ElementTreeHash, TextContentAndNonLayoutStyleLeaveItLayoutStyleChangesIt) {
  struct Row {
    const char* what;
    std::function<void(Element&)> change;
    bool changes;
  };
  const std::vector<Row> rows = {
      {"text", [](Element& e) { std::get<ElementKind::Text>(e.kind.value).value = "other"; }, false},
      {"max lines", [](Element& e) { std::get<ElementKind::Text>(e.kind.value).max_lines = 2; }, true},
      {"padding", [](Element& e) { e.style.set_padding({1, 0, 0, 0}); }, true},
      {"width", [](Element& e) { e.style.set_width(10.0F); }, true},
      {"background", [](Element& e) { e.style.set_background(ColorValue::fixed(Srgba{1, 0, 0, 1})); }, true},
      {"text colour", [](Element& e) { e.style.set_fg(ColorValue::token(ColorRole::Primary)); }, true},
      {"effects", [](Element& e) { e.style.set_effects({Effect{Effect::Blur{2.0F}}}); }, true},
      {"name", [](Element& e) { e = Element::set_name(std::move(e), "renamed"); }, true},
      {"label (65)", [](Element& e) { e.style.update_label(std::string("Greeting")); }, false},
      {"role (70)", [](Element& e) { e.style.put<70>(3); }, false},
      {"focus (87)", [](Element& e) { e.style.put<87>(FocusSpec{std::int32_t{2}, std::nullopt, std::nullopt, true}); },
       false},
      {"theme (95)", [](Element& e) { e.style.set_theme(std::make_shared<const theme::Theme>()); }, false},
      {"transform (89)", [](Element& e) { e.style.set_prop_89(Transform2d{{3.0F, 0.0F}, {0.5F, 0.5F}, 0.0F, 1.0F}); },
       false},
      {"z order (53)", [](Element& e) { e.style.set_z_index(4); }, false},
  };
  const std::uint64_t base = element_tree_hash(text_node("hello", 1));
  for (const Row& row : rows) {
    Element element = text_node("hello", 1);
    row.change(element);
    EXPECT_EQ(element_tree_hash(element) != base, row.changes) << row.what;
  }
}

// The trees differ in nothing but their children's names and order, so an unequal hash can come
// from nowhere else.
TEST(ElementTreeHash, ChildOrderAndChildNamesCount) {
  auto tree = [](const char* first, const char* second) {
    Element root = Element::with_name("root");
    root.children.push_back(Element::with_name(first));
    root.children.push_back(Element::with_name(second));
    return root;
  };
  const std::uint64_t base = element_tree_hash(tree("a", "b"));
  // The two trees are built apart, so an address or other per-object value in the hash would fail
  // here.
  EXPECT_EQ(element_tree_hash(tree("a", "b")), base);
  EXPECT_NE(element_tree_hash(tree("b", "a")), base);
  EXPECT_NE(element_tree_hash(tree("a", "c")), base);
  // A name cannot run into the next element's bytes.
  Element joined = Element::with_name("root");
  joined.children.push_back(Element::with_name("ab"));
  EXPECT_NE(element_tree_hash(joined), element_tree_hash(tree("a", "b")));
}

TEST(ElementTreeHash, KindTagNamesAsTheTableGivesThem) {
  // A tag's place in this list is its kind's code, so a kind added in the middle shifts all that
  // follow. Several kinds take a tag unlike their type's name: the tests below have a slot hash as
  // "stage" and a code block as "pre".
  const std::vector<std::string_view> tags = {
      "flex", "box", "stack", "grid", "section", "text", "heading", "button", "icon_button", "icon", "",
      "link", "image", "spacer", "radial_rect", "stage", "scroll", "table", "table_row", "th", "td",
      "thead", "tbody", "header", "main", "footer", "nav", "article", "ul", "li", "dl", "dt", "dd", "label",
      "field-label", "fieldset", "legend", "select", "option", "switch", "noscript", "details", "summary",
      "form", "p", "inline", "blockquote", "pre", "ol"};
  // This has to stop the test on a mismatch, since the loop below indexes the list by code up to
  // the kind count.
  ASSERT_EQ(tags.size(), kElementKindCount);
  for (std::uint8_t code = 0; code < kElementKindCount; ++code) EXPECT_EQ(kind_tag_name(code), tags[code]) << +code;
}

// The bytes of one default-styled element, in the order the hash writes them.
class HandWritten {
 public:
  // The closing 0xFF cannot occur in UTF-8 text, so it marks where a string ends: "ab" gives three
  // bytes, while "a" then "b" gives four.
  void string(std::string_view text) {
    bytes_ += text;
    bytes_ += '\xFF';
  }
  // The value's bytes go in as they lie in memory, so the argument's type sets the width: 0.0F
  // adds four bytes and a std::uint8_t one. A wrong type shifts every later byte.
  template <class T>
  void number(T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes_.append(raw, sizeof(T));
  }
  // An unset value takes eight zero bytes, not the four of a zero float, so the two are not
  // interchangeable below.
  void absent() { number<std::uint64_t>(0); }

  // The order is the contract: a style property that joins the hash needs its line here at the
  // place where the hash writes it, even when it is unset by default.
  void default_style() {
    for (int i = 0; i < 8; ++i) number(0.0F);  // padding, margin
    for (int i = 0; i < 5; ++i) absent();      // width, height, min height, max height, max width
    number(0.0F);                              // flex
    number(0.0F);                              // gap
    for (int i = 0; i < 3; ++i) string(text_form_of(ColorValue{}));
    for (int i = 0; i < 4; ++i) number(0.0F);  // border width, radius, font size, 30
    // Some unset properties are written as the text "None" with its end byte, others as eight zero
    // bytes through absent(); each line has to keep its own form.
    string("None");                            // 31
    number(0.0F);                              // 32
    absent();                                  // 33
    number(0.0F);                              // 34
    string("None");                            // 35
    string("[]");                              // 41
    absent();                                  // 57
    absent();                                  // 72
    number<std::uint8_t>(0);                   // 73
    absent();                                  // 74
    number<std::uint8_t>(0);                   // 43
    number<std::uint8_t>(0);                   // 55
    absent();                                  // 82's input type
    absent();                                  // 60: case
    number<std::uint8_t>(0);                   //     tabular figures
    for (int i = 0; i < 5; ++i) absent();      //     wrap, white space, overflow wrap, select, align
    string(text_form_of(BoxStyle{}));          // 61
    string("None");                            // 85
    absent();                                  // 86
  }

  // The whole buffer is hashed in one go, so a match means that the tree's bytes form one run,
  // with no child hashed apart and folded in.
  std::uint64_t hash() const { return vesk::siphash13(0, 0, std::as_bytes(std::span(bytes_.data(), bytes_.size()))); }

 private:
  std::string bytes_;
};

// Each block writes an element as its name, its kind's tag, the kind's own text if it has one,
// then its style. A failure here while the other tests pass points to a change in the byte layout.
TEST(ElementTreeHash, EqualsSipHashOfTheBytesWrittenByHand) {
  {
    HandWritten bytes;
    bytes.string("slot");
    bytes.string("stage");
    bytes.string("content");
    bytes.default_style();
    EXPECT_EQ(element_tree_hash(Element::new_element(ElementKind{ElementKind::Slot{"content"}}, "slot")),
              bytes.hash());
  }
  {
    HandWritten bytes;
    bytes.string("");
    bytes.string("pre");
    bytes.string("cpp");
    bytes.default_style();
    EXPECT_EQ(element_tree_hash(Element::new_element(ElementKind{ElementKind::CodeBlock{"cpp"}}, "")), bytes.hash());
  }
  {
    // The child's bytes follow straight after its parent's style, with no count or closing mark
    // around them.
    HandWritten bytes;
    bytes.string("para");
    bytes.string("p");
    bytes.default_style();
    bytes.string("");
    bytes.string("box");
    bytes.default_style();
    Element paragraph = Element::new_element(ElementKind{ElementKind::Paragraph{}}, "para");
    paragraph.children.push_back(Element::default_element());
    EXPECT_EQ(element_tree_hash(paragraph), bytes.hash());
  }
}

}  // namespace
