#pragma once
// The control skin: a kit recipe that draws the kit's controls (switches, text fields, menus,
// segmented choices) in the window palette. It restyles the control roles the windows use and
// leaves every other role to the kit's built-in look.
#include <cstdint>
#include <string>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"
#include "framework/ui/kit/kit_context.h"

namespace murmel_app::ui::theme {

// The kit's control roles the skin restyles.
namespace control_role {
inline constexpr std::uint8_t SWITCH = 10;
inline constexpr std::uint8_t SEGMENT_GROUP = 12;
inline constexpr std::uint8_t SEGMENT = 13;
inline constexpr std::uint8_t SEGMENT_LABEL = 14;
inline constexpr std::uint8_t TEXT_FIELD = 23;
inline constexpr std::uint8_t TEXT_AREA = 30;
inline constexpr std::uint8_t FIELD_ERROR = 25;
inline constexpr std::uint8_t FIELD_LABEL = 26;
inline constexpr std::uint8_t SELECT = 27;
inline constexpr std::uint8_t MENU = 28;
inline constexpr std::uint8_t MENU_ITEM = 29;
inline constexpr std::uint8_t POPUP = 32;
inline constexpr std::uint8_t MENU_BUTTON = 31;
inline constexpr std::uint8_t PICKER_BUTTON = 42;
inline constexpr std::uint8_t HINT = 35;
inline constexpr std::uint8_t DESCRIPTION = 36;
inline constexpr std::uint8_t STACK = 43;
}  // namespace control_role

// A text field's size when the skin is not sized to one input.
inline constexpr float DEFAULT_FIELD_WIDTH = 245.0f;
inline constexpr float DEFAULT_FIELD_HEIGHT = 28.0f;

struct ControlSkinRecord {
  std::uint32_t sized = 0;  // 1 when `width` and `height` apply to text fields
  float width = 0.0f;
  float height = 0.0f;
  view::WindowPalette palette;
};

class ControlSkin final : public vesk_ui::kit::KitRecipe {
 public:
  explicit ControlSkin(ControlSkinRecord record) : record_(std::move(record)) {}

  const ControlSkinRecord& record() const { return record_; }

  // The skin reads no Signals of its own.
  void hook() const override {}
  vesk_ui::Element style(std::uint8_t role, const vesk_ui::kit::RecipeState& state,
                         vesk_ui::Element element) const override;
  // The kit's switch for `name`, restyled as the switch role.
  vesk_ui::Element switch_visual(std::string name, const vesk_ui::kit::RecipeState& state) const override;

 private:
  ControlSkinRecord record_;
  vesk_ui::kit::BuiltInRecipe built_in_;
};

// Provides the skin in the setup scope of the Component being set up, so every kit control built
// below it takes the window's look. Outside a Component's setup the framework stops the program.
// Returns the skin it provided.
vesk_ui::kit::SharedRecipe provide_control_skin(ControlSkinRecord record);

}  // namespace murmel_app::ui::theme
