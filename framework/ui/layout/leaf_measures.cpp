/*
 * Sizes custom widgets and splits a table's width among its columns. Both widget functions first
 * ask for a masked copy and use the widget itself when they get null, so the size and lines of a
 * measure come from the same object. The column split stands apart: one pass sums fixed widths and
 * fractions, a second turns each column into a width.
 */
#include "framework/ui/layout/leaf_measures.h"

#include <bit>
#include <cmath>

#include "framework/base/fatal.h"
#include "framework/ui/measure/secure_text.h"
#include "framework/ui/style/text_input_identity.h"

namespace vesk_ui {
bool is_password_input(const Style& style) {
  const auto& input = style.input();
  return input && input->type() == InputType::Password;
}

std::shared_ptr<const CustomWidget> masked_password_copy(const CustomWidget& widget, const Style& style,
                                                         std::optional<std::size_t> limit) {
  if (!is_password_input(style) || widget.type_id() != widget_type_id<TextInput>()) return nullptr;
  const TextInputValue* record = widget.text_input_value();
  if (record == nullptr) vesk::fatal("a text input widget gave no value record to mask");
  // The mask goes into a clone, so the widget's own record keeps the plain value.
  TextInputValue masked = clone_element_value_record(*record);
  masked.value = std::string(secure_text_mask(record->value, limit).view());
  std::shared_ptr<const CustomWidget> copy = widget.with_text_input_value(std::move(masked));
  if (!copy) vesk::fatal("a text input widget gave no copy to measure its masked value on");
  return copy;
}

std::vector<std::string> custom_widget_display_lines(const CustomWidget& widget, const Style& style) {
  if (const auto copy = masked_password_copy(widget, style)) return copy->display_lines();
  return widget.display_lines();
}

WidgetMeasure measure_custom_widget(const CustomWidget& widget, const Style& style,
                                    const WidgetMeasureContext& context) {
  if (const auto copy = masked_password_copy(widget, style)) {
    const WidgetExtent extent = copy->measure(context);
    return {extent.width, extent.height, copy->display_lines()};
  }
  const WidgetExtent extent = widget.measure(context);
  return {extent.width, extent.height, widget.display_lines()};
}

std::vector<float> distribute_columns(float width, const WordPairs& columns, float gap) {
  std::vector<float> widths;
  // Returns before `size() - 1` could wrap around on an empty list.
  if (columns.empty()) return widths;
  const auto value_of = [](std::uint32_t bits) { return std::bit_cast<float>(bits); };
  const float gaps = static_cast<float>(columns.size() - 1) * std::fmax(gap, 0.0f);
  const float avail = std::fmax(width - gaps, 0.0f);
  float fixed = 0.0f;
  float fractions = 0.0f;
  for (const auto& [kind, bits] : columns) {
    if (kind == kColumnFixed) fixed += std::fmax(value_of(bits), 0.0f);
    if (kind == kColumnFraction) fractions += std::fmax(value_of(bits), 0.0f);
    if (kind == kColumnAuto) fractions += 1.0f;
  }
  // With 80 available, fixed columns of 100 and 60 scale by 0.5 to 50 and 30, leaving nothing for
  // fractions.
  const float scale = fixed > 0.0f && avail < fixed ? avail / fixed : 1.0f;
  // Width 300, gap 10 and columns fixed 100, fraction 2, auto: 180 is left for 3 fractions, giving
  // 100, 120 and 60.
  const float unit = fractions > 0.0f ? std::fmax(avail - fixed * scale, 0.0f) / fractions : 0.0f;
  widths.reserve(columns.size());
  for (const auto& [kind, bits] : columns) {
    float column = 0.0f;
    if (kind == kColumnFixed) column = value_of(bits) * scale;
    if (kind == kColumnFraction) column = value_of(bits) * unit;
    if (kind == kColumnAuto) column = unit;
    // Negative sizes counted as 0 in the sums, so they must become 0 here too.
    widths.push_back(std::floor(std::fmax(column, 0.0f) * 64.0f) / 64.0f);
  }
  return widths;
}

}  // namespace vesk_ui
