#pragma once
// The application's text input: a Component that gives the kit's text field the window's theme
// and a skin sized to the input. The text lives in the caller's Signal, so rebuilding the region
// around the input keeps it; the focus flag and the editor state live as long as the input stays
// mounted.
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/view/window_palette.h"
#include "framework/identity/id128.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::widgets {

inline constexpr std::string_view TEXT_INPUT_ELEMENT_NAME = "TextInput";
inline constexpr std::string_view TEXT_INPUT_TYPE_NAME = "murmel_app::ui::widgets::TextInput";
inline constexpr float TEXT_INPUT_HEIGHT = 28.0f;
inline constexpr float MULTILINE_TEXT_INPUT_HEIGHT = 132.0f;

struct TextInputOptions {
  std::optional<std::string> leading_icon;
  std::optional<std::string> trailing_icon;
  bool multiline = false;
};

// The input's Component identity, derived from its type name.
vesk_identity::Id128 text_input_component_id();

class TextInput {
 public:
  TextInput(std::string name, vesk_ui::Signal<std::string> value, std::string placeholder, float width,
            std::string label, TextInputOptions options, view::WindowPalette palette);

  std::string name;  // also the kit field's name: "welcome.try", "vocab.search", ...
  vesk_ui::Signal<std::string> value;
  std::string placeholder;
  std::string label;  // the accessible label
  float width = 0.0f;
  float height = TEXT_INPUT_HEIGHT;
  TextInputOptions options;
  view::WindowPalette palette;

  // The element that mounts the input.
  vesk_ui::Element element() const;
  // Run once when the element is mounted, inside the Component's setup.
  vesk_ui::Element build() const;
};

}  // namespace murmel_app::ui::widgets
