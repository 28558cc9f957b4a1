#pragma once
// The shared custom widget object that a Leaf element carries. Layout, paint, the tree hash and the
// semantics call it through these operations; measuring and painting join them with the layout and
// paint passes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/hash.h"
#include "framework/base/type_identity.h"
#include "framework/identity/id128.h"
#include "framework/math/vector.h"
#include "framework/ui/semantics/semantic_action.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/text_input_value.h"

namespace vesk_ui {

class Style;
struct LayoutCache;
struct PaintOp;
struct WidgetPaintContext;
namespace theme {
class Theme;
}

// The hasher a widget writes its layout-relevant state into: SipHash-1-3, because the element tree
// hash feeds the widget's writes into its own keyed SipHash and a node signature takes the widget's
// hash as the zero-key SipHash of the same writes.
using LayoutHasher = vesk::SipHash13;

// A part of a widget that the semantic tree shows as a node of its own (an image-like item):
// its ID, its rectangle in the widget's surface coordinates and its label.
struct WidgetItem {
  std::string id;
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  std::string label;
  bool operator==(const WidgetItem&) const = default;
};

// What a widget tells the semantic tree about itself; the role byte is the element's role. The
// actions come from `accessibility_actions`.
struct WidgetDescription {
  SemanticRole role = SemanticRole::GenericContainer;
  std::optional<std::string> name;
  std::optional<std::string> value;
  std::optional<CheckedState> checked;
  std::vector<WidgetItem> items;
  bool operator==(const WidgetDescription&) const = default;
};

// How a widget reads as markup to an accessibility export that speaks elements and attributes: a
// role word, an element name, its attributes in order and the element's text content.
struct AccessibilityMarkup {
  std::string role;
  std::string element;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::optional<std::string> text_content;
  bool operator==(const AccessibilityMarkup&) const = default;
};

struct WidgetExtent {
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const WidgetExtent&) const = default;
};

// What a widget measures itself with: the theme in force, the pass's layout cache, the node's
// style and constraint, and a measurer that gives a text's width and line height at a font size in
// the node's font (through the pass's width cache).
struct WidgetMeasureContext {
  using TextMeasurer = std::function<WidgetExtent(std::string_view text, float size)>;
  const theme::Theme& theme;
  LayoutCache& cache;
  const Style& style;
  LayoutConstraint constraint;
  TextMeasurer measure_text;
};

class CustomWidget {
 public:
  virtual ~CustomWidget() = default;

  // A static text naming the widget's type ("text_input" for the text input widget).
  virtual std::string_view type_name() const = 0;
  // Writes the widget's layout-relevant state; equal states write equal bytes.
  virtual void layout_hash(LayoutHasher& hasher) const = 0;
  // Appends the widget's text form: the payload of the Leaf kind's text form.
  virtual void description(std::string& out) const = 0;
  // The widget's own size; layout uses it unclamped.
  virtual WidgetExtent measure(const WidgetMeasureContext& context) const = 0;
  virtual std::vector<std::string> display_lines() const = 0;
  // Appends the widget's ops for the node rectangle x0, y0, x1, y1.
  virtual void paint(const WidgetPaintContext& context, float x0, float y0, float x1, float y1,
                     std::vector<PaintOp>& ops) const = 0;
  virtual bool clips_content() const = 0;
  virtual bool focusable() const = 0;
  virtual bool is_text_input() const = 0;
  // The widget type's identity (`widget_type_id<T>()`): payload downcasts compare it.
  virtual vesk_identity::Id128 type_id() const = 0;
  // Fills a fresh description record.
  virtual void describe(WidgetDescription& description) const = 0;
  // Whether the widget takes pointer input at a point in its own coordinates.
  virtual bool accepts_pointer(vesk_math::Vec2 local) const = 0;
  // The accessibility actions the widget offers; key routing activates a widget that lists Click.
  // Most widgets offer none.
  virtual std::vector<SemanticAction> accessibility_actions() const { return {}; }
  // The widget as markup, under the element's style; none for a widget that has no such form.
  virtual std::optional<AccessibilityMarkup> accessibility_description(const Style& style) const {
    (void)style;
    return std::nullopt;
  }
  // Whether `other` is the same widget by content; by default only the same object is.
  virtual bool equals(const CustomWidget& other) const { return this == &other; }
  // Whether the widget holds keyboard focus: the semantic tree's focused node.
  virtual bool is_focused() const { return false; }
  // The last capability query of the interface; its caller lies outside the framework.
  virtual bool last_capability() const { return false; }

  // The text input widget's value record; null for every other widget.
  virtual const TextInputValue* text_input_value() const { return nullptr; }
  // A widget of the same type on `value`: what a password field is measured and drawn from, so
  // its plain value never reaches a measurement or a line. Null for every other widget.
  virtual std::shared_ptr<const CustomWidget> with_text_input_value(TextInputValue value) const {
    (void)value;
    return nullptr;
  }
};

// The 128-bit form of the one type identity: the type-name hash, then the per-process instance
// word, each big-endian.
inline vesk_identity::Id128 id128_of(const vesk::TypeIdentity& identity) {
  vesk_identity::Id128 id;
  for (int i = 0; i < 8; ++i) {
    id.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(identity.name_hash >> (56 - 8 * i));
    id.bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(identity.instance >> (56 - 8 * i));
  }
  return id;
}

template <class T>
vesk_identity::Id128 widget_type_id() {
  return id128_of(vesk::type_identity<T>());
}

}  // namespace vesk_ui
