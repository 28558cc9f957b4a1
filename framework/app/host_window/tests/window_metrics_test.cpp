/*
 * Checks how a window's geometry becomes UI scale, logical size and the caret area handed to the
 * input method. The first tests pass geometry in directly or through a fake presenter; the later
 * ones build a focused text field by hand, run sync_ime_caret_area and read the requests that the
 * fake shell recorded. That function remembers in ime_allowed what it last told the shell, so
 * repeated calls need not send the same switch again.
 */
#include "framework/app/host_window/window_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/ui/layout/tests/text_input_double.h"

namespace vesk_app {
namespace {

// A scale that is zero, negative, NaN or infinite becomes 1, since sizes are divided by it. The
// geometry itself is stored even then.
TEST(WindowMetrics, UiScaleFromTheGeometry) {
  struct Case {
    double scale;
    float expected;
  };
  const Case cases[] = {{2.0, 2.0F}, {0.0, 1.0F}, {-1.5, 1.0F}, {std::nan(""), 1.0F},
                        {std::numeric_limits<double>::infinity(), 1.0F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    HostWindow window = new_host_window(WindowSpec{});
    const WindowGeometry geometry{c.scale, 60.0, 10, 10, true};
    apply_display_metrics(window, geometry);
    EXPECT_EQ(window.ui_scale, c.expected);
    EXPECT_EQ(window.stored_geometry.width_px, 10u);
  }
}

// The logical size is pixels divided by scale, so 801 / 2 = 400.5, but at least 1: a single pixel
// at scale 2 gives 1 and not 0.5. A zero side or a geometry marked invalid changes nothing.
TEST(WindowMetrics, RefreshSetsTheLogicalSizeAndNoInsets) {
  struct Case {
    WindowGeometry geometry;
    float width, height;  // 0: left alone
  };
  const Case cases[] = {
      {{2.0, 60.0, 1, 1, true}, 1.0F, 1.0F},
      {{2.0, 60.0, 801, 600, true}, 400.5F, 300.0F},
      {{0.0, 60.0, 640, 480, true}, 640.0F, 480.0F},
      {{2.0, 60.0, 0, 600, true}, 0.0F, 0.0F},
      {{2.0, 60.0, 640, 480, false}, 0.0F, 0.0F},
  };
  FakeEventLoop shell;
  const NativeWindow native = *shell.create_window(WindowRequest{});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.geometry.width_px << " x " << c.geometry.height_px);
    HostWindow window = new_host_window(WindowSpec{});
    window.native_window = native;
    // Values that a refresh would overwrite, so an untouched host can be told from an updated one.
    window.product_root.ui_host.width = window.product_root.ui_host.height = 0.0F;
    window.product_root.ui_host.insets = {1, 2, 3, 4};
    window.presenter = CpuPresenterUnsized{presenter_fakes::cpu_presenter(native, std::make_shared<presenter_fakes::ShownFrames>(), c.geometry)};
    // Succeeds also for the rows that change nothing; an unusable geometry is not an error.
    ASSERT_TRUE(refresh_window_metrics(window));
    EXPECT_EQ(window.product_root.ui_host.width, c.width);
    EXPECT_EQ(window.product_root.ui_host.height, c.height);
    const bool applied = c.width != 0.0F;
    const std::array<float, 4> insets = applied ? std::array<float, 4>{} : std::array<float, 4>{1, 2, 3, 4};
    EXPECT_EQ(window.product_root.ui_host.insets, insets);
  }
}

// The area starts 2 logical units right of the caret and is 2 wide: at scale 2, x = (10 + 2) * 2 =
// 24 and the width is 4. Fractions are dropped in the second row, where a line height of 0 still
// gives a height of 1. A NaN scale counts as 1.
TEST(WindowMetrics, CaretAreaInPhysicalPixels) {
  EXPECT_EQ(ime_caret_rect(10.0F, 5.0F, 20.0F, 2.0F), (PixelRect{24, 10, 4, 40}));
  EXPECT_EQ(ime_caret_rect(10.25F, 5.25F, 0.0F, 1.0F), (PixelRect{12, 5, 2, 1}));
  EXPECT_EQ(ime_caret_rect(-10.0F, -5.0F, 20.0F, std::nanf("")), (PixelRect{-8, -5, 2, 20}));
}

// A window whose tree holds one text input "field" laid out at (30, 40), 200 x 24.
struct ImeRig {
  FakeEventLoop shell;
  HostWindow window = new_host_window(WindowSpec{});
  WindowTextField field;

  ImeRig() { window.native_window = *shell.create_window(WindowRequest{}); }

  // Fills in by hand what a layout pass and a focus change would leave behind. The element, the
  // layout node, the focused key and the bound name must all say "field", because the lookup goes
  // through these names. The caret is an index into the text.
  void lay_out(const std::string& text, bool secure, std::size_t caret) {
    vesk_ui::TextInputValue record;
    record.value = text;
    auto widget = std::make_shared<vesk_ui::testing::TextInputDouble>(std::move(record));
    vesk_ui::Style style;
    style.set_font_size(16.0F);
    if (secure) style.text_input_mut()->input_type = static_cast<std::uint8_t>(vesk_ui::InputType::Password);
    vesk_ui::Element element(vesk_ui::ElementKind{vesk_ui::ElementKind::Leaf{widget}});
    element.name = vesk_ui::make_shared_text("field");
    element.style = style;
    vesk_ui::Element tree = vesk_ui::Element::with_name("root");
    tree.children.push_back(std::move(element));
    UiHostState& host = window.product_root.ui_host;
    host.root_element = std::move(tree);
    vesk_ui::LayoutNode node;
    node.kind = vesk_ui::ElementKind{vesk_ui::ElementKind::Leaf{widget}};
    node.key = vesk_ui::make_shared_text("field");
    node.style = style;
    node.x0 = 30.0F;
    node.y0 = 40.0F;
    node.x1 = 230.0F;
    node.y1 = 64.0F;
    host.frame.last_roots = {node};
    host.focused_text_input_key = "field";
    field.editor = vesk_ui::text_editor_new(text, {});
    // With cursor and anchor equal, the selection is empty.
    field.editor.cursor = field.editor.anchor = caret;
    field.bound_name = "field";
  }
  std::vector<std::string> ime_requests() const {
    std::vector<std::string> found;
    for (const auto& request : shell.requests()) {
      // Drops the other requests, such as redraws, so the tests can compare whole lists.
      if (request.starts_with("set_ime")) found.push_back(request);
    }
    return found;
  }
};

// No field has focus, so the first call switches the input method off and clears the flag; the
// second finds it cleared and sends nothing.
TEST(WindowMetrics, FocusLeavingTheFieldsTurnsTheImeOffOnce) {
  ImeRig rig;
  rig.window.ime_allowed = true;
  rig.window.own_ime = false;
  sync_ime_caret_area(rig.shell.main_queue(), rig.window, rig.field);
  sync_ime_caret_area(rig.shell.main_queue(), rig.window, rig.field);
  EXPECT_EQ(rig.ime_requests(), (std::vector<std::string>{"set_ime_allowed 1 false"}));
  EXPECT_FALSE(rig.window.ime_allowed);
}

TEST(WindowMetrics, TheCaretIsMeasuredOnTheBulletsOfASecureField) {
  const std::string text = "wWw";
  for (const bool secure : {false, true}) {
    SCOPED_TRACE(secure);
    ImeRig rig;
    rig.lay_out(text, secure, 3);
    sync_ime_caret_area(rig.shell.main_queue(), rig.window, rig.field);
    // Scale 1, the same as in the ime_caret_rect call below; the expected area is worked out in
    // the same units.
    const HostTextWindow text_window{rig.window.product_root, rig.field, 1.0};
    const auto geometry = text_field_geometry(text_window, "field");
    ASSERT_TRUE(geometry);
    // The caret stands after the third character, so its x is the field's text origin plus the
    // width of the whole text, measured on bullets when the field is secure.
    const float caret = geometry->origin_x +
                        text_x_offset(rig.window.product_root.ui_host.text_context, text, 3, geometry->font_size, secure);
    const PixelRect area = ime_caret_rect(caret, geometry->origin_y, geometry->line_height, 1.0F);
    EXPECT_EQ(rig.ime_requests(),
              (std::vector<std::string>{"set_ime_allowed 1 true",
                                        fmt::format("set_ime_cursor_area 1 {} {} {} {}", area.x, area.y, area.width,
                                                    area.height)}));
  }
  // The bullets are narrower than "wWw": the two areas differ.
  ImeRig plain, masked;
  plain.lay_out(text, false, 3);
  masked.lay_out(text, true, 3);
  sync_ime_caret_area(plain.shell.main_queue(), plain.window, plain.field);
  sync_ime_caret_area(masked.shell.main_queue(), masked.window, masked.field);
  // The last request is the cursor area. The loop above measures with text_x_offset itself, so it
  // would not notice if the secure flag had no effect there; this comparison does.
  EXPECT_NE(plain.ime_requests().back(), masked.ime_requests().back());
}

}  // namespace
}  // namespace vesk_app
