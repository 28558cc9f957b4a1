#include <gtest/gtest.h>

#include <cmath>

#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/image_placement.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

using testing::coordinate_image;
using testing::Pixel;
using testing::pixel_at;
using vesk_ui::GradientStop;
using vesk_ui::PaintOp;

using testing::kBlue;
using testing::kBluePixel;
using testing::kRed;
using testing::kRedPixel;

PaintOp::GradientRect gradient(float x0, float y0, float x1, float y1, std::uint8_t radial,
                               std::vector<GradientStop> stops) {
  return {0, 0, 10, 1, 0, x0, y0, x1, y1, radial, std::move(stops)};
}

TEST(Gradients, DegenerateExtents) {
  const std::vector<GradientStop> stops{{0, kRed}, {1, kBlue}};
  SoftwareCanvas linear = testing::transparent_canvas(10, 1);
  linear.draw_ops({{gradient(3, 0, 3, 0, 0, stops)}});
  EXPECT_TRUE(std::all_of(linear.pixels.begin(), linear.pixels.end(), [](std::uint8_t b) { return b == 0; }));
  SoftwareCanvas radial = testing::transparent_canvas(10, 1);
  radial.draw_ops({{gradient(3, 0, 3, 0, 1, stops)}});
  for (std::uint32_t x = 0; x < 10; ++x) EXPECT_EQ(pixel_at(radial, x, 0), kBluePixel) << x;
}

TEST(Gradients, StopPreparationAndSampling) {
  // Equal offsets: the first colour below the offset, the second from it on.
  const auto equal = vesk_vector::prepare_stops(std::vector<GradientStop>{{0.5f, kRed}, {0.5f, kBlue}});
  EXPECT_EQ(vesk_vector::gradient_color(equal, 0.4999f), kRed);
  EXPECT_EQ(vesk_vector::gradient_color(equal, 0.5f), kBlue);
  SoftwareCanvas canvas = testing::transparent_canvas(10, 1);
  canvas.draw_ops({{gradient(0, 0, 10, 0, 0, {{0.5f, kRed}, {0.5f, kBlue}})}});
  EXPECT_EQ(pixel_at(canvas, 4, 0), kRedPixel);
  EXPECT_EQ(pixel_at(canvas, 5, 0), kBluePixel);

  const auto sorted = vesk_vector::prepare_stops(std::vector<GradientStop>{{1.2f, kRed}, {-0.3f, kBlue}});
  EXPECT_EQ(sorted, (std::vector<GradientStop>{{0.0f, kBlue}, {1.0f, kRed}}));
  // A NaN offset would break the sort's ordering; it is taken as 0.
  const auto nan = vesk_vector::prepare_stops(std::vector<GradientStop>{{1.0f, kBlue}, {NAN, kRed}});
  EXPECT_EQ(nan, (std::vector<GradientStop>{{0.0f, kRed}, {1.0f, kBlue}}));
  SoftwareCanvas drawn = testing::transparent_canvas(10, 1);
  drawn.draw_ops({{gradient(0, 0, 10, 0, 0, {{1.0f, kBlue}, {NAN, kRed}})}});
  EXPECT_GT(pixel_at(drawn, 0, 0)[0], 200);
  EXPECT_GT(pixel_at(drawn, 9, 0)[2], 200);
}

TEST(Gradients, FillsOnlyTheRoundedRectWithStraightInterpolation) {
  SoftwareCanvas canvas = testing::transparent_canvas(8, 8);
  PaintOp::GradientRect op{0, 0, 8, 8, 4, 0, 0, 8, 0, 0, {{0, {1, 0, 0, 0}}, {1, {1, 0, 0, 1}}}};
  canvas.draw_ops({{op}});
  EXPECT_EQ(pixel_at(canvas, 0, 0)[3], 0);  // outside the rounded corner
  // Half way the alpha is half, and the colour stays red: straight values are interpolated.
  const Pixel middle = pixel_at(canvas, 4, 4);
  EXPECT_EQ(middle[0], 255);
  EXPECT_NEAR(middle[3], 0.5625 * 255, 1.0);
}

TEST(ImageSampling, BilinearAtATexelCentreIsThatTexel) {
  const CanvasImage image = coordinate_image(8, 8);
  const TexelRegion whole = texel_region(8, 8, {0, 0, 8, 8});
  EXPECT_EQ(whole, (TexelRegion{0, 0, 7, 7}));
  EXPECT_EQ(sample_image(image, whole, false, 3.5f, 4.5f), premultiplied_unit(image.pixels.data() + (4 * 8 + 3) * 4));
  EXPECT_EQ(sample_image(image, whole, true, 3.9f, 4.1f), premultiplied_unit(image.pixels.data() + (4 * 8 + 3) * 4));
  // Half way between two texels takes half of each; a region keeps taps inside it.
  EXPECT_FLOAT_EQ(sample_image(image, whole, false, 4.0f, 4.5f).r, 35.0f / 255.0f);
  EXPECT_FLOAT_EQ(sample_image(image, texel_region(8, 8, {0, 0, 3.2f, 8}), false, 6.0f, 0.5f).r, 30.0f / 255.0f);
}

TEST(ImagePlacement, FitCellsAndTiles) {
  PaintOp::ImageRect op;
  op.x = 0, op.y = 0, op.w = 4, op.h = 4, op.position = {0.5f, 0.5f}, op.scale_x = 1;
  op.fit = 1;  // contain a 4 x 2 image: the destination shrinks, centred
  EXPECT_EQ(fit_image(op, {4, 2}).dest, (FloatRect{0, 1, 4, 2}));
  op.fit = 2;  // cover: the source is cropped, centred
  EXPECT_EQ(fit_image(op, {4, 2}).source, (FloatRect{1, 0, 2, 2}));

  // Nine-slice insets above half the image give half of it to each corner; the middles are empty.
  PaintOp::ImageRect sliced;
  sliced.w = 20, sliced.h = 20, sliced.slice = {8, 8, 8, 8}, sliced.scale_x = 1;
  const std::vector<ImageCell> corners = image_cells(sliced, {10, 10}, {10, 10});
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners[0], (ImageCell{{0, 0, 5, 5}, {0, 0, 5, 5}}));
  EXPECT_EQ(corners[3], (ImageCell{{15, 15, 5, 5}, {5, 5, 5, 5}}));

  // A 1000-unit axis tiled by a 1-unit tile: at most 256 tiles, each 1000 / 256 long.
  const std::vector<TilePiece> tiles = tile_axis(1000, 1, 0, 1);
  ASSERT_EQ(tiles.size(), 256u);
  EXPECT_FLOAT_EQ(tiles[1].start, 3.90625f);
  EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), [](const TilePiece& t) { return t.length == 3.90625f; }));
  // The last tile is cut and shows the same fraction of the source.
  EXPECT_EQ(tile_axis(2.5f, 1, 0, 4).back(), (TilePiece{2, 0.5f, 0, 2}));
  PaintOp::ImageRect tiled;
  tiled.w = 1000, tiled.h = 1, tiled.sw = 1, tiled.sh = 1, tiled.slice_fill = 1, tiled.scale_x = 1;
  EXPECT_EQ(image_cells(tiled, {2, 2}, {2, 2}).size(), 256u);
  // A logical size halves the source of each tile in pixels for a 2x image.
  EXPECT_EQ(image_cells(tiled, {4, 4}, {2, 2})[0].source, (FloatRect{0, 0, 2, 2}));
}

PaintOp::ImageRect image_op(float x, float y, float w, float h) {
  PaintOp::ImageRect op;
  op.x = x, op.y = y, op.w = w, op.h = h, op.opacity = 1, op.scale_x = 1, op.src = "img", op.tint = {1, 1, 1, 1};
  op.nearest = 1;
  return op;
}

// The texel a drawn pixel came from, by its colour (see coordinate_image), or (-1, -1) when empty.
std::array<int, 2> texel_of(const SoftwareCanvas& canvas, std::uint32_t x, std::uint32_t y) {
  const Pixel p = pixel_at(canvas, x, y);
  if (p[3] == 0) return {-1, -1};
  return {p[0] / 10, p[1] / 10};
}

TEST(ImagePlacement, RotatedMirroredAndTexturedTriangles) {
  SoftwareCanvas canvas = testing::transparent_canvas(20, 20);
  canvas.images.emplace("img", coordinate_image(4, 2));
  PaintOp::ImageRect turned = image_op(10, 10, 4, 2);
  turned.rotation_deg = 90;
  canvas.draw_ops({{turned}});
  // The box is 2 wide and 4 high round the centre (12, 11); the image's top-left lands top-right.
  std::size_t covered = 0;
  for (std::size_t i = 3; i < canvas.pixels.size(); i += 4) covered += canvas.pixels[i] != 0;
  EXPECT_EQ(covered, 8u);
  EXPECT_EQ(texel_of(canvas, 12, 9), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(texel_of(canvas, 12, 12), (std::array<int, 2>{3, 0}));
  EXPECT_EQ(texel_of(canvas, 11, 9), (std::array<int, 2>{0, 1}));

  SoftwareCanvas mirrored = testing::transparent_canvas(4, 1);
  mirrored.images.emplace("img", coordinate_image(4, 1));
  PaintOp::ImageRect flip = image_op(0, 0, 4, 1);
  flip.scale_x = -1;
  mirrored.draw_ops({{flip}});
  EXPECT_EQ(texel_of(mirrored, 0, 0), (std::array<int, 2>{3, 0}));
  EXPECT_EQ(texel_of(mirrored, 3, 0), (std::array<int, 2>{0, 0}));

  // The logical size stretches a 4 x 4 image drawn at 2 x 2 units over a 4 x 4 destination.
  SoftwareCanvas dense = testing::transparent_canvas(4, 4);
  dense.images.emplace("img", coordinate_image(4, 4));
  dense.image_sizes.emplace("img", std::array<float, 2>{2, 2});
  PaintOp::ImageRect part = image_op(0, 0, 4, 4);
  part.sw = 1, part.sh = 1;  // the top-left logical unit: 2 x 2 texels
  dense.draw_ops({{part}});
  EXPECT_EQ(texel_of(dense, 3, 3), (std::array<int, 2>{1, 1}));

  // Half of a square through the diagonal, textured by nearest texels at half opacity.
  SoftwareCanvas tri = testing::transparent_canvas(4, 4);
  tri.images.emplace("img", coordinate_image(4, 4));
  tri.draw_ops({{PaintOp::ImageTri{0.5f, "img", {0, 0}, {4, 0}, {0, 4}, {0, 0}, {4, 0}, {0, 4}, {1, 1, 1, 1}}}});
  EXPECT_EQ(pixel_at(tri, 2, 1)[3], 128);
  EXPECT_EQ(texel_of(tri, 2, 1), (std::array<int, 2>{2, 1}));
  EXPECT_EQ(pixel_at(tri, 3, 3)[3], 0);
  // A missing key draws nothing, nor does an image whose bytes do not match its size.
  SoftwareCanvas missing = testing::transparent_canvas(4, 4);
  missing.draw_ops({{image_op(0, 0, 4, 4)}});
  EXPECT_EQ(pixel_at(missing, 1, 1)[3], 0);
  missing.images.emplace("img", CanvasImage{std::vector<std::uint8_t>(4, 255), 4, 4});
  missing.draw_ops({{image_op(0, 0, 4, 4)}});
  EXPECT_EQ(pixel_at(missing, 1, 1)[3], 0);
}

}  // namespace
}  // namespace vesk_paint::software
