#include "framework/ui/element/element.h"

namespace vesk_ui {

Element Element::prop_69_on(Element element) {
  // The write copies a shared list first, so other holders of the style keep theirs.
  element.style.put<69>(std::uint8_t{1});
  return element;
}

}  // namespace vesk_ui
