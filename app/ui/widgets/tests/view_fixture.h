#pragma once
// What the view tests share. `Layout` lays one built element out under a theme, without any
// runtime, for builders that are plain functions. `MountedView` mounts one element in a product
// root without a window, under a palette's theme, runs its frames and answers by element name:
// the laid-out size, the style, the texts, the children, and presses through the element's press
// handler; it also draws the last frame on the CPU raster for image comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/view/window_palette.h"
#include "framework/app/product_root/product_root.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/theme/theme.h"

namespace murmel_app::ui::widgets::testing {

// A literal colour, or (-1, -1, -1, -1) for any other colour value, so a mismatch shows.
view::Colour fixed_colour(const vesk_ui::ColorValue& value);

// The texts of the Text elements of a tree, depth first.
std::vector<std::string> texts_of(const vesk_ui::Element& tree);

// Whether `text` is one of `texts` exactly.
inline bool has_text(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The first element of the tree named `name`, depth first; fails the test when there is none.
const vesk_ui::Element& element_named(const vesk_ui::Element& tree, std::string_view name);

// Calls the element's press handler as a pointer press would; fails the test when it has none.
void press(const vesk_ui::Element& element);

class Layout {
 public:
  // `tree` laid out at the origin within `width` × `height` points.
  Layout(const vesk_ui::Element& tree, vesk_ui::ThemeHandle theme, float width = 640.0f, float height = 480.0f);

  const vesk_ui::LayoutNode& root() const { return root_; }
  // The laid-out node keyed `name`; fails the test when there is none.
  const vesk_ui::LayoutNode& node(std::string_view name) const;
  const vesk_ui::Element& element(std::string_view name) const { return element_named(tree_, name); }

 private:
  const vesk_ui::Element& tree_;
  vesk_ui::LayoutNode root_;
};

class MountedView {
 public:
  // Mounts `element` in a box of `width` × `height` points whose theme is the palette's
  // application theme, below the unsized control skin of the palette (as in the settings body),
  // and runs the first frame.
  MountedView(const view::WindowPalette& palette, vesk_ui::Element element, float width = 640.0f,
              float height = 480.0f);
  ~MountedView();
  MountedView(const MountedView&) = delete;
  MountedView& operator=(const MountedView&) = delete;

  // Re-runs the regions whose Signals changed, then lays the frame out again.
  void frame();

  // The mounted tree as the host holds it (regions replaced by their content).
  const vesk_ui::Element& tree() const;
  bool has(std::string_view name) const;
  const vesk_ui::Element& element(std::string_view name) const { return element_named(tree(), name); }
  // The laid-out node keyed `name` in the last frame; fails the test when there is none.
  const vesk_ui::LayoutNode& node(std::string_view name) const;
  // Presses the element named `name`, then runs a frame.
  void press(std::string_view name);

  // The last frame drawn on the CPU raster over the palette's background: RGBA8, row by row.
  struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    std::array<std::uint8_t, 4> pixel(float x, float y) const;
  };
  Image render() const;


 private:
  view::WindowPalette palette_;
  float width_ = 0.0f;
  float height_ = 0.0f;
  vesk_app::ProductRoot root_;
  std::optional<vesk_app::UiFrame> frame_;
};

// Compares `image` with the PNG stored under app/ui/widgets/tests/data: the same size, and every
// channel of every pixel within the CPU raster's rounding, but for a few pixels of text edges.
// With MURMEL_UPDATE_IMAGES set in the environment the image is stored instead.
void expect_matches_stored_image(const MountedView::Image& image, std::string_view file_name);

}  // namespace murmel_app::ui::widgets::testing
