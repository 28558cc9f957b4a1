/*
 * Turns the permission byte sent by a settings row into a platform permission, asks the service's
 * probes about it, and reports the outcome through the log, the return value and the row's help
 * text. The byte indexes both the kind table and the help texts in the shared state, so both must
 * keep the same order.
 */
#include "app/service/permission_requests.h"

#include <fmt/format.h>

#include "app/service/account_events.h"
#include "app/service/dictation_service.h"

namespace murmel_app {
namespace {

// The probes' kinds by the byte the rows send.
constexpr vesk_platform::Permission PROBE_KINDS[] = {vesk_platform::Permission::Microphone,
                                                     vesk_platform::Permission::Accessibility,
                                                     vesk_platform::Permission::InputMonitoring};

}  // namespace

std::string accessibility_help() { return fmt::format("Run: {}", ACCESSIBILITY_COMMAND); }

void set_permission_help(state::SharedUiState& shared, std::uint8_t permission, std::optional<std::string> help) {
  // The table has three kinds, so 3 and above are dropped before they can index past the help
  // texts.
  if (permission >= std::size(PROBE_KINDS)) return;
  shared.publish([&](state::UiState& s) { s.permissions.help[permission] = std::move(help); });
}

bool ask_system_for_permission(DictationService& service, std::uint8_t permission) {
  if (permission >= std::size(PROBE_KINDS)) return false;
  auto asked = service.permissions->request(PROBE_KINDS[permission]);
  if (!asked) {
    service.log(fmt::format("permissions: {} was not turned on: {}", privacy_pane_name(permission), asked.error()));
    return false;
  }
  service.log(fmt::format("permissions: asked the desktop to turn {} on", privacy_pane_name(permission)));
  return true;
}

bool open_settings_program(DictationService& service, std::uint8_t permission) {
  if (permission >= std::size(PROBE_KINDS)) return false;
  // The result has two layers: an empty outer value means the probes offer no program, and the
  // inner one holds either what was started or an error text. Both inner cases return true,
  // because the row has then been dealt with.
  auto opened = service.permissions->open_settings(PROBE_KINDS[permission]);
  if (!opened) return false;
  if (*opened) {
    service.log(fmt::format("permissions: started {}", **opened));
    // Clears advice left by an earlier failed press, which no longer applies once the program
    // runs.
    set_permission_help(*service.shared, permission, std::nullopt);
  } else {
    service.log(fmt::format("permissions: the {} settings could not be opened: {}", privacy_pane_name(permission),
                            opened->error()));
    set_permission_help(*service.shared, permission, opened->error());
  }
  return true;
}

}  // namespace murmel_app
