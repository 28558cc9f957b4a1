#include "app/ui/widgets/notice_banner.h"

#include <utility>
#include <vector>

#include "app/i18n/interface_language.h"
#include "app/service/service_event.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/text_widgets.h"
#include "framework/text/case_mapping.h"

namespace murmel_app::ui::widgets {
namespace {

using vesk_ui::Element;

constexpr float PROMPT_TOP_SPACE = 24.0f;  // as far from the top as the page's title is from the prompt

view::Colour with_alpha(view::Colour colour, float alpha) {
  colour.a = alpha;
  return colour;
}

// The byte length of the UTF-8 sequence its lead byte starts, held to what is there.
std::size_t first_character_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return length < text.size() ? length : text.size();
}

}  // namespace

std::string with_upper_case_first(std::string_view text) {
  const std::size_t first = first_character_length(text);
  return vesk_text::upper_case(text.substr(0, first)) + std::string(text.substr(first));
}

Element notice_banner(std::string message, std::optional<BannerAction> action, const view::WindowPalette& palette) {
  Element text = Element::wrap(styled_text(std::move(message), view::BODY_TEXT, palette.text));
  std::vector<Element> children;
  children.push_back(icons::icon(icons::CIRCLE_ALERT, palette.warning, 16.0f));
  children.push_back(Element::flex_one(std::move(text)));
  if (action) children.push_back(fill_button(std::move(action->label), std::nullopt, std::move(action->press), palette));
  Element banner = view::padding(view::row(std::move(children), 12.0f), 12.0f, 12.0f);
  banner = Element::radius(view::background(std::move(banner), with_alpha(palette.warning, 0.12f)), 10.0f);
  return view::border(std::move(banner), with_alpha(palette.warning, 0.3f));
}

Element sign_in_prompt(vesk_ui::Signal<state::UiState> ui_state, UiHandle handle, std::uint8_t language,
                       const view::WindowPalette& palette) {
  // Rebuilt only when the reason itself changes, not on every state the service publishes.
  const vesk_ui::Signal<std::string> key =
      vesk_ui::computed([ui_state] { return ui_state.with([](const state::UiState& shown) { return shown.blocked.value_or(""); }); });
  Element region = Element::with_name("sign-in-prompt");
  region.region = vesk_ui::RegionPart{
      0, [key] { key.with([](const std::string&) {}); },
      [key, handle, language, palette] {
        const std::string reason = key.get_untracked();
        if (reason.empty()) return Element::default_element();
        const std::string label = i18n::translate_ui_message(language, vesk_locale::MessageRequest::message("Sign in"));
        PressAction sign_in = press_action([inbox = handle.inbox] {
          send_service_event(inbox, ServiceEvent{ServiceEvent::StartSignIn{}});
        });
        // The prompt stands at the window's top edge, above the page's own padding; its border is
        // drawn across its box's edge, so without room above the top of it would be cut off.
        Element banner = notice_banner(with_upper_case_first(i18n::localize_ui_text(language, reason)),
                                       BannerAction{label, std::move(sign_in)}, palette);
        return Element::margin(std::move(banner), vesk_ui::Edges{0.0f, PROMPT_TOP_SPACE, 0.0f, 0.0f});
      }};
  return region;
}

}  // namespace murmel_app::ui::widgets
