/*
 * Checks the layout and style signatures of a UI node in three forms: a readable text, a 64-bit
 * hash and a comparable value. The text is the reference: hashes are recomputed from it with
 * FNV-1a, and values must be equal exactly when the texts are. The layout hash and value also fold
 * in the paths of the children, so those tests first run a tree through project_element_tree,
 * while the text tests work on bare elements.
 */
#include "framework/ui/layout/node_signature.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <span>
#include <string>

#include <fmt/format.h>

#include "framework/base/hash.h"
#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/tests/descriptor_fixtures.h"
#include "framework/ui/style/tests/test_widget.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

TEST(NodeSignature, LayoutTextPieces) {
  EXPECT_TRUE(layout_signature_text(Element::default_element())
                  .starts_with("|box|wNone|hNone|mhNone|maxhNone|mwNone|flex0|gap0|p0,0,0,0|m0,0,0,0|wrapfalse|fs0|"
                               "lbfalse|tp"));
  // The element's name heads the text, before the first bar. Property 4 is the width: 120.0f turns
  // wNone into wSome(120.0).
  const std::string sized = layout_signature_text(with<4>(box("w"), OptionalFloat(120.0f)));
  EXPECT_TRUE(sized.starts_with("w|box|wSome(120.0)|hNone|")) << sized;
  const std::string flex = layout_signature_text(element_with_children({}));
  EXPECT_TRUE(flex.starts_with("|flex:Vertical:Start:Stretch|w")) << flex;
  EXPECT_TRUE(flex.ends_with("|input_typeNone|dialogNone|overlayfalse|font-stackNone|weight0|italicfalse|family|"
                             "tracking0|leading0|statesNone|transitionNone"))
      << flex;

  // Kind pieces with and without a fixed size.
  struct KindCase {
    ElementKind kind;
    const char* loose;
    const char* fixed;
  };
  // With properties 4 and 5 both set, Text, Heading, Button, IconButton and Link lose their
  // visible words, and Link its target too. Image, Grid and Slot read the same either way.
  const KindCase kinds[] = {
      {ElementKind{ElementKind::Text{"hi", 3}}, "|text:3:hi|", "|text:3|"},
      {ElementKind{ElementKind::Heading{2, "Title", 1}}, "|h2:1:Title|", "|h2:1|"},
      {ElementKind{ElementKind::Button{"Go"}}, "|btn:Go|", "|btn|"},
      {ElementKind{ElementKind::IconButton{"close", "Close"}}, "|ibtn:close:Close|", "|ibtn:close|"},
      {ElementKind{ElementKind::Link{"Docs", "https://x"}}, "|link:Docs:https://x|", "|link|"},
      {ElementKind{ElementKind::Image{"a.png", "alt", 0.5f, 0, 1, 1}}, "|img:a.png:alt:0.5:0:1:1|",
       "|img:a.png:alt:0.5:0:1:1|"},
      {ElementKind{ElementKind::Grid{}}, "|kind:Grid|", "|kind:Grid|"},
      {ElementKind{ElementKind::Slot{"s1"}}, "|slot:s1|", "|slot:s1|"},
  };
  for (const KindCase& c : kinds) {
    const Element loose = Element::new_element(c.kind, "");
    const Element sized_element = with<5>(with<4>(Element::new_element(c.kind, ""), OptionalFloat(1.0f)), 1.0f);
    // The closing bar in each expected prefix matters: "|text:3" alone would also match
    // "|text:3:hi|", so a fixed node that kept its content would pass.
    EXPECT_TRUE(layout_signature_text(loose).starts_with(c.loose)) << layout_signature_text(loose);
    EXPECT_TRUE(layout_signature_text(sized_element).starts_with(c.fixed)) << layout_signature_text(sized_element);
  }

  // A custom widget: its type name, the zero-key SipHash of its layout writes, its description.
  const auto widget = std::make_shared<style_tests::FirstWidget>("abc");
  const Element leaf = Element::new_element(ElementKind{ElementKind::Leaf{widget}}, "");
  const std::string_view written = "abc";
  const std::uint64_t widget_hash = vesk::siphash13(0, 0, std::as_bytes(std::span(written.data(), written.size())));
  EXPECT_TRUE(layout_signature_text(leaf).starts_with(
      fmt::format("|leaf:text_widget:{}:TextWidget {{ text: \"abc\" }}|w", widget_hash)))
      << layout_signature_text(leaf);
}

TEST(NodeSignature, StyleTextPieces) {
  const std::string plain = style_signature_text(Element::default_element());
  EXPECT_TRUE(plain.starts_with("(None, None)|None|None|0|0|0|0|0|None|[0.0, 0.0, 0.0, 0.0]|Stretch|Normal|false|[]|"))
      << plain;
  EXPECT_NE(plain.find("|themeNone|"), std::string::npos);
  EXPECT_NE(plain.find("|semantics(None, None, None, None, None, None, None, None, None, None, false, A11yState {"),
            std::string::npos)
      << plain;

  // The style text writes a theme as its address in hex, so the expected piece has to be built
  // from the live pointer, and equal themes at different addresses give different texts.
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const std::string themed = style_signature_text(with<95>(box("t"), theme));
  EXPECT_NE(themed.find(fmt::format("|themeSome(0x{:x})|", reinterpret_cast<std::uintptr_t>(theme.get()))),
            std::string::npos);
  const std::string text_kind = style_signature_text(text("t", "hello"));
  EXPECT_NE(text_kind.find("|text:hello|states"), std::string::npos) << text_kind;
  const std::string expanded = style_signature_text(with<68>(with<70>(box("t"), 4), 1));
  EXPECT_NE(expanded.find("|semantics(Some(Button), None, None, None, Some(true), None"), std::string::npos)
      << expanded;
}

TEST(NodeSignature, HashesAreFnvOfTheTextsWithChildPathsFolded) {
  const std::vector<ProjectedNode> roots = project_element_tree(box("root", kids(box("a"), box("b"))), 1, 1);
  const ProjectedNode& root = roots[0];
  // Rebuilds the fold by hand: start from the hash of the root's own text, then for each child in
  // order XOR in the hash of its path and multiply by the 64-bit FNV prime. The unsigned product
  // wraps modulo 2^64, as the hash needs.
  std::uint64_t expected = vesk::fnv1a_64(layout_signature_text(*root.element));
  for (const char* path : {"g@0/g@0", "g@0/g@1"}) {
    expected ^= vesk::fnv1a_64(path);
    expected *= 0x100000001b3ULL;
  }
  EXPECT_EQ(layout_signature_hash(root), expected);
  EXPECT_EQ(style_signature_hash(root), vesk::fnv1a_64(style_signature_text(*root.element)));
  EXPECT_EQ(layout_signature_hash(root.children[0]), vesk::fnv1a_64(layout_signature_text(*root.children[0].element)));

  // Unkeyed children get paths by position, g@0 and g@1, so swapping them would leave the fold
  // unchanged. Keys make the paths travel with the children.
  const std::vector<ProjectedNode> keyed = project_element_tree(box("root", kids(box("@key:a"), box("@key:b"))), 1, 1);
  const std::vector<ProjectedNode> swapped =
      project_element_tree(box("root", kids(box("@key:b"), box("@key:a"))), 1, 1);
  EXPECT_NE(layout_signature_hash(keyed[0]), layout_signature_hash(swapped[0])) << "the fold depends on the order";
}

TEST(NodeSignature, OnlyPropertiesOutsideBothTextsCountAsOutsideChanges) {
  const Element base = box("x");
  EXPECT_FALSE(differs_outside_signatures(base.style, base.style));
  // Property 64 is in neither text, so it counts as an outside change. Property 13 on the next
  // line changes the style too, but a signature already shows it, hence false.
  EXPECT_TRUE(differs_outside_signatures(base.style, with<64>(box("x"), OptionalFloat(0.5f)).style));
  EXPECT_FALSE(differs_outside_signatures(base.style, with<13>(box("x"), ColorValue::fixed({1, 0, 0, 1})).style));
  // Equal values in separately built entries, and an entry holding the default, are no change.
  EXPECT_FALSE(differs_outside_signatures(with<50>(box("x"), 2.0f).style, with<50>(box("x"), 2.0f).style));
  EXPECT_FALSE(differs_outside_signatures(base.style, with<53>(box("x"), std::int16_t{0}).style));
  EXPECT_EQ(properties_outside_signatures().size(), 37u);
}

}  // namespace

namespace {

// Whether two elements' values agree exactly where their texts do, for both signatures.
void expect_values_follow_texts(const Element& a, const Element& b, const char* name) {
  // These nodes get an element but no children, so the layout value has no paths to fold and can
  // be set against the text of the bare element.
  ProjectedNode left;
  left.element = a.clone();
  ProjectedNode right;
  right.element = b.clone();
  // Compares two yes-or-no answers, so it fails in both directions: when values differ under equal
  // texts and when they match under different ones.
  EXPECT_EQ(layout_signature_text(a) == layout_signature_text(b),
            layout_signature_value(left) == layout_signature_value(right))
      << name << ": layout";
  EXPECT_EQ(style_signature_text(a) == style_signature_text(b),
            style_signature_value(left) == style_signature_value(right))
      << name << ": style";
}

}  // namespace

TEST(NodeSignature, ValuesDifferExactlyWhereTheTextsDiffer) {
  // With both sizes fixed the layout text omits the content, so "one" and "two" agree in layout
  // and differ in style. The free pair below differs in both.
  const Element sized_text = with<5>(with<4>(text("t", "one"), OptionalFloat(10.0f)), OptionalFloat(10.0f));
  struct Case {
    const char* name;
    Element a;
    Element b;
  };
  // Rows carry no expected result; the texts decide. A plain float comparison could go astray on
  // two of them: NaN never equals itself, while -0.0f equals 0.0f.
  const Case cases[] = {
      {"same values built twice", with<4>(box("x"), OptionalFloat(120.0f)), with<4>(box("x"), OptionalFloat(120.0f))},
      {"a width", with<4>(box("x"), OptionalFloat(120.0f)), with<4>(box("x"), OptionalFloat(121.0f))},
      {"a default stored reads as absent", with<9>(box("x"), 0.0f), box("x")},
      {"every NaN alike", with<9>(box("x"), std::numeric_limits<float>::quiet_NaN()),
       with<9>(box("x"), -std::numeric_limits<float>::quiet_NaN())},
      {"negative zero", with<0>(box("x"), Edges{-0.0f, 0, 0, 0}), with<0>(box("x"), Edges{0.0f, 0, 0, 0})},
      {"a colour", with<11>(box("x"), ColorValue::fixed({1, 0, 0, 1})), with<11>(box("x"), ColorValue::fixed({0, 0, 1, 1}))},
      {"a label", with<65>(box("x"), OptionalText("a")), with<65>(box("x"), OptionalText("b"))},
      {"a name", box("x"), box("y")},
      {"text of a fixed-size node", sized_text.clone(),
       with<5>(with<4>(text("t", "two"), OptionalFloat(10.0f)), OptionalFloat(10.0f))},
      {"text of a free node", text("t", "one"), text("t", "two")},
      {"a property outside both", box("x"), with<64>(box("x"), OptionalFloat(0.5f))},
  };
  for (const Case& c : cases) expect_values_follow_texts(c.a, c.b, c.name);
}

TEST(NodeSignature, LayoutValueFoldsChildPathsInOrder) {
  const std::vector<ProjectedNode> keyed = project_element_tree(box("root", kids(box("@key:a"), box("@key:b"))), 1, 1);
  const std::vector<ProjectedNode> swapped =
      project_element_tree(box("root", kids(box("@key:b"), box("@key:a"))), 1, 1);
  // A second build of the same tree must compare equal, so the value cannot rest on the identity
  // of the nodes.
  const std::vector<ProjectedNode> again = project_element_tree(box("root", kids(box("@key:a"), box("@key:b"))), 1, 1);
  EXPECT_NE(layout_signature_value(keyed[0]), layout_signature_value(swapped[0]));
  EXPECT_EQ(layout_signature_value(keyed[0]), layout_signature_value(again[0]));
  EXPECT_EQ(style_signature_value(keyed[0]), style_signature_value(swapped[0]));
}
