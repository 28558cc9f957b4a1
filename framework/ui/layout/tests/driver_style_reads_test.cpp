#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/ui/layout/font_resolution.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/surface_state.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using vesk_text::FontFamily;
using vesk_text::GenericFamily;

FontFamily generic(GenericFamily family) { return FontFamily{FontFamily::Generic{family}}; }

// The driver skips the font resolution and the surface state where a style's reads show they
// have nothing to do; a laid node's style and state are still exactly what the two give, for
// styles on either side of each condition and themes with and without a font list of their own.
TEST(DriverStyleReads, ANodeHasTheResolvedFontsAndTheSurfaceStateOfItsStyle) {
  const auto theme_with = [](bool own_list) {
    auto theme = std::make_shared<theme::Theme>();
    if (own_list) theme->font_families = {generic(GenericFamily::SansSerif)};
    theme->family_lists["Serif list"] = {generic(GenericFamily::Serif)};
    // A role with a selected look, which a selected node borrows.
    theme::RoleStyle chip;
    chip.states = SurfaceStates{};
    chip.states->selected = SurfaceState{};
    theme->role_styles.emplace("chip", chip);
    return ThemeHandle(std::move(theme));
  };
  struct Case {
    const char* name;
    std::function<void(Style&)> style;
  };
  const Case cases[] = {
      {"nothing set", [](Style&) {}},
      {"the theme's family by name", [](Style& s) { s.set_family("ui"); }},
      {"a family the theme lists", [](Style& s) { s.set_family("Serif list"); }},
      {"a family nobody lists", [](Style& s) { s.set_family("Nowhere"); }},
      {"an empty stack of its own", [](Style& s) { s.put<24>(vesk_text::FontFamilyList{}); }},
      {"a stack of its own",
       [](Style& s) { s.put<24>(vesk_text::FontFamilyList{{generic(GenericFamily::Monospace)}}); }},
      {"disabled states",
       [](Style& s) {
         UiInteractionStyle states;
         states.disabled = true;
         s.set_states(states);
       }},
      {"selected", [](Style& s) { s.a11y_state_mut().selected = true; }},
      {"selected in a role with a selected look",
       [](Style& s) {
         s.update_surface_role(RoleId::owned("chip"));
         s.a11y_state_mut().selected = true;
       }},
      {"not selected in that role",
       [](Style& s) {
         s.update_surface_role(RoleId::owned("chip"));
         s.a11y_state_mut().selected = false;
       }},
  };
  for (const bool own_list : {false, true}) {
    const ThemeHandle theme = theme_with(own_list);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (own_list ? ", theme with a font list" : ", theme without one"));
      Element leaf = Element::with_name("leaf");
      leaf.style.set_width(20.0f);
      c.style(leaf.style);
      LayoutCache cache;
      const LayoutNode node = layout_dispatch(leaf, leaf.style, theme, cache, {0, 200, 0, 300}, 0.0f, 0.0f);
      const Style resolved = resolve_font_family(leaf.style, *theme);
      EXPECT_EQ(node.style.shares_list_with(leaf.style), resolved.shares_list_with(leaf.style));
      EXPECT_EQ(node.style.family(), resolved.family());
      EXPECT_EQ(node.style.font_stack().has_value(), resolved.font_stack().has_value());
      if (node.style.font_stack().has_value() && resolved.font_stack().has_value()) {
        EXPECT_EQ(node.style.font_stack()->families, resolved.font_stack()->families);
      }
      EXPECT_EQ(node.surface_state, compute_node_surface_state(resolved, *theme, false, false, false, false));
    }
  }
}

// A flex line reads its items' styles through the entries the driver keeps: each is the very value
// the style's own read gives, for styles that set each of them, all of them or none.
TEST(DriverStyleReads, AnItemsEntriesAreTheReadsOfItsStyle) {
  const auto end_aligned = [] {
    BoxStyle box;
    box.align_self = AlignItems::End;
    return box;
  };
  struct Case {
    const char* name;
    std::function<void(Style&)> style;
  };
  const Case cases[] = {
      {"nothing set", [](Style&) {}},
      {"margins", [](Style& s) { s.set_margin({1.0f, 2.0f, 3.0f, 4.0f}); }},
      {"width and height",
       [](Style& s) {
         s.set_width(20.0f);
         s.set_height(16.0f);
       }},
      {"a flex factor", [](Style& s) { s.set_flex_one(); }},
      {"a ratio", [](Style& s) { s.put<50>(1.5f); }},
      {"a box", [&](Style& s) { s.put<61>(end_aligned()); }},
      {"a basis", [](Style& s) { s.put<79>(25.0f); }},
      {"all of them and more",
       [&](Style& s) {
         s.set_padding({1.0f, 1.0f, 1.0f, 1.0f});
         s.set_margin({1.0f, 2.0f, 3.0f, 4.0f});
         s.set_width(20.0f);
         s.set_height(16.0f);
         s.set_min_height(3.0f);
         s.set_flex_one();
         s.put<50>(1.5f);
         s.put<61>(end_aligned());
         s.put<79>(25.0f);
         s.set_family("ui");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Style style;
    c.style(style);
    LayoutCache cache;
    const FlexItemEntries& item = style_reads_of(cache, style).item;
    EXPECT_EQ(item.margin, &style.margin());
    EXPECT_EQ(item.width, &style.width());
    EXPECT_EQ(item.height, &style.height());
    EXPECT_EQ(item.flex, &style.flex());
    EXPECT_EQ(item.aspect_ratio, &style.aspect_ratio());
    EXPECT_EQ(item.box, &style.box_style());
    EXPECT_EQ(item.basis_percent, &style.basis_percent());
  }
}

}  // namespace
