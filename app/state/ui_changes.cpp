#include "app/state/ui_changes.h"

#include <utility>

#include "framework/base/fatal.h"

namespace murmel_app::state {
namespace {

// Every account field back to its signed-out value; the busy flag belongs to no reset.
void clear_account(AccountView& account) {
  const bool busy = account.sign_in_busy;
  account = AccountView{};
  account.sign_in_busy = busy;
}

}  // namespace

void add_notice(UiState& state, std::string text) {
  state.notices.insert(state.notices.begin(), std::move(text));
  if (state.notices.size() > MAX_NOTICES) state.notices.resize(MAX_NOTICES);
}

void push_notice(SharedUiState& shared, std::string text) {
  shared.log_notice(text);
  shared.publish([&](UiState& s) { add_notice(s, std::move(text)); });
}

void publish_leading_notice(SharedUiState& shared, std::string text) {
  shared.publish([&](UiState& s) { s.notices.insert(s.notices.begin(), std::move(text)); });
}

void publish_no_menu_bar_item(SharedUiState& shared, std::string_view reason) {
  std::string text = "no menu-bar item: " + std::string(reason);
  shared.publish([&](UiState& s) {
    s.notices.insert(s.notices.begin(), text);
    s.no_menu_bar_item = std::move(text);
  });
}

void set_microphone_list(SharedUiState& shared, std::vector<vesk_audio::CaptureDeviceInfo> devices) {
  shared.publish([&](UiState& s) { s.microphones = std::move(devices); });
}

void begin_listening(SharedUiState& shared) {
  shared.publish([](UiState& s) {
    s.phase = OverlayPhase::Listening;
    s.live_text.clear();
    s.outcome_text.reset();
  });
}

void set_overlay_result(SharedUiState& shared, OverlayPhase phase, std::optional<std::string> message) {
  shared.publish([&](UiState& s) {
    s.phase = phase;
    s.outcome_text = std::move(message);
  });
}

void set_overlay_finishing(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.phase = OverlayPhase::Finishing; });
}

void hide_overlay_phase(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.phase = OverlayPhase::Hidden; });
}

void set_live_text(SharedUiState& shared, std::string text) {
  shared.publish([&](UiState& s) { s.live_text = std::move(text); });
}

void mark_microphone_working(SharedUiState& shared) { set_microphone_check(shared, MicCheck::Working); }

void mark_microphone_denied(SharedUiState& shared) { set_microphone_check(shared, MicCheck::Denied); }

void set_microphone_check(SharedUiState& shared, MicCheck check) {
  shared.publish([&](UiState& s) { s.permissions.microphone = check; });
}

void show_keyboard_session(SharedUiState& shared, std::uint64_t expiry_ms) {
  shared.publish([&](UiState& s) {
    s.permissions.microphone = MicCheck::Working;
    s.keyboard_session_expiry = expiry_ms;
  });
}

void set_microphone_test_running(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.microphone_test_running = true; });
}

void clear_microphone_test(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.microphone_test_running = false; });
}

void show_device_code(SharedUiState& shared, std::string user_code, std::string verification_url) {
  shared.publish([&](UiState& s) { s.account.status = SigningIn{std::move(user_code), std::move(verification_url)}; });
}

void reset_sign_in_for_browser(SharedUiState& shared) {
  shared.publish([](UiState& s) {
    s.account.status = SigningIn{};
    s.account.problem.reset();
    s.account.password_problem.reset();
    s.account.password_pending = false;
  });
}

void reset_sign_in_for_password(SharedUiState& shared) {
  shared.publish([](UiState& s) {
    // A password sign-in shows no device code; the pending flag is its progress.
    if (std::holds_alternative<SigningIn>(s.account.status)) s.account.status = SignedOut{};
    s.account.problem.reset();
    s.account.password_problem.reset();
    s.account.password_pending = true;
  });
}

void set_sign_in_failure_wrong_input(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.account.password_problem = PasswordProblem::Credentials; });
}

void set_sign_in_failure_other(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.account.password_problem = PasswordProblem::Unavailable; });
}

void clear_password_sign_in(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.account.password_pending = false; });
}

void show_signed_in(SharedUiState& shared) {
  shared.publish([](UiState& s) {
    s.account.status = SignedIn{};
    s.account.problem.reset();
    s.account.password_problem.reset();
    s.account.password_pending = false;
  });
}

void reset_account_section(SharedUiState& shared) {
  shared.publish([](UiState& s) { clear_account(s.account); });
}

void reset_account_with_class(SharedUiState& shared, std::optional<PasswordProblem> problem) {
  shared.publish([&](UiState& s) {
    clear_account(s.account);
    s.account.password_problem = problem;
  });
}

void reset_account_with_error(SharedUiState& shared, const murmel::AccountError& error) {
  shared.publish([&](UiState& s) {
    clear_account(s.account);
    s.account.problem = murmel::to_string(error);
  });
}

void set_account_details(SharedUiState& shared, AccountDetails details) {
  shared.publish([&](UiState& s) { s.account.details = std::move(details); });
}

void ask_account_deletion(SharedUiState& shared) {
  shared.publish([](UiState& s) {
    s.account.deletion = DeletionPrompt::Confirm;
    s.account.delete_problem.reset();
  });
}

bool begin_account_deletion(SharedUiState& shared) {
  bool began = false;
  shared.publish([&](UiState& s) {
    if (s.account.deletion != DeletionPrompt::Confirm) return;
    s.account.deletion = DeletionPrompt::Deleting;
    s.account.delete_problem.reset();
    began = true;
  });
  return began;
}

void show_deletion_error(SharedUiState& shared, std::string message) {
  shared.publish([&](UiState& s) {
    s.account.deletion = DeletionPrompt::Confirm;
    s.account.delete_problem = std::move(message);
  });
}

void set_ui_page(SharedUiState& shared, std::uint8_t page) {
  shared.publish([&](UiState& s) { s.page = page; });
}

void select_settings_page(SharedUiState& shared, std::uint8_t page) {
  if (page >= SETTINGS_PAGE_COUNT) {
    vesk::fatal("murmel_app::state: settings page " + std::to_string(page) + " does not exist; pass 0 to 6");
  }
  set_ui_page(shared, page);
}

void open_dictation_guide(SharedUiState& shared) {
  shared.publish([](UiState& s) { s.welcome = true; });
}

std::uint8_t password_problem_byte(std::optional<PasswordProblem> problem) {
  return problem ? static_cast<std::uint8_t>(*problem) : NO_PASSWORD_PROBLEM;
}

std::optional<PasswordProblem> password_problem_from_byte(std::uint8_t byte) {
  if (byte > static_cast<std::uint8_t>(PasswordProblem::Unavailable)) return std::nullopt;
  return static_cast<PasswordProblem>(byte);
}

}  // namespace murmel_app::state
