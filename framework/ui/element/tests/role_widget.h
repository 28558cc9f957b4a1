#pragma once
// A custom widget for the element and tree-query tests: it reports a chosen role and accepts or
// refuses every point, remembering the last point it was asked about.
#include <string>
#include <vector>

#include "framework/ui/style/custom_widget.h"

namespace vesk_ui::testing {

class RoleWidget final : public CustomWidget {
 public:
  explicit RoleWidget(SemanticRole role, bool accepts = false) : role_(role), accepts_(accepts) {}
  std::string_view type_name() const override { return "role_widget"; }
  void layout_hash(LayoutHasher&) const override {}
  void description(std::string& out) const override { out += "RoleWidget"; }
  WidgetExtent measure(const WidgetMeasureContext&) const override { return {}; }
  std::vector<std::string> display_lines() const override { return {}; }
  void paint(const WidgetPaintContext&, float, float, float, float, std::vector<PaintOp>&) const override {}
  bool clips_content() const override { return false; }
  bool focusable() const override { return false; }
  bool is_text_input() const override { return false; }
  vesk_identity::Id128 type_id() const override { return {}; }
  void describe(WidgetDescription& d) const override { d.role = role_; }
  bool accepts_pointer(vesk_math::Vec2 local) const override {
    last_local = local;
    return accepts_;
  }
  std::vector<SemanticAction> accessibility_actions() const override { return actions; }
  mutable vesk_math::Vec2 last_local{};
  std::vector<SemanticAction> actions;

 private:
  SemanticRole role_;
  bool accepts_;
};

}  // namespace vesk_ui::testing
