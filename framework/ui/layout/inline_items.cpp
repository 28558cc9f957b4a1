/*
 * Flattens inline content into one list of items and answers size questions about them.
 * collect_inline_items walks the elements depth first and appends to the caller's list: text is
 * measured and, if need be, wrapped here, transparent elements recurse with their own theme and
 * font size passed down, and other content is laid out as a box. The extent, ascent and baseline
 * queries then read only the stored sizes, so they need no cache.
 */
#include "framework/ui/layout/inline_items.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "framework/base/fatal.h"
#include "framework/ui/layout/font_resolution.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

using K = ElementKind;

bool is_line_break(const Element& element) {
  if (const auto* mark = std::get_if<K::Inline>(&element.kind.value)) return mark->mark == InlineMark::Break;
  // Only a text that is exactly one newline counts; "a\nb" stays a text run.
  if (const auto* text = std::get_if<K::Text>(&element.kind.value)) return text->value == "\n";
  return false;
}

InlineItem text_run(std::string_view text, const Style& style, LayoutCache& cache, bool wraps, float inherited_size,
                    float available_width) {
  InlineItem::TextRun run;
  const float size = style.font_size_or_default(inherited_size);
  run.font = style.font_request(size);
  run.ascent = size;
  // Measured from a fixed sample, so the line height does not depend on which letters the run
  // holds.
  const float line_height = cached_text_width(cache, "Hg", run.font).height;
  const float measured = cached_text_width(cache, text, run.font).width;
  const float tracking = tracking_extent(text, style.tracking(), size);
  // A width of zero or less turns wrapping off. Tracking counts toward the fit: 95 measured plus
  // 10 of tracking wraps at 100.
  if (wraps && available_width > 0.0f && measured + tracking > available_width) {
    run.lines =
        wrap_text_lines(text, available_width, run.font, std::numeric_limits<std::uint32_t>::max(), &cache);
    // The wrapping is not given the tracking, so a line can exceed the space once it is added; the
    // cap keeps the run within it.
    run.width = std::fmin(widest_line_width(cache, run.lines, run.font, style, size), available_width);
    run.height = static_cast<float>(std::max<std::size_t>(run.lines.size(), 1)) * line_height;
  } else {
    run.lines = {std::string(text)};
    run.width = measured + tracking;
    run.height = line_height;
  }
  run.style = style;
  return InlineItem{std::move(run)};
}

}  // namespace

bool is_transparent_inline(const Element& element) {
  if (const auto* mark = std::get_if<K::Inline>(&element.kind.value)) return mark->mark != InlineMark::Break;
  // A link without children becomes an item of its own, while an empty mark adds nothing to the
  // flow.
  return std::holds_alternative<K::Link>(element.kind.value) && !element.children.empty();
}

void collect_inline_items(const Element& element, const ThemeHandle& theme, LayoutCache& cache, bool wraps,
                          InlineItems& items, float inherited_size, float available_width) {
  // A covering child is laid over the surface by the surface layout, never in the flow.
  if (element.style.box_style().position == PositionMode::Cover) return;
  const ThemeHandle& own_theme = element.style.theme() ? element.style.theme() : theme;
  const Style style = resolve_font_family(element.style, *own_theme);

  // Tested before the text branch, which would otherwise turn a lone newline into a run.
  if (is_line_break(element)) {
    items.push_back(InlineItem{InlineItem::LineBreak{}});
  } else if (const auto* text = std::get_if<K::Text>(&element.kind.value)) {
    items.push_back(text_run(text->value, style, cache, wraps, inherited_size, available_width));
  } else if (is_transparent_inline(element)) {
    const float size = style.font_size_or_default(inherited_size);
    for (const Element& child : element.children) {
      collect_inline_items(child, own_theme, cache, wraps, items, size, available_width);
    }
  } else {
    // A negative width is raised to 0, so the maximum never falls below the minimum of 0.
    const float max_width = wraps ? std::fmax(available_width, 0.0f) : std::numeric_limits<float>::infinity();
    const LayoutConstraint constraint{0.0f, max_width, 0.0f, std::numeric_limits<float>::infinity()};
    items.push_back(
        InlineItem{InlineItem::InlineBox{layout_dispatch(element, element.style, theme, cache, constraint, 0, 0)}});
  }
}

std::pair<float, float> inline_item_extent(const InlineItem& item) {
  return std::visit(
      [](const auto& value) -> std::pair<float, float> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, InlineItem::TextRun>) {
          return {value.width, value.height};
        } else if constexpr (std::is_same_v<T, InlineItem::InlineBox>) {
          const Edges& m = value.node.style.margin();
          // Margins 0 and 2 add to the width, 1 and 3 to the height: 50 wide with 4 and 6 gives
          // 60.
          return {value.node.width() + m[0] + m[2], value.node.height() + m[1] + m[3]};
        } else {
          return {0.0f, 0.0f};
        }
      },
      item.value);
}

float inline_item_ascent(const InlineItem& item) {
  if (const auto* run = std::get_if<InlineItem::TextRun>(&item.value)) return run->ascent;
  // A line break's extent is zero, so it never raises a baseline.
  return inline_item_extent(item).second;
}

float line_baseline(const InlineItems& items, const std::vector<std::size_t>& line) {
  float baseline = 0.0f;
  for (const std::size_t index : line) {
    if (index >= items.size()) vesk::fatal("line_baseline: an item index outside the item list");
    // A run of size 16 beside a box 40 tall with its margins gives 40.
    baseline = std::fmax(baseline, inline_item_ascent(items[index]));
  }
  return baseline;
}

}  // namespace vesk_ui
