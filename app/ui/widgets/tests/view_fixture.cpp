/*
 * Builds, lays out and draws widgets for tests without a window, and reports lookups that find
 * nothing as test failures. A mounted view sets up its context, theme and fonts, builds the tree
 * once and keeps the latest frame; lookups of nodes and the drawing both read that frame. Signal
 * changes reach it when `frame()` runs, which a press does by itself. References to nodes
 * therefore last until the next frame. A drawn image can be sampled by pixel or compared with a
 * stored PNG.
 */
#include "app/ui/widgets/tests/view_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <variant>

#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/control_skin.h"
#include "framework/app/capture/capture_file.h"
#include "framework/app/capture/tests/capture_png.h"
#include "framework/app/product_root/region_update.h"
#include "framework/app/product_root/root_shutdown.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/testing/source_dir.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/ui/measure/tests/real_fonts.h"
#include "framework/math/colour.h"

namespace murmel_app::ui::widgets::testing {
namespace {

// A failed lookup still has to return a reference. The static object outlives the callers, so the
// test records its failure and carries on instead of reading a dangling element.
const vesk_ui::Element& missing_element() {
  static const vesk_ui::Element missing = vesk_ui::Element::with_name("(missing)");
  return missing;
}

const vesk_ui::LayoutNode& missing_node() {
  static const vesk_ui::LayoutNode missing;
  return missing;
}

// Adds an element's own text before its children's, which gives the depth-first order that tests
// compare against.
void collect_texts(const vesk_ui::Element& element, std::vector<std::string>& out) {
  if (const auto* text = std::get_if<vesk_ui::ElementKind::Text>(&element.kind.value)) out.push_back(text->value);
  for (const vesk_ui::Element& child : element.children) collect_texts(child, out);
}

const vesk_ui::LayoutNode& find_node(const vesk_ui::LayoutNode& root, std::string_view name) {
  const vesk_ui::LayoutNode* found = vesk_ui::find_layout_node_by_key(root, name);
  if (found != nullptr) return *found;
  ADD_FAILURE() << "no laid-out node " << name;
  return missing_node();
}

}  // namespace

// The negative channels lie outside the 0 to 1 range of a real colour, so the result cannot pass
// for an expected one.
view::Colour fixed_colour(const vesk_ui::ColorValue& value) {
  const auto* fixed = std::get_if<vesk_ui::ColorValue::Fixed>(&value.value);
  return fixed != nullptr ? fixed->value : view::Colour{-1.0f, -1.0f, -1.0f, -1.0f};
}

std::vector<std::string> texts_of(const vesk_ui::Element& tree) {
  std::vector<std::string> texts;
  collect_texts(tree, texts);
  return texts;
}

// The result refers into `tree`, so the tree has to outlive it; a tree built inside the call
// expression would be gone after the statement.
const vesk_ui::Element& element_named(const vesk_ui::Element& tree, std::string_view name) {
  const vesk_ui::Element* found = vesk_ui::find_element_by_key(tree, name);
  if (found != nullptr) return *found;
  ADD_FAILURE() << "no element " << name;
  return missing_element();
}

void press(const vesk_ui::Element& element) {
  // The cast is unchecked: the press slot has to hold a `PressHandler`. An empty slot stays null
  // through the cast and is caught just below.
  const auto handler = std::static_pointer_cast<const vesk_ui::PressHandler>(element.handlers().press);
  if (!handler) {
    ADD_FAILURE() << "no press handler on " << element.name_text();
    return;
  }
  (void)(*handler)(vesk_ui::PressArgument{});
}

// Keeps a reference to `tree`, not a copy, so the caller's element has to live as long as the
// Layout for `element()` to work. The cache is local, so nothing measured for an earlier Layout is
// reused.
Layout::Layout(const vesk_ui::Element& tree, vesk_ui::ThemeHandle theme, float width, float height) : tree_(tree) {
  vesk_ui::LayoutCache cache;
  root_ = vesk_ui::layout_dispatch(tree, tree.style, theme, cache, vesk_ui::LayoutConstraint{0.0f, width, 0.0f, height},
                                   0.0f, 0.0f);
}

const vesk_ui::LayoutNode& Layout::node(std::string_view name) const { return find_node(root_, name); }

MountedView::MountedView(const view::WindowPalette& palette, vesk_ui::Element element, float width, float height)
    : palette_(palette), width_(width), height_(height), root_(vesk_app::product_root_new("view-test")) {
  auto theme = std::make_shared<const vesk_ui::theme::Theme>(theme::app_theme(palette));
  // Setups find the theme and the skin in their context, as under the settings body.
  root_.context_providers.push_back([theme, palette](vesk_ui::ContextFrame& frame) {
    // The provider holds the theme by shared pointer and the palette by value, so it does not
    // depend on the constructor's arguments still existing when it is called.
    frame[vesk::type_identity<vesk_ui::theme::Theme>()] = theme;
    vesk_ui::kit::provide_recipe(frame, std::make_shared<const theme::ControlSkin>(theme::ControlSkinRecord{0, 0.0f, 0.0f, palette}));
  });
  // The box gives the element a fixed size to lay out in and carries the theme in its style,
  // beside the one the context provides.
  vesk_ui::Element box = vesk_ui::Element::with_name("view-test");
  box.style.set_width(width);
  box.style.set_height(height);
  box.style.set_theme(theme);
  box.children.push_back(std::move(element));
  root_.logical_width = width;
  root_.logical_height = height;
  root_.root_element = std::move(box);
  // Measured and drawn in the face a window uses, as the program does; without it every text
  // would be the cell font's estimate and capitals.
  auto fonts = vesk_ui::testing::real_font_stack();
  EXPECT_TRUE(fonts.has_value()) << fonts.error();
  // Has to come before the build below, so that the first layout already measures with these
  // fonts. If loading failed, the test is marked failed but mounting goes on.
  if (fonts) root_.fonts = std::move(*fonts);
  vesk_app::ui_host_ensure_built(root_);
  EXPECT_TRUE(root_.mounted) << "the view did not mount";
  frame_ = vesk_app::UiHost::build_frame(root_.ui_host);
}

// The root is shut down while all the members still exist; they are destroyed after this body.
MountedView::~MountedView() { (void)vesk_app::shutdown_product_root(root_); }

// Regions are updated first, so the new frame is built from the changed tree. Replacing `frame_`
// ends the life of node references taken earlier.
void MountedView::frame() {
  vesk_app::update_root_regions(root_);
  frame_ = vesk_app::UiHost::build_frame(root_.ui_host);
}

const vesk_ui::Element& MountedView::tree() const {
  if (root_.ui_host.root_element) return *root_.ui_host.root_element;
  ADD_FAILURE() << "nothing mounted";
  return missing_element();
}

bool MountedView::has(std::string_view name) const { return vesk_ui::find_element_by_key(tree(), name) != nullptr; }

const vesk_ui::LayoutNode& MountedView::node(std::string_view name) const {
  if (!frame_ || frame_->roots.empty()) {
    ADD_FAILURE() << "no frame";
    return missing_node();
  }
  // A frame can have several roots, and the first match in their order wins.
  for (const vesk_ui::LayoutNode& root : frame_->roots) {
    if (const vesk_ui::LayoutNode* found = vesk_ui::find_layout_node_by_key(root, name)) return *found;
  }
  return find_node(frame_->roots.front(), name);
}

void MountedView::press(std::string_view name) {
  // Qualified, because inside the class a bare `press` would find this member and not the free
  // function.
  testing::press(element(name));
  frame();
}

std::array<std::uint8_t, 4> MountedView::Image::pixel(float x, float y) const {
  const auto column = static_cast<std::size_t>(x);
  const auto line = static_cast<std::size_t>(y);
  // A point past the edge gives transparent black, which differs from any opaque colour a test
  // expects.
  if (column >= width || line >= height) return {0, 0, 0, 0};
  const std::size_t at = (line * width + column) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// Draws at one pixel per point, rounding the view's size to whole pixels.
MountedView::Image MountedView::render() const {
  const auto width = static_cast<std::uint32_t>(std::lround(width_));
  const auto height = static_cast<std::uint32_t>(std::lround(height_));
  auto canvas = vesk_paint::software::SoftwareCanvas::make(width, height);
  canvas.set_font_stack(root_.ui_host.text_context);
  const view::Colour& back = palette_.background;
  const std::uint32_t fill = vesk_math::pack_rgba8(back.r, back.g, back.b, back.a);
  // The background goes in first, since the ops are drawn over it. The lowest byte of `fill`
  // becomes the first channel: 0xff332211 is stored as 11, 22, 33, ff.
  for (std::size_t at = 0; at + 3 < canvas.pixels.size(); at += 4) {
    for (std::size_t channel = 0; channel < 4; ++channel) {
      canvas.pixels[at + channel] = static_cast<std::uint8_t>(fill >> (8 * channel));
    }
  }
  if (frame_) canvas.draw_ops(frame_->ops);
  return Image{width, height, std::move(canvas.pixels)};
}

namespace {

std::filesystem::path stored_image_path(std::string_view file_name) {
  return std::filesystem::path(vesk_testing::source_dir()) / "app/ui/widgets/tests/data" / file_name;
}

// Text edges may land a little differently with another build of the font libraries.
constexpr int CHANNEL_TOLERANCE = 2;
// For an image of 360 by 240, or 86400 pixels, up to 432 may differ.
constexpr double MOST_DIFFERING_SHARE = 0.005;

}  // namespace

void expect_matches_stored_image(const MountedView::Image& image, std::string_view file_name) {
  const std::filesystem::path path = stored_image_path(file_name);
  // Being set is what counts, not the value: even `MURMEL_UPDATE_IMAGES=0` stores the image and
  // compares nothing.
  if (std::getenv("MURMEL_UPDATE_IMAGES") != nullptr) {
    auto png = vesk_app::encode_rgba8_png(image.rgba, image.width, image.height);
    ASSERT_TRUE(png.has_value()) << png.error();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return;
  }
  const std::optional<vesk_app::testing::DecodedPng> stored = vesk_app::testing::decode_png_file(path);
  ASSERT_TRUE(stored.has_value()) << "no stored image " << path;
  // Both sizes have to match before the loop, which uses offsets of `image` to index the stored
  // pixels.
  ASSERT_EQ(stored->width, image.width);
  ASSERT_EQ(stored->height, image.height);
  std::size_t differing = 0;
  for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
    for (std::size_t channel = 0; channel < 4; ++channel) {
      // Widened to int so that the difference can go negative: 10 against 12 still passes, 10
      // against 13 counts.
      if (std::abs(int{image.rgba[at + channel]} - int{stored->pixels[at + channel]}) > CHANNEL_TOLERANCE) {
        ++differing;
        // One channel is enough; leaving the loop here counts a pixel once however many of its
        // channels differ.
        break;
      }
    }
  }
  const double share = static_cast<double>(differing) / static_cast<double>(std::size_t{image.width} * image.height);
  EXPECT_LE(share, MOST_DIFFERING_SHARE) << differing << " pixels differ from " << file_name;
}

}  // namespace murmel_app::ui::widgets::testing
