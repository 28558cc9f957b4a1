// The widgets laid out as the windows lay them out, their texts measured in a real face: a label
// that fits its box is shown whole, as written. The cell-font estimate gives every weight the same
// width, so a box sized for regular text but filled with semibold text shows only here.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shortcut_keys/key_texts.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/keycap_row.h"
#include "app/ui/widgets/notice_banner.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "framework/ui/layout/item_queries.h"
#include "framework/ui/measure/tests/real_fonts.h"

namespace murmel_app::ui::widgets {
namespace {

using vesk_ui::Element;

// Every display line of the texts of the laid-out tree, depth first.
void collect_shown_lines(const vesk_ui::LayoutNode& node, std::vector<std::string>& lines) {
  if (vesk_ui::is_text_node(node)) lines.insert(lines.end(), node.lines.begin(), node.lines.end());
  for (const vesk_ui::LayoutNode& child : node.children) collect_shown_lines(child, lines);
}

std::vector<std::string> shown_lines(const Element& tree, float width = 540.0f) {
  const testing::Layout layout(tree, std::make_shared<const vesk_ui::theme::Theme>(theme::app_theme(view::LIGHT_PALETTE)),
                               width, 400.0f);
  std::vector<std::string> lines;
  collect_shown_lines(layout.root(), lines);
  return lines;
}

class RealFaceWidgets : public vesk_ui::testing::WithRealFonts {};

TEST_F(RealFaceWidgets, ButtonLabelsShowWholeOnTheirOwnAndBesideABannersMessage) {
  const std::string message = "Sign in to start dictating";
  for (const std::string label : {"Sign in", "Allow", "Test again", "Later", "Continue", "Delete permanently"}) {
    for (const ButtonColouring colouring : {ButtonColouring::Primary, ButtonColouring::Quiet, ButtonColouring::Plain}) {
      const Element made = button(label, std::nullopt, press_action([] {}), colouring, view::LIGHT_PALETTE);
      EXPECT_EQ(shown_lines(made), std::vector<std::string>{label}) << static_cast<int>(colouring);
    }
    const Element banner = notice_banner(message, BannerAction{label, press_action([] {})}, view::LIGHT_PALETTE);
    EXPECT_EQ(shown_lines(banner), (std::vector<std::string>{message, label}));
  }
}

TEST_F(RealFaceWidgets, AKeyCapKeepsItsNameOnOneLineHoweverNarrowItsRow) {
  const std::uint32_t keys[] = {key_value(murmel::NamedKey::Fn), key_value(murmel::NamedKey::Space)};
  for (const float width : {24.0f, 40.0f, 60.0f, 540.0f}) {
    EXPECT_EQ(shown_lines(keycap_row(keys, 0, view::LIGHT_PALETTE), width), (std::vector<std::string>{"Fn", "Space"}))
        << width;
  }
}

}  // namespace
}  // namespace murmel_app::ui::widgets
