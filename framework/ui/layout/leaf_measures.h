#pragma once
// Measures the leaf layouts take of what they lay out: a custom widget's own size and lines, and
// the widths of a table's columns.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/style/custom_widget.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

struct WidgetMeasure {
  float width = 0.0f;
  float height = 0.0f;
  std::vector<std::string> lines;
};

// Whether the style's input record (property 82) has the input type `Password`.
bool is_password_input(const Style& style);

// A copy of a password text input (input type `Password`) whose value is the mask, one bullet per
// grapheme; null for any other widget. Layout measures and paint draws that copy, so the plain
// value never reaches a measurement, a line or an op. A text input that cannot give its record or
// a copy stops the program. `limit` caps the bullets (the semantic tree shows at most 64).
std::shared_ptr<const CustomWidget> masked_password_copy(const CustomWidget& widget, const Style& style,
                                                         std::optional<std::size_t> limit = std::nullopt);

// The widget measured through its own interface, then its display lines. A text input whose
// style's input type is `Password` is measured on a copy whose value is the mask (one bullet per
// grapheme), and the copy's lines are returned: the plain value is never measured or shown.
// The lines a widget shows: its own, or for a password text input those of the masked copy.
std::vector<std::string> custom_widget_display_lines(const CustomWidget& widget, const Style& style);

WidgetMeasure measure_custom_widget(const CustomWidget& widget, const Style& style,
                                    const WidgetMeasureContext& context);

// Column kinds of `table_columns` (property 48): a kind word and an f32 (by its bits) per column.
inline constexpr std::uint32_t kColumnFixed = 0;
inline constexpr std::uint32_t kColumnFraction = 1;
inline constexpr std::uint32_t kColumnAuto = 2;  // counts as one fraction

// One width per column across `width` with `gap` between columns: fixed columns scaled down
// together when they do not fit, the rest shared out by fractions; every width at least 0 and
// rounded down to a multiple of 1/64.
std::vector<float> distribute_columns(float width, const WordPairs& columns, float gap);

}  // namespace vesk_ui
