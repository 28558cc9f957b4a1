#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <vector>

#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
#include "framework/app/shell_x11/x11_visual.h"
#include "framework/app/shell_x11/x11_window.h"

namespace vesk_app {
namespace {

using x11_shell::VisualCandidate;

TEST(X11Visual, TheFirst32BitTrueColorVisualWithRoomForAlphaIsChosen) {
  const VisualCandidate rgb24{0x21, 24, TrueColor, 0xFF0000, 0xFF00, 0xFF};
  const VisualCandidate argb{0x40, 32, TrueColor, 0xFF0000, 0xFF00, 0xFF};
  const VisualCandidate argb_later{0x41, 32, TrueColor, 0xFF0000, 0xFF00, 0xFF};
  const VisualCandidate direct32{0x42, 32, DirectColor, 0xFF0000, 0xFF00, 0xFF};
  // 32 bits, but the colour takes the top byte: no alpha channel is left.
  const VisualCandidate colour_in_top_byte{0x43, 32, TrueColor, 0xFF000000, 0xFF0000, 0xFF00};
  struct Case {
    std::vector<VisualCandidate> candidates;
    std::optional<unsigned long> chosen;
  };
  const Case cases[] = {
      {{rgb24, argb, argb_later}, 0x40},
      {{direct32, colour_in_top_byte, argb_later}, 0x41},
      {{rgb24}, std::nullopt},
      {{direct32, colour_in_top_byte}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(x11_shell::argb_visual_of(c.candidates), c.chosen);
}

TEST_F(X11Shell, TransparentWindowsGetAnArgbVisualWithAColormapOfTheirOwn) {
  open_loop();
  // Xvfb offers 32-bit TrueColor visuals beside its 24-bit default.
  auto transparent = *loop_->create_window(ordinary_window_request("clear", {100.0, 100.0}, true, true));
  auto overlay = *loop_->create_window(overlay_window_request("overlay", {100.0, 30.0}));
  auto opaque = *loop_->create_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  const int screen = DefaultScreen(injector_);
  for (const auto& window : {transparent, overlay}) {
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(injector_, window->id(), &attributes), 0);
    EXPECT_EQ(attributes.depth, 32);
    EXPECT_NE(attributes.colormap, DefaultColormap(injector_, screen));
    EXPECT_TRUE(std::dynamic_pointer_cast<x11_shell::X11Window>(window)->has_alpha_visual());
  }
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(injector_, opaque->id(), &attributes), 0);
  EXPECT_EQ(attributes.depth, DefaultDepth(injector_, screen));
  EXPECT_EQ(XVisualIDFromVisual(attributes.visual), XVisualIDFromVisual(DefaultVisual(injector_, screen)));
  EXPECT_FALSE(std::dynamic_pointer_cast<x11_shell::X11Window>(opaque)->has_alpha_visual());
  // A window of depth 32 maps and reports its size like any other.
  transparent->set_visible(true);
  run_until([](const Events& e) { return !window_events_of<window_event::Resized>(e).empty(); });
  EXPECT_TRUE(transparent->is_visible());
}

}  // namespace
}  // namespace vesk_app
