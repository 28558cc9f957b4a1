#include "framework/ui/style/vector_path.h"

#include <algorithm>

namespace vesk_ui {

std::vector<PathEl>& VectorPath::make_mut() {
  if (!elements_ || elements_.use_count() > 1) {
    elements_ = std::make_shared<std::vector<PathEl>>(elements_ ? *elements_ : std::vector<PathEl>());
  }
  return *elements_;
}

void VectorPath::extend(const VectorPath& other) {
  if (other.empty()) return;
  // Copy the other side's elements first: `other` may be this path or share its block.
  const std::vector<PathEl> added(other.elements().begin(), other.elements().end());
  auto& elements = make_mut();
  elements.insert(elements.end(), added.begin(), added.end());
}

bool VectorPath::operator==(const VectorPath& other) const {
  if (elements_ == other.elements_) {
    // The same block: still compare, a NaN point makes a path unequal to itself.
    if (!elements_) return true;
  }
  const auto a = elements();
  const auto b = other.elements();
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void text_form(const VectorPath& value, std::string& out) {
  out += "Path { els: ";
  append_list_text(value.elements(), out);
  out += " }";
}

}  // namespace vesk_ui
