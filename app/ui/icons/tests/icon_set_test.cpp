/*
 * Checks the built-in icon tables for form and parseable path data, then the rule that a
 * registered name is not overwritten, first on a local registry and then through icon() on the
 * process-wide one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "app/ui/icons/icon_set.h"
#include "framework/paint/svg_path_data.h"

namespace murmel_app::ui::icons {
namespace {

// Walks the set once, so a new icon that breaks the naming, the order or the common stroke and
// grid fails here with its name; the expected count of 20 has to grow with the set.
TEST(IconSetTest, TwentyOutlinesStrokedTwoUnitsWideOnA24UnitGridWhosePathsParse) {
  const auto set = icon_set();
  ASSERT_EQ(set.size(), 20u);
  std::set<std::string_view> names;
  std::string_view previous;
  for (const IconDefinition* definition : set) {
    EXPECT_TRUE(definition->name.starts_with("lucide/")) << definition->name;
    // The comparison is strict, so it rejects duplicates as well as wrong order. The first name
    // passes because the empty initial view sorts before it.
    EXPECT_LT(previous, definition->name);
    previous = definition->name;
    names.insert(definition->name);
    EXPECT_EQ(definition->reserved, 0u);
    EXPECT_EQ(definition->view_box, (std::array<float, 2>{24.0f, 24.0f}));
    ASSERT_FALSE(definition->paths.empty()) << definition->name;
    for (const IconPathEntry& path : definition->paths) {
      EXPECT_EQ(path.mode, vesk_ui::IconPath::kStroke) << definition->name;
      EXPECT_EQ(path.stroke_width, 2.0f) << definition->name;
      const auto parsed = vesk_paint::parse_svg_path_data(path.data);
      EXPECT_TRUE(parsed.has_value()) << definition->name << ": " << path.data;
    }
  }
  EXPECT_EQ(names.size(), 20u);
  ASSERT_EQ(CHECK.paths.size(), 1u);
  EXPECT_EQ(CHECK.paths[0].data, "M20 6L9 17 4 12");
  EXPECT_EQ(KEYBOARD.paths.size(), 9u);
  EXPECT_EQ(LOADER_CIRCLE.name, "lucide/loader-circle");
}

TEST(IconSetTest, ARegisteredNameKeepsItsFirstDefinition) {
  vesk_ui::IconRegistry registry;
  vesk_ui::IconDef first;
  // Deliberately unlike the real icon, a filled path of width 0, so an overwrite would show in the
  // comparison below.
  first.paths.push_back(vesk_ui::IconPath{"M0 0L1 1", vesk_ui::IconPath::kFill, 0.0f});
  registry.insert(std::string(ZAP.name), first);
  EXPECT_FALSE(register_icon_definition(registry, ZAP));
  EXPECT_EQ(registry.lookup(ZAP.name), first);

  EXPECT_TRUE(register_icon_definition(registry, COPY));
  EXPECT_FALSE(register_icon_definition(registry, COPY));
  const auto stored = registry.lookup(COPY.name);
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ(stored->paths.size(), 2u);
  EXPECT_EQ(stored->paths[1].data, COPY.paths[1].data);
  EXPECT_EQ(stored->paths[1].style, vesk_ui::IconPath::kStroke);
  EXPECT_EQ(stored->paths[1].width, 2.0f);
  EXPECT_EQ(stored->view_box, vesk_ui::kIconViewBox);
}

TEST(IconSetTest, TwoBuildersUsingOneIconRegisterItOnceAndNameItInTheirColourAndSize) {
  // The lock lives in a temporary that ends with this statement, so it is not held when icon()
  // locks the same registry next.
  const std::size_t before = vesk_ui::icon_registry().guard->size();
  const vesk_ui::Element first = icon(CHECK, view::DARK_PALETTE.accent, 16.0f);
  const std::size_t after_first = vesk_ui::icon_registry().guard->size();
  const vesk_ui::Element second = icon(CHECK, view::LIGHT_PALETTE.on_accent, 12.0f);
  // At most one more, not exactly one: the registry is shared by the process, and the name may
  // have been registered before this test ran.
  EXPECT_LE(after_first, before + 1);
  EXPECT_EQ(vesk_ui::icon_registry().guard->size(), after_first);
  EXPECT_EQ(vesk_ui::lookup_icon(CHECK.name), icon_def(CHECK));

  const auto* kind = std::get_if<vesk_ui::ElementKind::Icon>(&first.kind.value);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->name, "lucide/check");
  const auto* colour = std::get_if<vesk_ui::ColorValue::Fixed>(&second.style.fg().value);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->value, view::LIGHT_PALETTE.on_accent);
  EXPECT_EQ(first.style.width(), std::optional<float>(16.0f));
  EXPECT_EQ(first.style.height(), std::optional<float>(16.0f));
  EXPECT_EQ(second.style.width(), std::optional<float>(12.0f));
}

}  // namespace
}  // namespace murmel_app::ui::icons
