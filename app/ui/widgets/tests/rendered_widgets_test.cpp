// Frames drawn on the CPU raster and compared with stored images. To store new images after a
// deliberate change of the look, run the tests with MURMEL_UPDATE_IMAGES=1 and look at them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/shortcut_keys/key_texts.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/keycap_row.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "app/ui/widgets/text_widgets.h"
#include "framework/ui/kit/controls.h"

namespace murmel_app::ui::widgets {
namespace {

using testing::MountedView;
using vesk_ui::Element;

// The spec takes the caller's signal, not a fresh one, so a press on the drawn switch shows in the
// `sounds` the test still holds.
Element switch_control(std::string id, vesk_ui::Signal<bool> on) {
  vesk_ui::kit::SwitchSpec spec{std::move(id), "Interaction sounds", false, nullptr, on};
  return vesk_ui::kit::kit_switch(std::move(spec));
}

// Both tests draw this one card, and the stored images depend on all of it: changing a label, a
// row or the padding here calls for new images in both palettes.
Element sample_card(const view::WindowPalette& palette, vesk_ui::Signal<bool> sounds) {
  const std::uint32_t keys[] = {key_value(murmel::NamedKey::RightOption), key_value(murmel::NamedKey::Space)};
  std::vector<Element> rows;
  rows.push_back(list_row(std::nullopt, "Dictate", std::string("Hold to talk"), keycap_row(keys, 0, palette), palette));
  rows.push_back(list_row(std::nullopt, "Account", std::nullopt,
                          button("Sign in", std::nullopt, press_action([] {}), ButtonColouring::Primary, palette), palette));
  rows.push_back(list_row(std::nullopt, "Interaction sounds", std::nullopt, switch_control("sounds", sounds), palette));
  Element card = section_card(std::string("General"), std::move(rows), palette);
  return Element::set_name(view::padding(std::move(card), 16.0f, 16.0f), "sample");
}

TEST(RenderedWidgetsTest, ASectionCardDrawsAsStoredInBothPalettes) {
  struct Case {
    const view::WindowPalette* palette;
    const char* file;
  };
  for (const Case& c : {Case{&view::LIGHT_PALETTE, "section_card_light.png"},
                        Case{&view::DARK_PALETTE, "section_card_dark.png"}}) {
    const vesk_ui::Signal<bool> sounds(true);
    // The rendered image takes its size from these numbers, so each stored PNG has to be 360 by
    // 240; another size fails before a single pixel is compared.
    MountedView view(*c.palette, sample_card(*c.palette, sounds), 360.0f, 240.0f);
    testing::expect_matches_stored_image(view.render(), c.file);
  }
}

TEST(RenderedWidgetsTest, ASwitchToggledByAPressRedrawsInTheOtherState) {
  // Starts off, so that the press has to turn it on; the signal is const here, yet its value
  // changes through the copy the switch holds.
  const vesk_ui::Signal<bool> sounds(false);
  MountedView view(view::LIGHT_PALETTE, sample_card(view::LIGHT_PALETTE, sounds), 360.0f, 240.0f);
  // This reference points into the view's current frame, so it is good only until the next press
  // or frame.
  const vesk_ui::LayoutNode& track = view.node("sounds.thumb");
  // Just inside the track's start: the white knob while off, the accent track once on.
  const float x = track.x0 + 6.0f;
  const float y = (track.y0 + track.y1) / 2.0f;
  const std::array<std::uint8_t, 4> off = view.render().pixel(x, y);
  EXPECT_EQ(off, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));

  view.press("sounds");
  EXPECT_TRUE(sounds.get_untracked());
  // Looked up afresh, because the press built a new frame and `track` belonged to the old one.
  const vesk_ui::LayoutNode& toggled = view.node("sounds.thumb");
  const std::array<std::uint8_t, 4> on = view.render().pixel(toggled.x0 + 6.0f, (toggled.y0 + toggled.y1) / 2.0f);
  // Compared exactly, without the tolerance the stored images get, so the sampled point has to lie
  // clear of blended edges.
  EXPECT_EQ(on, (std::array<std::uint8_t, 4>{0x00, 0xc2, 0xa8, 255}));
}

}  // namespace
}  // namespace murmel_app::ui::widgets
