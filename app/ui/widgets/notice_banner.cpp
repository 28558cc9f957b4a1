#include "app/ui/widgets/notice_banner.h"

#include <utility>
#include <vector>

#include "app/i18n/interface_language.h"
#include "app/service/service_event.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/text_widgets.h"
#include "framework/base/overloaded.h"
#include "framework/text/case_mapping.h"

namespace murmel_app::ui::widgets {
namespace {

using vesk_ui::Element;

constexpr float PROMPT_TOP_SPACE = 24.0f;  // as far from the top as the page's title is from the prompt
constexpr view::TextStyle CODE_TEXT{28.0f, 34.0f};  // the code to confirm, as large as the account page shows it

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

// The banner's strip around `content`, which takes the free width, with `buttons` after it.
Element banner_frame(Element content, std::vector<Element> buttons, const view::WindowPalette& palette) {
  std::vector<Element> children;
  children.push_back(icons::icon(icons::CIRCLE_ALERT, palette.warning, 16.0f));
  children.push_back(Element::flex_one(std::move(content)));
  for (Element& button : buttons) children.push_back(std::move(button));
  Element banner = view::padding(view::row(std::move(children), 12.0f), 12.0f, 12.0f);
  banner = Element::radius(view::background(std::move(banner), with_alpha(palette.warning, 0.12f)), 10.0f);
  return view::border(std::move(banner), with_alpha(palette.warning, 0.3f));
}

struct PromptParts {
  const UiHandle& handle;
  std::uint8_t language;
  const view::WindowPalette& palette;

  std::string text(std::string_view english) const {
    return i18n::translate_ui_message(language, vesk_locale::MessageRequest::message(std::string(english)));
  }
  // The service's reason in the interface language, starting with a capital.
  std::string reason(const std::string& reason) const {
    return with_upper_case_first(i18n::localize_ui_text(language, reason));
  }
  Element line(std::string text, view::TextStyle style, view::Colour colour) const {
    return Element::wrap(styled_text(std::move(text), style, colour));
  }
  // Sends `kind` on every press.
  PressAction sending(ServiceEvent::Kind kind) const {
    return press_action([inbox = handle.inbox, kind = std::move(kind)] { send_service_event(inbox, ServiceEvent{kind}); });
  }
  Element command(std::string_view english, std::string name, ServiceEvent::Kind kind, ButtonColouring colouring) const {
    return button(text(english), std::move(name), sending(std::move(kind)), colouring, palette);
  }
  Element sign_in() const {
    return command("Sign in", "sign-in-prompt.sign-in", ServiceEvent::StartSignIn{}, ButtonColouring::Quiet);
  }
  Element cancel(ButtonColouring colouring) const {
    return command("Cancel", "sign-in-prompt.cancel", ServiceEvent::CancelSignIn{}, colouring);
  }
};

Element prompt_banner(const SignInPromptState& prompt, const PromptParts& parts) {
  const view::WindowPalette& palette = parts.palette;
  return std::visit(
      vesk::Overloaded{
          [](const PromptHidden&) { return Element::default_element(); },
          [&](const PromptOffer& offer) {
            return notice_banner(parts.reason(offer.reason),
                                 BannerAction{parts.text("Sign in"), parts.sending(ServiceEvent::StartSignIn{})}, palette);
          },
          [&](const PromptWaiting&) {
            std::vector<Element> buttons;
            buttons.push_back(parts.cancel(ButtonColouring::Quiet));
            return banner_frame(parts.line(parts.text("Starting sign-in…"), view::BODY_TEXT, palette.text), std::move(buttons),
                                palette);
          },
          [&](const PromptCode& code) {
            // The address is shown as well as opened: without a browser to open it in, the user
            // types it on another device.
            std::vector<Element> lines;
            lines.push_back(parts.line(parts.text("Confirm this code in your browser:"), view::BODY_TEXT, palette.text));
            lines.push_back(Element::semibold(styled_text(code.user_code, CODE_TEXT, palette.text)));
            lines.push_back(parts.line(code.url, view::BODY_TEXT, palette.text));
            // Below the texts, so that the address takes the banner's whole width.
            std::vector<Element> buttons;
            buttons.push_back(parts.cancel(ButtonColouring::Plain));
            buttons.push_back(
                parts.command("Open the page again", "sign-in-prompt.reopen", ServiceEvent::ReopenSignInPage{}, ButtonColouring::Quiet));
            lines.push_back(view::row(std::move(buttons), 8.0f));
            return banner_frame(column(std::move(lines), 8.0f), {}, palette);
          },
          [&](const PromptFailed& failed) {
            std::vector<Element> lines;
            lines.push_back(parts.line(parts.reason(failed.reason), view::BODY_TEXT, palette.text));
            lines.push_back(parts.line(failed.error, view::BODY_TEXT, palette.text_muted));
            std::vector<Element> buttons;
            buttons.push_back(parts.sign_in());
            return banner_frame(column(std::move(lines), 4.0f), std::move(buttons), palette);
          },
      },
      prompt);
}

}  // namespace

std::string with_upper_case_first(std::string_view text) {
  const std::size_t first = first_character_length(text);
  return vesk_text::upper_case(text.substr(0, first)) + std::string(text.substr(first));
}

Element notice_banner(std::string message, std::optional<BannerAction> action, const view::WindowPalette& palette) {
  std::vector<Element> buttons;
  if (action) buttons.push_back(fill_button(std::move(action->label), std::nullopt, std::move(action->press), palette));
  return banner_frame(Element::wrap(styled_text(std::move(message), view::BODY_TEXT, palette.text)), std::move(buttons),
                      palette);
}

Element sign_in_prompt(vesk_ui::Signal<state::UiState> ui_state, UiHandle handle, std::uint8_t language,
                       const view::WindowPalette& palette, std::uint8_t account_page) {
  // Rebuilt only when what the prompt shows changes, not on every state the service publishes.
  const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state, account_page] {
    return ui_state.with(
        [account_page](const state::UiState& shown) { return sign_in_prompt_key(sign_in_prompt_state(shown, account_page)); });
  });
  Element region = Element::with_name("sign-in-prompt");
  region.region_mut() = vesk_ui::RegionPart{
      0, [key] { key.with([](const std::string&) {}); },
      [key, ui_state, handle, language, palette, account_page] {
        (void)key.get_untracked();
        const SignInPromptState prompt = sign_in_prompt_state(ui_state.get_untracked(), account_page);
        if (std::holds_alternative<PromptHidden>(prompt)) return Element::default_element();
        // The prompt stands at the window's top edge, above the page's own padding; its border is
        // drawn across its box's edge, so without room above the top of it would be cut off.
        return Element::margin(prompt_banner(prompt, PromptParts{handle, language, palette}),
                               vesk_ui::Edges{0.0f, PROMPT_TOP_SPACE, 0.0f, 0.0f});
      }};
  return region;
}

}  // namespace murmel_app::ui::widgets
