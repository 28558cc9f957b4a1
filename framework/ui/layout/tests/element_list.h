#pragma once
// Elements move only, so a braced list of them cannot build a vector: this does.
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"

namespace vesk_ui::testing {

template <class... Elements>
std::vector<Element> elements(Elements&&... each) {
  std::vector<Element> list;
  list.reserve(sizeof...(each));
  (list.push_back(std::forward<Elements>(each)), ...);
  return list;
}

}  // namespace vesk_ui::testing
