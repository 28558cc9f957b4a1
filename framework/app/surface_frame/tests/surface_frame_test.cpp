/*
 * Runs whole frame productions through a FrameRig and checks the report against the state left
 * behind. The usual pattern is to show an element tree, produce, change something in the rig and
 * produce again, so that the second result shows the effect of the change. The rig carries the
 * canvas, previous pixels, counters and present port from one production to the next, so the order
 * of calls matters within a test. Digest and pixel count are compared with references worked out
 * here from the canvas bytes. The overlay tests note the operation count first and read the added
 * operations from that index on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/surface_frame/tests/frame_rig.h"
#include "framework/app/window_text/window_text_field.h"
#include "framework/identity/blake3_hash.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/layout/tests/text_input_double.h"

namespace vesk_app {
namespace {

using testing::FrameRig;
using vesk_ui::Element;
using vesk_ui::PaintOp;

constexpr vesk_math::Srgba kRed{1.0F, 0.0F, 0.0F, 1.0F};
constexpr vesk_math::Srgba kBlue{0.0F, 0.0F, 1.0F, 1.0F};

// Produces a frame that is expected to succeed. A failure is recorded without ending the test, and
// the caller then goes on with a default report, whose frame sequence is 0. The rig comes by
// reference because its extraction callback holds the rig's own address.
SurfaceFrameReport produced(FrameRig& rig, bool gpu = false) {
  auto report = rig.produce(gpu);
  EXPECT_TRUE(report) << to_string(report.error());
  return report.value_or(SurfaceFrameReport{});
}

// The reference digest, computed here over the canvas buffer.
std::uint64_t blake3_prefix(const std::vector<std::uint8_t>& pixels) {
  const auto digest =
      vesk_identity::blake3_digest(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
  // Reads the first eight digest bytes as a little-endian number, going from byte 7 down to byte 0
  // so that byte 0 ends up lowest. Bytes 01 02 followed by six zeros give 0x0201, which is 513.
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | digest[static_cast<std::size_t>(i)];
  return value;
}

// A pixel counts once if any of its four bytes is nonzero, so opaque black counts and fully zero
// pixels do not. The buffer length must be a multiple of four, since the loop reads whole pixels.
std::uint32_t nonzero_reference(const std::vector<std::uint8_t>& pixels) {
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    count += (pixels[i] | pixels[i + 1] | pixels[i + 2] | pixels[i + 3]) != 0 ? 1 : 0;
  }
  return count;
}

TEST(SurfaceFrame, LogicalAndPixelSizes) {
  struct Case {
    const char* what;
    float width, height;
    double scale;
    std::uint32_t w, h, pw, ph;
  };
  // The logical size is settled before the scale is applied. In the last case 10.5 x 3.2 is cut to
  // 10 x 3, and times 1.5 that is 15 x 4.5, which rounds to 15 x 5. Scaling the fractions directly
  // would give 15.75 and so 16 pixels across. With the scale raised to 0.1, 40 x 30 becomes 4 x 3.
  const Case cases[] = {
      {"a logical size of 0 x 0", 0.0F, 0.0F, 1.0, 1, 1, 1, 1},
      {"a scale of 0.05 is taken as 0.1", 40.0F, 30.0F, 0.05, 40, 30, 4, 3},
      {"a NaN scale is taken as 0.1", 40.0F, 30.0F, std::nan(""), 40, 30, 4, 3},
      {"fractions truncated, then rounded half away from zero", 10.5F, 3.2F, 1.5, 10, 3, 15, 5},
  };
  for (const Case& c : cases) {
    FrameRig rig(c.width, c.height);
    rig.scale = c.scale;
    rig.show(testing::box(4.0F, 4.0F, kRed));
    const SurfaceFrameReport report = produced(rig);
    EXPECT_EQ(report.width, c.w) << c.what;
    EXPECT_EQ(report.height, c.h) << c.what;
    EXPECT_EQ(report.pixel_width, c.pw) << c.what;
    EXPECT_EQ(report.pixel_height, c.ph) << c.what;
    EXPECT_EQ(rig.state.canvas.pixels.size(), std::size_t{c.pw} * c.ph * 4) << c.what << ": the buffer came back";
    EXPECT_EQ(report.damage, (PixelDamage{0, 0, static_cast<std::int32_t>(c.pw), static_cast<std::int32_t>(c.ph)}))
        << c.what;
  }
}

TEST(SurfaceFrame, RetainedRasterReusesRedrawsAndReportsDamage) {
  FrameRig rig(40.0F, 30.0F);
  rig.show(testing::dot_at(5.0F, 7.0F, kRed));
  const SurfaceFrameReport first = produced(rig);
  EXPECT_EQ(first.damage, (PixelDamage{0, 0, 40, 30})) << "the first frame";
  EXPECT_EQ(first.frame_sequence, 1U);
  EXPECT_EQ(rig.state.content_revision, 1U);
  EXPECT_EQ(first.pixel_digest, blake3_prefix(rig.state.canvas.pixels));
  EXPECT_EQ(first.nonzero_pixels, nonzero_reference(rig.state.canvas.pixels));
  EXPECT_EQ(first.operation_count, rig.state.frame_ops.size());
  EXPECT_EQ((std::array{first.status, first.settled, first.gpu}), (std::array<std::uint8_t, 3>{1, 1, 0}));

  // Nothing changed: nothing drawn, nothing swapped, the buffer moved out and back without a copy.
  const std::uint8_t* canvas_buffer = rig.state.canvas.pixels.data();
  // Addresses are kept rather than contents, because equal bytes alone would not reveal a copy or
  // a swap of the two buffers.
  const std::uint8_t* previous_buffer = rig.state.previous_pixels.data();
  const SurfaceFrameReport same = produced(rig);
  EXPECT_EQ(same.damage, PixelDamage{});
  EXPECT_EQ(same.frame_sequence, 2U);
  // The frame sequence counts productions, while the content revision moves only when the content
  // or its background does, so here one goes to 2 and the other stays at 1.
  EXPECT_EQ(rig.state.content_revision, 1U);
  EXPECT_EQ(same.pixel_digest, first.pixel_digest);
  EXPECT_EQ(same.nonzero_pixels, first.nonzero_pixels);
  EXPECT_EQ(rig.state.canvas.pixels.data(), canvas_buffer);
  EXPECT_EQ(rig.state.previous_pixels.data(), previous_buffer);

  // One pixel's worth of content: the damage is that pixel, redrawn in place over the frame
  // before (the canvas keeps its buffer), whose pixels the previous buffer now holds.
  const std::vector<std::uint8_t> red_frame = rig.state.canvas.pixels;
  // The dot keeps its place and size and changes colour only. At scale 1 it covers the pixel from
  // (5, 7) up to but not including (6, 8), which is the damage expected below.
  rig.show(testing::dot_at(5.0F, 7.0F, kBlue));
  const SurfaceFrameReport changed = produced(rig);
  EXPECT_EQ(changed.damage, (PixelDamage{5, 7, 6, 8}));
  EXPECT_EQ(rig.state.content_revision, 2U);
  EXPECT_EQ(rig.state.partial_rasters, 1U);
  EXPECT_EQ(rig.state.canvas.pixels.data(), canvas_buffer);
  EXPECT_EQ(rig.state.previous_pixels.data(), previous_buffer);
  EXPECT_EQ(rig.state.previous_pixels, red_frame);
  EXPECT_EQ(changed.pixel_digest, blake3_prefix(rig.state.canvas.pixels));
  EXPECT_NE(changed.pixel_digest, first.pixel_digest);

  // Only the background: a new content revision and a redraw of every pixel it shows through.
  rig.clear_background = true;
  const SurfaceFrameReport cleared = produced(rig);
  EXPECT_EQ(rig.state.content_revision, 3U);
  EXPECT_EQ(rig.state.background, (std::array<float, 4>{}));
  EXPECT_EQ(cleared.damage, (PixelDamage{0, 0, 40, 30}));
  EXPECT_EQ(cleared.nonzero_pixels, 1U) << "only the dot is not transparent";

  // A new width gives the canvas other dimensions, so the pixels before it cannot be compared
  // place by place and the whole 50 x 30 area is reported, although the dot itself is the same.
  rig.root.ui_host.width = 50.0F;
  const SurfaceFrameReport resized = produced(rig);
  EXPECT_EQ(resized.damage, (PixelDamage{0, 0, 50, 30})) << "the first frame after a resize";
  EXPECT_EQ(rig.state.content_revision, 4U);
}

TEST(SurfaceFrame, GpuFlagKeepsTheContentBookkeepingOnly) {
  FrameRig rig(40.0F, 30.0F);
  // On the CPU path this scale would report 80 x 60 pixels. Using a scale other than 1 makes it
  // plain that the zero pixel sizes below come from the GPU flag and not from a small window.
  rig.scale = 2.0;
  rig.show(testing::dot_at(5.0F, 7.0F, kRed));
  const SurfaceFrameReport report = produced(rig, true);
  EXPECT_EQ(report.damage, PixelDamage{});
  EXPECT_EQ((std::array{report.pixel_digest, std::uint64_t{report.nonzero_pixels}, std::uint64_t{report.pixel_width},
                        std::uint64_t{report.pixel_height}}),
            (std::array<std::uint64_t, 4>{}));
  EXPECT_EQ(report.gpu, 1U);
  EXPECT_EQ(rig.state.content_revision, 1U);
  EXPECT_FALSE(rig.state.raster_key.has_value()) << "nothing rasterised";
  EXPECT_EQ(rig.state.port.last_status, static_cast<std::uint8_t>(SurfaceCompletion::Presented));
}

TEST(SurfaceFrame, RuntimeViewExtractionAndLayoutValues) {
  FrameRig rig(40.0F, 30.0F);
  // No root element: no operations and five zero layout values reach the port.
  const SurfaceFrameReport empty = produced(rig);
  EXPECT_EQ(empty.operation_count, 0U);
  // This refers into the port, so a later production changes what it reads. The values of the
  // empty frame have to be checked before the next call to produce.
  const LastPresent& record = rig.state.port.last_present;
  EXPECT_EQ((std::array{record.first, record.second, record.third, record.content_only_ops, record.second_again,
                        std::uint32_t{record.full_layout}}),
            (std::array<std::uint32_t, 6>{}));
  EXPECT_EQ(record.epoch, 1U);

  rig.show(testing::dot_at(5.0F, 7.0F, kRed));
  rig.mounted = false;
  const auto unmounted = rig.produce();
  ASSERT_FALSE(unmounted);
  EXPECT_EQ(to_string(unmounted.error()), "Runtime View: Runtime View tree is not mounted");
  // The sequence is already 2 although this production failed: the counter and the stored content
  // are updated before the extraction runs, and an extraction failure does not roll them back.
  EXPECT_EQ(rig.state.frame_sequence, 2U);
  EXPECT_EQ(rig.state.content_revision, 2U) << "the stored content stays updated";
  EXPECT_FALSE(rig.state.frame_ops.empty());
  EXPECT_FALSE(rig.state.canvas.pixels.empty());

  rig.mounted = true;
  EXPECT_TRUE(rig.produce()) << "a mounted tree without Runtime Views presents";
  const LastPresent& counted = rig.state.port.last_present;
  EXPECT_NE(counted.first + counted.second + counted.third, 0U) << "the layout counters of a real frame";

  // A structurally broken graph from the extraction ends production with its graph error.
  rig.extract = [](ProductRoot&, const std::optional<SurfaceProfile>& current, std::uint64_t epoch) {
    // The stamp is built from the epoch and profile passed in, just as the rig's own extraction
    // does it. The added pass is then the one difference from a graph that presents, so the error
    // must come from the pass.
    ViewSurfaceGraph graph{{}, {}, GraphStamp{epoch, profile_stamp(*current)}};
    graph.passes.push_back(SurfacePass{"draw", {}, {PassId{9}}, PassId{1}});
    return std::expected<ViewSurfaceGraph, std::string>(graph);
  };
  const auto broken = rig.produce();
  ASSERT_FALSE(broken);
  EXPECT_TRUE(std::holds_alternative<present_error::RenderGraph>(broken.error())) << to_string(broken.error());
}

TEST(SurfaceFrame, ResetCheckClearsTheMarkersAndReportsWhatIsLeft) {
  struct Case {
    const char* what;
    std::array<std::uint8_t, 2> markers;
    bool reset;
    std::uint8_t reset_state;
  };
  const Case cases[] = {
      {"the first marker set", {1, 0}, true, 0},
      {"the second marker at 2", {0, 2}, true, 0},
      {"the second marker at 3 asks for nothing", {0, 3}, false, 3},
  };
  for (const Case& c : cases) {
    FrameRig rig(40.0F, 30.0F);
    rig.show(testing::dot_at(5.0F, 7.0F, kRed));
    // A plain frame comes first so that the markers are set on a host that has already produced,
    // and the second production is the one that meets them.
    produced(rig);
    rig.root.ui_host.invalidation_markers = c.markers;
    const SurfaceFrameReport report = produced(rig);
    EXPECT_EQ(rig.root.ui_host.invalidation_markers, (c.reset ? std::array<std::uint8_t, 2>{} : c.markers)) << c.what;
    // The reported state is what remains after the check, not what was asked for: a second marker
    // of 2 has been cleared and reads 0, while 3 is left in place and comes through as 3.
    EXPECT_EQ(report.reset_state, c.reset_state) << c.what;
    EXPECT_EQ(report.reset_marker, 0U) << c.what;
    EXPECT_EQ(report.settled, 1U) << c.what;
  }
}

TEST(SurfaceFrame, LostSurfaceFailsEveryProductionAndTheCanvasKeepsItsPixels) {
  FrameRig rig(40.0F, 30.0F);
  rig.show(testing::dot_at(5.0F, 7.0F, kRed));
  produced(rig);
  // This is a copy, taken before the loss. Production moves the canvas buffer out for the present,
  // so the comparison below also shows that a failed present hands the buffer back.
  const std::vector<std::uint8_t> pixels = rig.state.canvas.pixels;
  release_view_surface(rig.surface);
  // The second attempt shows that the loss lasts: the first failure neither uses it up nor brings
  // the surface back.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto report = rig.produce();
    ASSERT_FALSE(report);
    const auto* surface = std::get_if<present_error::Surface>(&report.error());
    ASSERT_NE(surface, nullptr) << to_string(report.error());
    EXPECT_TRUE(std::holds_alternative<surface_error::LostSurface>(surface->error)) << to_string(report.error());
    EXPECT_EQ(rig.state.canvas.pixels, pixels);
    EXPECT_EQ(rig.state.port.last_status, static_cast<std::uint8_t>(SurfaceCompletion::Failed));
  }
}

// A text field "field" laid out by the real frame build.
Element field_tree(std::string text, float font_size, bool secure) {
  vesk_ui::TextInputValue value;
  value.value = std::move(text);
  Element element(vesk_ui::ElementKind{
      vesk_ui::ElementKind::Leaf{std::make_shared<vesk_ui::testing::TextInputDouble>(std::move(value))}});
  // The name is the key by which the tests focus the field, bind the editor to it and look up its
  // geometry.
  element.name = vesk_ui::make_shared_text("field");
  element.style.set_font_size(font_size);
  element.style.set_width(200.0F);
  element.style.set_height(24.0F);
  if (secure) element.style.text_input_mut()->input_type = static_cast<std::uint8_t>(vesk_ui::InputType::Password);
  std::vector<Element> children;
  children.push_back(std::move(element));
  return vesk_ui::element_with_children(std::move(children));
}

const PaintOp::FillRect& fill_of(const PaintOp& op) {
  // A static blank stands in when the operation is of another kind, so the returned reference
  // stays valid and the caller's checks fail instead of reading through a null pointer.
  static const PaintOp::FillRect none{};
  const auto* fill = std::get_if<PaintOp::FillRect>(&op.value);
  EXPECT_NE(fill, nullptr) << vesk_ui::paint_op_kind_name(op);
  return fill != nullptr ? *fill : none;
}

TEST(SurfaceFrame, TextFieldOverlays) {
  struct Case {
    const char* what;
    std::string text;
    bool secure;
    std::size_t anchor, cursor;
    std::optional<vesk_ui::TextRange> composition;
    bool underline, selection;
  };
  const Case cases[] = {
      {"no selection: only the caret", "hello", false, 5, 5, std::nullopt, false, false},
      {"a selection, then the caret at its larger end", "hello", false, 3, 1, std::nullopt, false, true},
      // A zero-width space measures narrower than the underline's minimum.
      {"a narrow composition gets the minimum underline", "a\u200Bb", false, 1, 1, vesk_ui::TextRange{1, 4}, true,
       false},
      {"an empty composition draws no underline", "hello", false, 2, 2, vesk_ui::TextRange{2, 2}, false, false},
      {"a secure field is measured on its bullets", "wide", true, 4, 4, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    FrameRig rig(300.0F, 60.0F);
    rig.show(field_tree(c.text, 6.0F, c.secure));
    produced(rig);
    // No field is bound or focused yet, so this counts the UI's own operations. The overlays are
    // appended after them, which makes this number the index of the first overlay.
    const std::size_t ui_ops = rig.state.frame_ops.size();

    rig.field.editor = vesk_ui::text_editor_new(c.text, {});
    rig.field.editor.anchor = c.anchor;
    rig.field.editor.cursor = c.cursor;
    rig.field.editor.composition = c.composition;
    rig.field.bound_name = "field";
    // Bound to the UI host's focused text input as it is, so that the frame's sync keeps the field.
    rig.root.ui_host.focused_text_input_key = "field";
    // The signature is taken from the element as the host now holds it. The lookup is dereferenced
    // at once, so the tree must have been shown before this point.
    rig.field.signature = field_signature(*text_input_element(HostTextWindow{rig.root, rig.field}, "field"));
    produced(rig);
    const HostTextWindow text_window{rig.root, rig.field, rig.scale};
    const std::optional<TextFieldGeometry> geometry = text_field_geometry(text_window, "field");
    ASSERT_TRUE(geometry) << c.what;
    const auto x = [&](std::size_t offset) {
      return text_x_offset(rig.root.ui_host.text_context, c.text, offset, geometry->font_size, c.secure);
    };
    // The caret is there in each case, and the other two add one operation each. They are read
    // back in the order underline, selection, caret, with next stepping past those that are
    // present.
    const std::size_t overlays = (c.underline ? 1 : 0) + (c.selection ? 1 : 0) + 1;
    ASSERT_EQ(rig.state.frame_ops.size(), ui_ops + overlays) << c.what;
    std::size_t next = ui_ops;
    if (c.underline) {
      const auto* line = std::get_if<PaintOp::Line>(&rig.state.frame_ops[next++].value);
      ASSERT_NE(line, nullptr) << c.what;
      EXPECT_LT(x(c.composition->end) - x(c.composition->start), 4.0F) << c.what << ": the glyph is narrow";
      EXPECT_EQ(line->x0, geometry->origin_x + x(c.composition->start)) << c.what;
      EXPECT_EQ(line->x1, line->x0 + 4.0F) << c.what;
      EXPECT_EQ(line->y0, geometry->origin_y + geometry->line_height) << c.what;
      EXPECT_EQ(line->y1, line->y0) << c.what;
      EXPECT_EQ(line->width, 2.0F) << c.what;
      EXPECT_EQ(line->color, (vesk_math::Srgba{0.82F, 0.66F, 0.18F, 1.0F})) << c.what;
      EXPECT_TRUE(line->dash.empty()) << c.what;
    }
    // Anchor and cursor may come in either order. With anchor 3 and cursor 1 the selection starts
    // at offset 1, and the caret is expected past offset 3, not at the cursor.
    const std::size_t low = std::min(c.anchor, c.cursor);
    const std::size_t high = std::max(c.anchor, c.cursor);
    if (c.selection) {
      const PaintOp::FillRect& fill = fill_of(rig.state.frame_ops[next++]);
      EXPECT_EQ(fill.x, geometry->origin_x + x(low)) << c.what;
      EXPECT_EQ(fill.w, std::max(x(high) - x(low), 2.0F)) << c.what;
      EXPECT_EQ(fill.h, geometry->line_height) << c.what;
      EXPECT_EQ(fill.radius, 0.0F) << c.what;
    }
    const PaintOp::FillRect& caret = fill_of(rig.state.frame_ops[next]);
    EXPECT_EQ(caret.x, geometry->origin_x + x(high) + 2.0F) << c.what;
    EXPECT_EQ(caret.y, geometry->origin_y) << c.what;
    EXPECT_EQ(caret.w, 2.0F) << c.what;
    EXPECT_EQ(caret.h, geometry->line_height) << c.what;
    EXPECT_EQ(caret.radius, 1.0F) << c.what;
    const auto& caret_colour = geometry->caret_color;
    EXPECT_EQ(caret.color, (vesk_math::Srgba{caret_colour[0], caret_colour[1], caret_colour[2], caret_colour[3]}))
        << c.what;
    if (c.secure) {
      // Without this check a secure case could pass even if the field were measured on its plain
      // text, should both widths happen to agree.
      EXPECT_NE(x(high), text_x_offset(rig.root.ui_host.text_context, c.text, high, geometry->font_size, false))
          << "bullets measure differently from the text itself";
    }
  }
}

Element document(std::string_view key, std::string text) {
  std::vector<Element> children;
  children.push_back(Element::text_named(key, std::move(text)));
  return vesk_ui::element_with_children(std::move(children));
}

TEST(SurfaceFrame, TheFieldFollowsTheFocusedTextInput) {
  FrameRig rig(300.0F, 60.0F);
  rig.show(field_tree("hello", 6.0F, false));
  // The focus is set before the first production, so a single frame has to lay the field out and
  // also bind the editor to it.
  rig.root.ui_host.focused_text_input_key = "field";
  produced(rig);
  EXPECT_EQ(rig.state.text_input_sync, (TextInputSync{TextInputSync::Action::Rebind, "field"}));
  EXPECT_EQ(rig.field.bound_name, "field");
  EXPECT_EQ(vesk_ui::editor_text(rig.field.editor), "hello");
  produced(rig);
  EXPECT_EQ(rig.state.text_input_sync, TextInputSync{}) << "already bound to it";
  rig.root.ui_host.focused_text_input_key.reset();
  produced(rig);
  EXPECT_EQ(rig.state.text_input_sync.action, TextInputSync::Action::Unbind);
  EXPECT_FALSE(rig.field.bound_name);
}

TEST(SurfaceFrame, DocumentSelectionHighlightOrDrop) {
  FrameRig rig(300.0F, 100.0F);
  rig.show(document("para", "selected words"));
  produced(rig);
  const std::size_t ui_ops = rig.state.frame_ops.size();
  // The roots are copied because the next production may replace the host's layout, and node
  // points into this vector.
  const std::vector<vesk_ui::LayoutNode> roots = rig.root.ui_host.frame.last_roots;
  const vesk_ui::LayoutNode* node = nullptr;
  // Keeps the first match and skips the search in the remaining roots.
  for (const auto& root : roots) node = node != nullptr ? node : vesk_ui::find_layout_node_by_key(root, "para");
  ASSERT_NE(node, nullptr);
  const HostTextWindow text_window{rig.root, rig.field, rig.scale};
  const std::optional<DocumentHit> hit =
      hit_test_document(text_window, roots, (node->x0 + node->x1) * 0.5F, (node->y0 + node->y1) * 0.5F);
  ASSERT_TRUE(hit);

  rig.document.selection = DocumentSelection{"para", hit->runs, 9, 0, 0};
  rig.document.selection_active = true;
  produced(rig);
  // One highlight is added for each text run of the hit, starting right after the UI's operations.
  ASSERT_EQ(rig.state.frame_ops.size(), ui_ops + hit->runs.size());
  const PaintOp::FillRect& highlight = fill_of(rig.state.frame_ops[ui_ops]);
  EXPECT_EQ(highlight.color, (vesk_math::Srgba{0.2F, 0.45F, 0.95F, 0.3F}));
  EXPECT_EQ(highlight.radius, 0.0F);
  EXPECT_GT(highlight.w, 0.0F);
  EXPECT_TRUE(rig.document.selection_active);

  // The anchor node is gone: the selection goes, with its active flag, and nothing is drawn.
  rig.show(document("other", "selected words"));
  produced(rig);
  EXPECT_FALSE(rig.document.selection.has_value());
  EXPECT_FALSE(rig.document.selection_active);
  for (const PaintOp& op : rig.state.frame_ops) {
    const auto* fill = std::get_if<PaintOp::FillRect>(&op.value);
    EXPECT_FALSE(fill != nullptr && fill->color == (vesk_math::Srgba{0.2F, 0.45F, 0.95F, 0.3F}));
  }
}

TEST(SurfaceFrame, PlacedSceneLayerMakesTheStoredBackgroundTransparent) {
  FrameRig rig(40.0F, 30.0F);
  rig.show(testing::box(4.0F, 4.0F, kRed));
  produced(rig);
  EXPECT_EQ(rig.state.background, ui_host_background(rig.root));
  EXPECT_NE(rig.state.background[3], 0.0F) << "the theme's background is opaque";

  vesk_ecs::World world;
  world.insert_resource(SceneFrame{});
  // An entry whose world holds a SceneFrame is enough to place a layer, and with no other layout
  // for it the layer covers the full 40 x 30 window.
  rig.root.runtime_views.push_back(RuntimeViewEntry{std::make_unique<HostApp>("viewer", std::move(world)), {}});
  produced(rig);
  ASSERT_EQ(rig.state.placed_layers.size(), 1U);
  EXPECT_EQ(rig.state.placed_layers[0].rect, (LayerRect{0.0F, 0.0F, 40.0F, 30.0F}));
  EXPECT_EQ(rig.state.background, (std::array<float, 4>{}));
  const SceneLayerView view = scene_layer_view(rig.state, rig.window());
  EXPECT_EQ(view.background, ui_host_background(rig.root)) << "the presenter's background stays the UI host's";
  EXPECT_EQ(view.placed.size(), 1U);
  EXPECT_TRUE(view.has_ops);
  // No frame is produced between these checks. The view works out background and scale from the
  // window passed in, so each check calls window() again to pick up the changed rig values.
  rig.clear_background = true;
  EXPECT_EQ(scene_layer_view(rig.state, rig.window()).background, (std::array<float, 4>{}));
  rig.scale = 0.01;
  EXPECT_EQ(scene_layer_view(rig.state, rig.window()).scale, 0.1F);
}

}  // namespace
}  // namespace vesk_app
