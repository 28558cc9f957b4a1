/*
 * Checks the instances that draw_image_rect and draw_image_tri emit, without a GPU device. A table
 * answers the image lookups and logs each key, while CollectingEmission gathers the instances for
 * comparison field by field.
 */
#include "framework/gpu_render/ui_image_encoding.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>

#include "framework/gpu_render/tests/ui_program_harness.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::CollectingEmission;
using vesk_ui::PaintOp;

// An unknown key yields a default placement. `asked` keeps order and repeats, so a test can tell
// that a lookup took place even when nothing was drawn.
struct TableResolver : UiImageResolver {
  std::map<std::string, ImagePlacement, std::less<>> table;
  std::vector<std::string> asked;
  ImagePlacement resolve(std::string_view key) override {
    asked.emplace_back(key);
    const auto found = table.find(key);
    return found == table.end() ? ImagePlacement{} : found->second;
  }
};

// An 8 × 4 rectangle centred on (6, 5), with a 200 × 100 source.
PaintOp::ImageRect rect_op(std::string src) {
  PaintOp::ImageRect op;
  op.x = 2;
  op.y = 3;
  op.w = 8;
  op.h = 4;
  op.sw = 200;
  op.sh = 100;
  op.opacity = 1;
  op.scale_x = 1;
  op.src = std::move(src);
  op.tint = {1, 1, 1, 1};
  return op;
}

TEST(UiImageEncoding, ImageRectsResolveFirstAndEncodeTheirCells) {
  TableResolver images;
  images.table["pic"] = {.state = ImagePlacement::State::placed_with_display_size, .display_w = 100, .display_h = 50,
                         .texture_index = 3, .origin_x = 10, .origin_y = 20, .width = 200, .height = 100};
  {
    SCOPED_TRACE("opacity 0 and a missing key draw nothing, but both are resolved");
    CollectingEmission out;
    PaintOp::ImageRect clear = rect_op("pic");
    clear.opacity = 0;
    draw_image_rect(out, images, clear);
    draw_image_rect(out, images, rect_op("absent"));
    EXPECT_TRUE(out.instances.empty());
    EXPECT_EQ(images.asked, (std::vector<std::string>{"pic", "absent"}));
  }
  {
    SCOPED_TRACE("a source in display units becomes texels; the clamp bounds sit in the texture");
    CollectingEmission out;
    PaintOp::ImageRect op = rect_op("pic");
    // The display size is 100 × 50 for 200 × 100 texels, a factor of 2, so 50 × 50 becomes 100 ×
    // 100. From origin (10, 20) the last texel is (109, 119).
    op.sw = 50;
    op.sh = 50;
    op.nearest = 1;
    draw_image_rect(out, images, op);
    ASSERT_EQ(out.instances.size(), 1u);
    const UiInstance& got = out.instances[0];
    EXPECT_EQ(got.kind[0], K_IMAGE);
    EXPECT_EQ(got.kind[1], F_NEAREST);
    EXPECT_EQ(got.p2, (std::array<float, 4>{10, 20, 100, 100}));
    EXPECT_EQ(got.p3, (std::array<float, 4>{10, 20, 109, 119}));
    EXPECT_EQ(got.p1[3], 0.0f);
    EXPECT_EQ(got.rect, (std::array<float, 4>{2, 3, 10, 7}));
  }
  {
    SCOPED_TRACE("a quarter turn gets code 1 and the rotated bounds; a free angle gets -1");
    CollectingEmission out;
    PaintOp::ImageRect op = rect_op("pic");
    // Turned about (6, 5), the 8 × 4 rectangle becomes 4 × 8: x from 4 to 8, y from 1 to 9.
    op.rotation_deg = 90;
    draw_image_rect(out, images, op);
    op.rotation_deg = 30;
    draw_image_rect(out, images, op);
    ASSERT_EQ(out.instances.size(), 2u);
    EXPECT_EQ(out.instances[0].p1[3], 1.0f);
    EXPECT_EQ(out.instances[0].rect, (std::array<float, 4>{4, 1, 8, 9}));
    EXPECT_EQ(out.instances[1].p1[3], -1.0f);
  }
}

TEST(UiImageEncoding, TrianglesSkipDegenerateOnes) {
  TableResolver images;
  images.table["pic"] = {.state = ImagePlacement::State::placed, .texture_index = 1, .origin_x = 4, .origin_y = 8,
                         .width = 16, .height = 16};
  PaintOp::ImageTri op;
  op.opacity = 2;
  op.src = "pic";
  op.tint = {1, 1, 1, 1};
  // The three points lie on one line, so the area is 0; the image is looked up all the same.
  op.p0 = {0, 0};
  op.p1 = {4, 4};
  op.p2 = {8, 8};
  CollectingEmission out;
  draw_image_tri(out, images, op);
  EXPECT_TRUE(out.instances.empty());
  EXPECT_EQ(images.asked.size(), 1u);
  // Now the triangle has area. Its bounds end at y 7.5 and snap out to 8, opacity 2 is limited to
  // 1, and p3 holds uv2 followed by the texture origin (4, 8).
  op.p2 = {0.5f, 7.5f};
  op.uv2 = {3, 5};
  draw_image_tri(out, images, op);
  ASSERT_EQ(out.instances.size(), 1u);
  EXPECT_EQ(out.instances[0].kind[0], K_TRI);
  EXPECT_EQ(out.instances[0].kind[1], F_NEAREST);
  EXPECT_EQ(out.instances[0].rect, (std::array<float, 4>{0, 0, 4, 8}));
  EXPECT_EQ(out.instances[0].color[3], 1.0f);
  EXPECT_EQ(out.instances[0].p3, (std::array<float, 4>{3, 5, 4, 8}));
}

}  // namespace
