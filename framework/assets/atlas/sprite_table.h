#pragma once
// Where each named sprite lies on the atlas pages it was packed onto: a page (by its position in
// `pages`) and a rectangle in that page's pixels, x from the left and y from the top.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/type_identity.h"

namespace vesk_assets::atlas {

struct SpriteRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const SpriteRect&) const = default;
};

struct Sprite {
  std::uint32_t page = 0;
  SpriteRect rect;
  bool operator==(const Sprite&) const = default;
};

struct SpriteLocation {
  std::string_view page;  // the page image's asset path, borrowed from the table
  SpriteRect rect;
};

struct SpriteTable {
  std::vector<std::string> pages;
  // Ordered by the names' bytes.
  std::map<std::string, Sprite, std::less<>> sprites;

  // The sprite named exactly `name`; nothing when it is absent or its page is not in `pages`.
  std::optional<SpriteLocation> lookup(std::string_view name) const;
};

}  // namespace vesk_assets::atlas

template <>
struct vesk::TypeName<vesk_assets::atlas::SpriteTable> : vesk::NamedAs<"vesk_assets::atlas::SpriteTable"> {};
