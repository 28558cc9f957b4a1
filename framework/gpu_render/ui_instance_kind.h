#pragma once
// The UI instance kind codes: which pixel rule of the software canvas one instanced quad of the
// UI program reproduces. One table serves the CPU encoder and, through the generated shader
// library module `vesk::ui_instance_kind`, the UI program, so the two cannot drift apart.
#include <array>
#include <cstdint>
#include <string_view>

namespace vesk_render {

struct UiInstanceKind {
  std::string_view name;
  std::uint32_t value = 0;
};

inline constexpr std::array<UiInstanceKind, 16> ui_instance_kinds{{
    {"K_RECT", 0},
    {"K_STROKE", 1},
    {"K_LINE", 2},
    {"K_GRADIENT", 3},
    {"K_SHADOW", 4},
    {"K_RADIAL", 5},
    {"K_GLYPH", 6},
    {"K_IMAGE", 7},
    {"K_TRI", 8},
    {"K_LAYER", 9},
    {"K_CLEAR", 10},
    {"K_MSDF", 11},
    {"K_BACKDROP", 12},
    {"K_TILT", 13},
    {"K_EFFECT", 14},
    {"K_COLOR", 15},
}};

// The code of the kind named `name`; a name outside the table does not compile.
consteval std::uint32_t ui_kind(std::string_view name) {
  for (const UiInstanceKind& kind : ui_instance_kinds) {
    if (kind.name == name) return kind.value;
  }
  throw "not a UI instance kind";
}

inline constexpr std::uint32_t K_RECT = ui_kind("K_RECT");
inline constexpr std::uint32_t K_STROKE = ui_kind("K_STROKE");
inline constexpr std::uint32_t K_LINE = ui_kind("K_LINE");
inline constexpr std::uint32_t K_GRADIENT = ui_kind("K_GRADIENT");
inline constexpr std::uint32_t K_SHADOW = ui_kind("K_SHADOW");
inline constexpr std::uint32_t K_RADIAL = ui_kind("K_RADIAL");
inline constexpr std::uint32_t K_GLYPH = ui_kind("K_GLYPH");
inline constexpr std::uint32_t K_IMAGE = ui_kind("K_IMAGE");
inline constexpr std::uint32_t K_TRI = ui_kind("K_TRI");
inline constexpr std::uint32_t K_LAYER = ui_kind("K_LAYER");
inline constexpr std::uint32_t K_CLEAR = ui_kind("K_CLEAR");
inline constexpr std::uint32_t K_MSDF = ui_kind("K_MSDF");
inline constexpr std::uint32_t K_BACKDROP = ui_kind("K_BACKDROP");
inline constexpr std::uint32_t K_TILT = ui_kind("K_TILT");
inline constexpr std::uint32_t K_EFFECT = ui_kind("K_EFFECT");
inline constexpr std::uint32_t K_COLOR = ui_kind("K_COLOR");

}  // namespace vesk_render
