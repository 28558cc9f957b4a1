#pragma once
// A stand-in for the text input widget: it reports the text input's identity, holds its value
// record, measures its value (or placeholder) through the measurer it is handed and logs every
// text it measured, shared with the copies it makes. It paints what it shows as one text op at the
// rectangle's top left, one size below it, in the context's text colour (white by default).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/paint/paint_op.h"
#include "framework/ui/paint/widget_paint_context.h"
#include "framework/ui/style/custom_widget.h"
#include "framework/ui/style/text_input_identity.h"

namespace vesk_ui::testing {

class TextInputDouble final : public CustomWidget {
 public:
  using Log = std::shared_ptr<std::vector<std::string>>;
  explicit TextInputDouble(TextInputValue value, Log log = std::make_shared<std::vector<std::string>>())
      : value_(std::move(value)), log_(std::move(log)) {}

  std::string_view type_name() const override { return "text_input"; }
  void layout_hash(LayoutHasher& hasher) const override { hasher.write(std::string_view("text_field")); }
  void description(std::string& out) const override { out += "TextInput"; }
  WidgetExtent measure(const WidgetMeasureContext& context) const override {
    log_->push_back(shown());
    const WidgetExtent text = context.measure_text(shown(), 16.0f);
    return {text.width + 16.0f, text.height};
  }
  std::vector<std::string> display_lines() const override { return {shown()}; }
  void paint(const WidgetPaintContext& context, float x0, float y0, float, float,
             std::vector<PaintOp>& ops) const override {
    PaintOp::Text text;
    text.x = x0;
    text.y = y0 + 16.0f;
    text.size = 16.0f;
    text.text = shown();
    text.color = context.text_color(vesk_math::Srgba{1.0f, 1.0f, 1.0f, 1.0f});
    ops.push_back(std::move(text));
  }
  bool clips_content() const override { return true; }
  bool focusable() const override { return true; }
  bool is_text_input() const override { return true; }
  vesk_identity::Id128 type_id() const override { return widget_type_id<TextInput>(); }
  void describe(WidgetDescription& d) const override { d.role = SemanticRole::GenericContainer; }
  bool accepts_pointer(vesk_math::Vec2) const override { return true; }
  const TextInputValue* text_input_value() const override { return &value_; }
  std::shared_ptr<const CustomWidget> with_text_input_value(TextInputValue value) const override {
    return std::make_shared<TextInputDouble>(std::move(value), log_);
  }

  const Log& log() const { return log_; }

 private:
  std::string shown() const { return value_.value.empty() ? value_.placeholder : value_.value; }
  TextInputValue value_;
  Log log_;
};

// A widget of a fixed size, whatever it is given.
class FixedWidget final : public CustomWidget {
 public:
  FixedWidget(float width, float height) : width_(width), height_(height) {}
  std::string_view type_name() const override { return "fixed"; }
  void layout_hash(LayoutHasher&) const override {}
  void description(std::string& out) const override { out += "Fixed"; }
  WidgetExtent measure(const WidgetMeasureContext&) const override { return {width_, height_}; }
  std::vector<std::string> display_lines() const override { return {"fixed"}; }
  void paint(const WidgetPaintContext&, float, float, float, float, std::vector<PaintOp>&) const override {}
  bool clips_content() const override { return false; }
  bool focusable() const override { return false; }
  bool is_text_input() const override { return false; }
  vesk_identity::Id128 type_id() const override { return {}; }
  void describe(WidgetDescription&) const override {}
  bool accepts_pointer(vesk_math::Vec2) const override { return false; }

 private:
  float width_;
  float height_;
};

}  // namespace vesk_ui::testing
