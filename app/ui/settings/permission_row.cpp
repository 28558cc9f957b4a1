#include "app/ui/settings/permission_row.h"

#include <string>
#include <string_view>

#include "app/i18n/interface_language.h"
#include "app/service/service_event.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::settings {
namespace {

using vesk_ui::Element;

struct PermissionTexts {
  std::string_view title;
  std::string_view subtitle;
  const icons::IconDefinition* icon;
};

// What the service said to do by hand after a press that could not act, while it still applies.
const std::optional<std::string>& help_shown(const state::UiState& shown, PermissionKind kind) {
  static const std::optional<std::string> none;
  if (permission_allowed(shown.permissions, kind)) return none;
  if (kind == PermissionKind::Microphone && shown.microphone_test_running) return none;
  return shown.permissions.help[static_cast<std::size_t>(kind)];
}

bool silence_only(const state::UiState& shown) {
  return shown.permissions.microphone == state::MicCheck::SilenceSeen && !shown.microphone_test_running;
}

PermissionTexts texts(const state::UiState& shown, PermissionKind kind) {
  PermissionTexts row{"Microphone",
                      silence_only(shown) ? "Only silence: allow the microphone, then test again"
                                          : "Hears you only while you hold your shortcut.",
                      &icons::MIC};
  switch (kind) {
    case PermissionKind::Accessibility:
      row = {"Accessibility", "Types the text where your cursor is.", &icons::KEYBOARD};
      break;
    case PermissionKind::InputMonitoring:
      row = {"Input Monitoring", "Notices when you hold your shortcut.", &icons::ZAP};
      break;
    case PermissionKind::Microphone:
      break;
  }
  if (const auto& help = help_shown(shown, kind)) row.subtitle = *help;
  return row;
}

}  // namespace

bool permission_allowed(const state::Permissions& permissions, PermissionKind kind) {
  switch (kind) {
    case PermissionKind::Accessibility:
      return permissions.accessibility;
    case PermissionKind::InputMonitoring:
      return permissions.input_monitoring;
    case PermissionKind::Microphone:
      break;
  }
  return permissions.microphone == state::MicCheck::Working;
}

PermissionEnd permission_end(const state::UiState& shown, PermissionKind kind) {
  if (permission_allowed(shown.permissions, kind)) return PermissionEnd::Allowed;
  if (kind == PermissionKind::Microphone && shown.microphone_test_running) return PermissionEnd::Listening;
  for (const PermissionKind earlier : PERMISSION_ORDER) {
    if (earlier == kind) break;
    if (!permission_allowed(shown.permissions, earlier)) return PermissionEnd::Waiting;
  }
  if (kind == PermissionKind::Microphone && shown.permissions.microphone == state::MicCheck::SilenceSeen) {
    return PermissionEnd::TestAgain;
  }
  return PermissionEnd::Allow;
}

Element permission_row(const state::UiState& state_shown, PermissionKind kind, std::uint8_t language,
                       const view::WindowPalette& palette, const UiHandle& handle) {
  const PermissionTexts row_texts = texts(state_shown, kind);
  Element trailing = Element::default_element();
  switch (permission_end(state_shown, kind)) {
    case PermissionEnd::Allowed: {
      const view::Colour colour = view::accent_text_colour(palette);
      std::vector<Element> mark;
      mark.push_back(icons::icon(icons::CHECK, colour, 14.0f));
      mark.push_back(widgets::one_line(widgets::styled_text(ui_text(language, "Allowed"), view::BODY_TEXT, colour)));
      trailing = view::row(std::move(mark), 4.0f);
      break;
    }
    case PermissionEnd::Listening:
      trailing = widgets::caption(ui_text(language, "Listening…"), palette);
      break;
    case PermissionEnd::Waiting:
      trailing = widgets::one_line(widgets::styled_text(ui_text(language, "Waiting"), view::BODY_TEXT, palette.text_muted));
      break;
    case PermissionEnd::Allow:
    case PermissionEnd::TestAgain: {
      const bool again = permission_end(state_shown, kind) == PermissionEnd::TestAgain;
      widgets::PressAction request = widgets::press_action([inbox = handle.inbox, kind] {
        send_service_event(inbox, ServiceEvent{ServiceEvent::RequestPermission{static_cast<std::uint8_t>(kind)}});
      });
      trailing = widgets::button(ui_text(language, again ? "Test again" : "Allow"), std::string("permission.request"),
                                 std::move(request), widgets::ButtonColouring::Primary, palette);
      break;
    }
  }
  return widgets::list_row(icons::icon(*row_texts.icon, palette.text_muted, 16.0f),
                           i18n::localize_ui_text(language, row_texts.title),
                           i18n::localize_ui_text(language, row_texts.subtitle), std::move(trailing), palette);
}

}  // namespace murmel_app::ui::settings
