/*
 * Computes width-dependent font sizes for type roles and writes them through an element tree.
 */
#include "framework/app/product_root/host_style_writes.h"

#include <algorithm>
#include <cmath>

namespace vesk_app {

float fluid_type_size(const vesk_ui::theme::TypeRole& role, float width) {
  // Base 14, slope 0.5 and width 800 give 18; a maximum of 16 would cut that to 16.
  const float size = role.base + role.slope * width / 100.0F;
  if (size < role.minimum) return role.minimum;
  return std::min(size, role.maximum);
}

void apply_fluid_type(vesk_ui::Element& element, const vesk_ui::theme::TypeScale& scale, float width) {
  if (const auto& role_name = element.style.theme_role(); role_name) {
    if (const auto role = vesk_ui::theme::type_scale_role(scale, role_name->text()); role) {
      const float size = fluid_type_size(*role, width);
      const float current = element.style.font_size();
      // Skipping equal sizes avoids a needless write to a shared style.
      if (!(current == size)) element.style.font_size_mut() = size;
    }
  }
  for (vesk_ui::Element& child : element.children) apply_fluid_type(child, scale, width);
}

}  // namespace vesk_app
