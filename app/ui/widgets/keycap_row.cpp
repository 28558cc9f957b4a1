#include "app/ui/widgets/keycap_row.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/shortcut_keys/key_texts.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::widgets {
namespace {

using vesk_ui::Element;

// A key's name is one word on the keyboard: broken over two lines it no longer reads as the key.
Element key_cap(std::string glyph, const view::WindowPalette& palette) {
  Element text = view::no_wrap(view::one_line(styled_text(std::move(glyph), view::CAPTION_TEXT, palette.text)));
  Element cap = view::center_box(std::move(text));
  cap = view::padding(std::move(cap), 6.0f, 0.0f);
  cap = Element::min_height(Element::height(std::move(cap), 22.0f), 22.0f);
  cap = Element::radius(view::background(std::move(cap), palette.surface), 4.0f);
  view::Colour edge = palette.hairline;
  edge.a *= 2.0f;
  return Element::prop_30(view::border(std::move(cap), edge), 1.0f);
}

}  // namespace

Element keycap_row(std::span<const std::uint32_t> key_values, std::uint8_t language, const view::WindowPalette& palette) {
  (void)language;  // key names stay as the keyboard prints them in every language
  std::vector<Element> caps;
  for (const std::uint32_t value : key_values) {
    const std::optional<murmel::ShortcutKey> key = key_from_value(value);
    if (!key) continue;
    caps.push_back(key_cap(key_glyph(*key), palette));
  }
  return view::row(std::move(caps), 6.0f);
}

}  // namespace murmel_app::ui::widgets
