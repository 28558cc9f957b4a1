/*
 * Puts one box of a known extent into a fresh rig and asks content_size for the window size under
 * each auto-size mode, with 360 by 400 as the description's size. An axis that follows the content
 * takes the box's extent up to that limit, and the other axis keeps the described value. The call
 * also writes its result into the UI host, so each case needs its own rig.
 */
#include "framework/app/host_window/content_size.h"

#include <gtest/gtest.h>

#include "framework/app/surface_frame/tests/frame_rig.h"

namespace {

using namespace vesk_app;
using vesk_app::testing::box;

TEST(ContentSize, TheAxesThatFollowTheContentTakeItsExtentWithinTheSpec) {
  struct Case {
    std::uint8_t mode;
    float content_width, content_height;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  };
  const Case cases[] = {
      {kAutoSizeHeight, 100.0F, 120.0F, std::pair{360u, 120u}},
      {kAutoSizeWidth, 100.0F, 120.0F, std::pair{100u, 400u}},
      {kAutoSizeBoth, 100.5F, 120.9F, std::pair{100u, 120u}},  // truncated
      {kAutoSizeBoth, 500.0F, 900.0F, std::pair{360u, 400u}},  // the window description's size is the most
      {kAutoSizeOff, 100.0F, 120.0F, std::nullopt},
  };
  for (const Case& c : cases) {
    vesk_app::testing::FrameRig rig(10.0F, 10.0F);
    std::vector<vesk_ui::Element> children;
    children.push_back(box(c.content_width, c.content_height));
    rig.show(vesk_ui::element_with_children(std::move(children)));
    EXPECT_EQ(content_size(rig.root, 360, 400, c.mode), c.size) << int(c.mode) << " " << c.content_width;
    if (c.size) {
      EXPECT_EQ(rig.root.ui_host.width, static_cast<float>(c.size->first));
      EXPECT_EQ(rig.root.ui_host.height, static_cast<float>(c.size->second));
    }
  }
}

TEST(ContentSize, NoMountedTreeGivesNoSize) {
  // The host starts at 10 by 10; without a root element the call must leave that size as it was.
  vesk_app::testing::FrameRig rig(10.0F, 10.0F);
  UiHost::set_root_element(rig.root.ui_host, std::nullopt);
  EXPECT_EQ(content_size(rig.root, 360, 400, kAutoSizeBoth), std::nullopt);
  EXPECT_EQ(rig.root.ui_host.width, 10.0F);
}

}  // namespace
