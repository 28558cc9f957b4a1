#include "framework/ui/layout/safe_area.h"

#include <cmath>
#include <string>

#include "framework/base/fatal.h"
#include "framework/ui/layout/component_conversion.h"

namespace vesk_ui {

Element wrap_safe_area(const Element& component_tree, std::array<float, 4> insets) {
  for (float& inset : insets) inset = std::fmax(inset, 0.0f);
  std::expected<Element, ComponentConversionError> converted = convert_component_tree(component_tree);
  if (!converted) {
    vesk::fatal(std::string(kSafeAreaInputMessage) + ": " + std::string(to_string(converted.error())));
  }
  Element root = std::move(*converted);
  const auto [left, top, right, bottom] = insets;
  if (!(left + right > 0.0f) && !(top + bottom > 0.0f)) return root;

  Element wrapper = Element::new_element(
      ElementKind{ElementKind::Flex{Axis::Vertical, Justify::Start, AlignItems::Stretch}}, std::string(kSafeAreaName));
  wrapper.style.set_padding(Edges{left, top, right, bottom});
  // The wrapper paints the root's background under the insets, so the window shows no seam.
  wrapper.style.set_background(root.style.background());
  return Element::child(std::move(wrapper), std::move(root));
}

}  // namespace vesk_ui
