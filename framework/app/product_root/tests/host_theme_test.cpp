#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/product_root/host_environment.h"
#include "framework/app/product_root/host_theme.h"
#include "framework/app/product_root/product_root.h"

namespace vesk_app {
namespace {

vesk_ui::theme::RoleStyle with_radius(float radius) {
  vesk_ui::theme::RoleStyle style;
  style.radius = radius;
  return style;
}

std::optional<float> card_radius(const vesk_ui::theme::Theme& theme) {
  const auto found = theme.role_styles.find("card");
  if (found == theme.role_styles.end()) return std::nullopt;
  return found->second.radius;
}

TEST(HostTheme, StartsFromTheRootsOwnThemeAndRecordsTheLogicalSize) {
  ProductRoot root = product_root_new("App");
  EXPECT_EQ(build_host_theme(root).palette, vesk_ui::theme::Theme().palette);
  auto own = std::make_shared<vesk_ui::theme::Theme>();
  own->palette[0][0] = 0.5F;
  own->role_styles["list"] = with_radius(9.0F);
  root.own_theme = own;
  root.logical_width = 300.0F;
  root.logical_height = 200.0F;
  const vesk_ui::theme::Theme built = build_host_theme(root);
  EXPECT_EQ(built.palette[0][0], 0.5F);
  EXPECT_EQ(built.role_styles.at("list").radius, 9.0F);
  EXPECT_EQ(built.viewport, (std::array<float, 2>{300.0F, 200.0F}));
  // The root's own theme is copied, never written.
  EXPECT_EQ(own->viewport, vesk_ui::theme::Theme().viewport);
}

TEST(HostTheme, TheBestMatchingLocalesEntriesReplaceTheGeneralOnes) {
  struct Case {
    const char* locale;
    std::optional<float> radius;
  };
  const std::vector<Case> cases = {
      {"", 1.0F},       // no locale: the general entry
      {"fr-FR", 1.0F},  // no locale key applies
      {"en-US", 2.0F},  // "en" applies
      {"en-GB", 3.0F},  // "en-GB" is more specific than "en"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ProductRoot root = product_root_new("App");
    // The general entry spells the role in full; the locale entries replace it all the same.
    root.theme_source.general["vesk.surface.card"] = with_radius(1.0F);
    root.theme_source.general["  "] = with_radius(7.0F);  // names no role
    root.theme_source.by_locale["en"]["card"] = with_radius(2.0F);
    root.theme_source.by_locale["en-GB"]["app.surface.card"] = with_radius(3.0F);
    if (*c.locale != '\0') {
      ASSERT_TRUE(write_host_environment(root, {"host.system.locale", parse_locale_tag(c.locale), 1}).has_value());
    }
    const vesk_ui::theme::Theme built = build_host_theme(root);
    EXPECT_EQ(card_radius(built), c.radius);
    EXPECT_EQ(built.role_styles.count(""), 0U);
  }
}

}  // namespace
}  // namespace vesk_app
