/*
 * Turns the account's sign-in status and deletion step into list rows and keeps them current
 * inside one card. account_region derives a text key from the shared state and gives a keyed
 * region a builder, which calls account_page with the account as it stands at that moment. Presses
 * only post service events to the handle's inbox, so the rows change when the shared state does.
 * Whatever a row shows from the account must also be part of account_key, or an outdated row would
 * stay on screen.
 */
#include "app/ui/settings/account_page.h"

#include <optional>
#include <utility>
#include <variant>

#include "app/i18n/interface_language.h"
#include "app/service/service_event.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::settings {

using state::AccountView;
using state::DeletionPrompt;
using vesk_ui::Element;
using widgets::ButtonColouring;

namespace {

// Type for the sign-in code, which the user has to read and compare with the browser.
constexpr view::TextStyle CODE_TEXT{28.0f, 34.0f};

// Row-building helper for one run of account_page. It holds the palette and the handle by
// reference, so it must not outlive that call; anything that runs later, such as a press, has to
// copy what it needs.
struct Rows {
  std::uint8_t language;
  const view::WindowPalette& palette;
  const UiHandle& handle;

  std::string text(std::string_view english) const { return ui_text(language, english); }

  // The press action copies the inbox and takes over the event kind, because it runs after this
  // Rows is gone.
  Element command(std::string label, std::string name, ServiceEvent::Kind kind, ButtonColouring colouring) const {
    return widgets::button(std::move(label), std::move(name),
                           widgets::press_action([inbox = handle.inbox, kind = std::move(kind)] {
                             // The kind is copied into the event, not moved, so a second press of
                             // the same button sends the same event again.
                             send_service_event(inbox, ServiceEvent{kind});
                           }),
                           colouring, palette);
  }

  Element user_icon() const { return icons::icon(icons::CIRCLE_USER, palette.text_muted, 24.0f); }
  Element alert_icon(view::Colour colour) const { return icons::icon(icons::CIRCLE_ALERT, colour, 16.0f); }

  Element row(std::optional<Element> leading, std::string title, std::optional<std::string> subtitle,
              Element trailing = Element::default_element()) const {
    return widgets::list_row(std::move(leading), std::move(title), std::move(subtitle), std::move(trailing), palette);
  }

  // A spacer, then the two buttons, in a 44-point row.
  Element button_row(Element first, Element second) const {
    std::vector<Element> parts;
    // The flexible spacer takes the spare width, which pushes both buttons to the far end of the
    // row.
    parts.push_back(Element::flex_one(Element::default_element()));
    parts.push_back(std::move(first));
    parts.push_back(std::move(second));
    return Element::height(view::padding(view::row(std::move(parts), 8.0f), 12.0f, 0.0f), 44.0f);
  }
};

// Appends to whatever out already holds. The sign-out row comes first whatever the deletion step
// is, and the switch then adds the rows that belong to that step.
void signed_in_rows(const AccountView& account, const Rows& rows, std::vector<Element>& out) {
  out.push_back(rows.row(rows.user_icon(), rows.text("Signed in"), std::nullopt,
                         rows.command(rows.text("Sign out"), "account.sign-out", ServiceEvent::SignOut{}, ButtonColouring::Quiet)));
  switch (account.deletion) {
    // This button only asks for the confirmation step; the deletion request itself is sent by
    // account.delete-confirmed in the next case.
    case DeletionPrompt::Idle:
      out.push_back(rows.row(std::nullopt, rows.text("Delete account"),
                             rows.text("Permanently delete your account and usage history."),
                             rows.command(rows.text("Delete account…"), "account.delete", ServiceEvent::ConfirmAccountDeletion{},
                                          ButtonColouring::Quiet)));
      return;
    case DeletionPrompt::Confirm:
      out.push_back(rows.row(rows.alert_icon(rows.palette.danger), rows.text("Delete your account?"),
                             rows.text("This cannot be undone.")));
      // The problem shows in this step alone: in Idle and Deleting a stored delete_problem
      // produces no row.
      if (account.delete_problem) {
        out.push_back(rows.row(rows.alert_icon(rows.palette.warning),
                               i18n::localize_ui_text(rows.language, *account.delete_problem), std::nullopt));
      }
      for (const char* consequence : {"Your usage history on our servers is deleted.",
                                      "Your sign-in is deleted and you are signed out.",
                                      "Your dictation history on this computer is kept."}) {
        out.push_back(rows.row(std::nullopt, i18n::localize_ui_text(rows.language, consequence), std::nullopt));
      }
      out.push_back(rows.button_row(
          rows.command(rows.text("Cancel"), "account.keep", ServiceEvent::DismissAccountDeletion{}, ButtonColouring::Plain),
          rows.command(rows.text("Delete my account"), "account.delete-confirmed", ServiceEvent::DeleteAccount{},
                       ButtonColouring::Danger)));
      return;
    // No button goes with this step, so a deletion under way can be neither dismissed nor
    // requested a second time from these rows.
    case DeletionPrompt::Deleting:
      out.push_back(rows.row(rows.alert_icon(rows.palette.danger), rows.text("Deleting your account…"), std::nullopt));
      return;
  }
}

}  // namespace

std::vector<Element> account_page(const AccountView& account, std::uint8_t language, const view::WindowPalette& palette,
                                  const UiHandle& handle) {
  const Rows rows{language, palette, handle};
  std::vector<Element> out;
  if (std::holds_alternative<state::SignedOut>(account.status)) {
    // A stored problem replaces the usual invitation as the subtitle, so it is read right beside
    // the button that tries again.
    out.push_back(rows.row(rows.user_icon(), rows.text("Not signed in"),
                           account.problem ? *account.problem : rows.text("Sign in to use Murmel's speech service."),
                           rows.command(rows.text("Sign in"), "account.sign-in", ServiceEvent::StartSignIn{},
                                        ButtonColouring::Primary)));
  } else if (const auto* signing_in = std::get_if<state::SigningIn>(&account.status)) {
    // Until a user code has arrived there is nothing to confirm, so an empty code gives a waiting
    // row that offers only Cancel.
    if (signing_in->user_code.empty()) {
      out.push_back(rows.row(rows.user_icon(), rows.text("Starting sign-in…"), std::nullopt,
                             rows.command(rows.text("Cancel"), "account.cancel-sign-in", ServiceEvent::CancelSignIn{},
                                          ButtonColouring::Quiet)));
    } else {
      Element code = Element::semibold(widgets::styled_text(signing_in->user_code, CODE_TEXT, palette.text));
      // The address under the title: without a browser to open it in, the user types it elsewhere.
      out.push_back(Element::height(
          rows.row(rows.user_icon(), rows.text("Confirm this code in your browser:"), signing_in->url, std::move(code)), 64.0f));
      out.push_back(rows.button_row(
          rows.command(rows.text("Cancel"), "account.cancel-sign-in", ServiceEvent::CancelSignIn{}, ButtonColouring::Plain),
          rows.command(rows.text("Open the page again"), "account.reopen", ServiceEvent::ReopenSignInPage{},
                       ButtonColouring::Quiet)));
    }
  } else {
    // Whatever status is neither signed out nor signing in lands here, so a new alternative in the
    // variant would be shown as signed in until it gets its own branch.
    signed_in_rows(account, rows, out);
  }
  return out;
}

// Fields are written with a label in a fixed order, and free text carries its byte length in
// front, so text that contains something like " url=" cannot be mistaken for the next field. A
// user code AB-12 becomes code=5:AB-12.
std::string account_key(const AccountView& account) {
  std::string key = "status=" + std::to_string(account.status.index());
  if (const auto* signing_in = std::get_if<state::SigningIn>(&account.status)) {
    key += " code=" + std::to_string(signing_in->user_code.size()) + ":" + signing_in->user_code;
    key += " url=" + std::to_string(signing_in->url.size()) + ":" + signing_in->url;
  }
  // An absent text reads none and an empty one 0:, so the two stay distinct. A text that happens
  // to say none is written 4:none and cannot pass for an absent one.
  const auto optional_text = [](const std::optional<std::string>& text) {
    return text ? std::to_string(text->size()) + ":" + *text : std::string("none");
  };
  key += " problem=" + optional_text(account.problem);
  key += " password_pending=" + std::to_string(account.password_pending ? 1 : 0);
  key += " password_problem=" +
         (account.password_problem ? std::to_string(static_cast<int>(*account.password_problem)) : std::string("none"));
  key += " deletion=" + std::to_string(static_cast<int>(account.deletion));
  key += " delete_problem=" + optional_text(account.delete_problem);
  key += " sign_in_busy=" + std::to_string(account.sign_in_busy ? 1 : 0);
  key += " details=" + (account.details ? optional_text(account.details->user_id) : std::string("none"));
  return key;
}

Element account_region(const PageContext& context) {
  // The key is worked out from the account part alone, so changes elsewhere in the shared state
  // yield the same text and leave the card as it is.
  const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state = context.ui_state] {
    return ui_state.with([](const state::UiState& shown) { return account_key(shown.account); });
  });
  return key_region("account.block", key, [context](const std::string&) {
    // The key only tells that something changed; the account itself is read here. The untracked
    // read keeps the region from depending on the whole shared state.
    return widgets::section_card(std::nullopt,
                                 account_page(context.ui_state.get_untracked().account, context.language, context.palette,
                                              context.handle),
                                 context.palette);
  });
}

}  // namespace murmel_app::ui::settings
