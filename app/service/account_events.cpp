/*
 * Moves the service between signed out and signed in. Events enter at handle_account_event and
 * start tasks on the runtime, whose results return through the inbox as AccountReport events.
 * Sign-in reports are matched by sign_in_attempt, the others by account_generation. Both
 * transitions are single functions: accept_tokens serves sign-in and refresh results, and sign_out
 * serves the user's request, a refused refresh, a finished deletion and a missing refresh
 * credential. Setting token_refresh_at only makes a refresh due; start_token_refresh is what
 * launches it.
 */
#include "app/service/account_events.h"

#include <limits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/service/dictation_service.h"
#include "app/service/permission_requests.h"
#include "app/service/recording_control.h"
#include "app/state/ui_changes.h"
#include "core/account/account_info.h"
#include "core/account/device_sign_in.h"
#include "core/account/native_sign_in.h"
#include "core/account/token_refresh.h"
#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"
#include "framework/base/saturating.h"
#include "framework/base/white_space.h"

namespace murmel_app {
namespace {

using Update = murmel::AccountUpdate;
using Kind = murmel::AccountError::Kind;

// The privacy panes by their byte: the name the log line uses and the anchor of the address.
constexpr std::string_view PANE_NAMES[] = {"Microphone", "Accessibility", "InputMonitoring"};
// Must keep the order of PANE_NAMES, since one byte indexes both: 1 gives "Accessibility" and
// "Privacy_Accessibility".
constexpr std::string_view PANE_ANCHORS[] = {"Privacy_Microphone", "Privacy_Accessibility", "Privacy_ListenEvent"};
constexpr std::string_view MICROPHONE_CHECK_NAMES[] = {"Unknown", "Working", "SilenceSeen", "Denied"};

// The generation is read when the reporter is made, so code that moves it has to do so before
// starting tasks for the new session.
murmel::AccountReporter reporter(const DictationService& service) {
  return account_reporter(service.inbox, service.account_generation);
}

// Null both without a key store and when no refresh token is held; callers treat the two cases
// alike.
murmel::SharedTokenCell stored_refresh_token(const DictationService& service) {
  return service.keys ? service.keys->get(SecretKind::AccountRefresh) : nullptr;
}

// A task whose result comes back through the inbox; nobody waits for it here.
void spawn_detached(DictationService& service, boost::asio::awaitable<void> task) {
  vesk_runtime::JoinHandle<void> handle = service.runtime->spawn(std::move(task));
  handle.detach();
}

// An expired authorization makes the loop refresh on its next pass, unless a refresh is already
// running or nobody is signed in.
void refresh_now_if_refused(DictationService& service, const murmel::AccountError& error) {
  // Only the due time changes here. The guard on refresh_in_flight avoids scheduling a second
  // refresh behind the one already running.
  if (error.kind != Kind::Refused || !service.signed_in || service.refresh_in_flight) return;
  service.token_refresh_at = now(service);
}

void start_sign_in(DictationService& service) {
  if (!service.oauth_client) {
    state::push_notice(*service.shared, std::string(SIGN_IN_UNAVAILABLE));
    return;
  }
  // A new browser sign-in replaces whichever one is running. With attempt 4 current,
  // cancel_sign_in moves it to 5 and the next line to 6; numbers are only compared for equality,
  // so the gap does no harm.
  cancel_sign_in(service);
  ++service.sign_in_attempt;
  state::reset_sign_in_for_browser(*service.shared);
  service.sign_in_task = service.runtime->spawn(
      murmel::device_sign_in(reporter(service), service.oauth_client, service.sign_in_attempt));
}

void start_password_sign_in(DictationService& service, ServiceEvent::PasswordSignIn request) {
  // Unlike the browser path, a password request does not replace a running sign-in: it is ignored
  // while any sign-in task is held.
  if (service.signed_in || service.sign_in_task) return;
  if (!service.oauth_client) {
    state::set_sign_in_failure_other(*service.shared);
    return;
  }
  // Trimming serves this check only: an email of blanks is rejected, a password of blanks is not,
  // and both strings are passed on as typed.
  if (vesk::trim_white_space(request.email).empty() || request.password.empty()) {
    state::set_sign_in_failure_wrong_input(*service.shared);
    return;
  }
  cancel_sign_in(service);
  // Has to follow cancel_sign_in, which clears the flag; on_sign_in_result reads it to choose how
  // a failure is shown.
  service.password_sign_in = true;
  state::reset_sign_in_for_password(*service.shared);
  service.sign_in_task =
      service.runtime->spawn(murmel::native_sign_in(reporter(service), service.oauth_client, std::move(request.email),
                                                    std::move(request.password), service.sign_in_attempt));
}

void sign_out_on_request(DictationService& service) {
  // The revocation holds its own reference to the token's cell, which the sign-out below only
  // takes out of the store; the request therefore still carries the token.
  if (murmel::SharedTokenCell refresh = stored_refresh_token(service); service.oauth_client && refresh) {
    // No reporter is passed, so the outcome of the revocation never comes back and the local
    // sign-out does not depend on it.
    spawn_detached(service, murmel::oauth_revoke(service.oauth_client, std::move(refresh)));
  }
  service.log("account: signed out");
  sign_out(service, std::nullopt);
}

void delete_account(DictationService& service) {
  if (!service.account_api || !service.signed_in) return;
  // A false result ends the request before anything is logged or sent.
  if (!state::begin_account_deletion(*service.shared)) return;
  service.log("account: deletion requested");
  spawn_detached(service, murmel::delete_account(reporter(service), service.account_api, service.token));
}

void dismiss_account_deletion(DictationService& service) {
  service.shared->publish([](state::UiState& s) {
    // Only an open confirmation is closed; any other deletion state stays as it is.
    if (s.account.deletion == state::DeletionPrompt::Confirm) s.account.deletion = state::DeletionPrompt::Idle;
  });
}

void on_device_code(DictationService& service, Update::DeviceCode& update) {
  // A code from a cancelled or replaced attempt must not open a browser page for a sign-in nobody
  // is waiting for.
  if (update.attempt != service.sign_in_attempt) return;
  murmel::DeviceCode& code = update.code;
  std::string url = code.verification_uri_complete.value_or(code.verification_uri);
  // Kept so that ReopenSignInPage can open the same address again until the attempt ends.
  service.pending_sign_in_url = url;
  open_sign_in_page(service, url);
  state::show_device_code(*service.shared, std::move(code.user_code), std::move(url));
}

void on_sign_in_result(DictationService& service, Update::SignInResult& update) {
  // Checked before anything is cleared, because the task and the pending address may by now belong
  // to a newer attempt.
  if (update.attempt != service.sign_in_attempt) return;
  service.sign_in_task.reset();
  service.pending_sign_in_url.reset();
  const bool password = std::exchange(service.password_sign_in, false);
  state::clear_password_sign_in(*service.shared);
  if (update.result) {
    service.log("account: signed in");
    // Moved before accept_tokens, which starts the account information request: that request must
    // carry the new number. Going from 7 to 8, a refresh started under 7 can no longer replace the
    // new tokens.
    ++service.account_generation;
    accept_tokens(service, *update.result);
    return;
  }
  const murmel::AccountError& error = update.result.error();
  if (password) {
    service.log("account: native sign-in failed");
    state::reset_account_with_class(*service.shared, classify_sign_in_failure(error));
    return;
  }
  service.log(fmt::format("account: sign-in failed: {}", murmel::to_string(error)));
  state::reset_account_with_error(*service.shared, error);
}

void on_refresh_result(DictationService& service, Update::RefreshResult& update, bool current) {
  // Only one refresh runs at a time, so whatever generation it was, it is over now.
  service.refresh_in_flight = false;
  if (!current) return;
  if (update.result) {
    // The stored sign-in taken up at start (or after a failed refresh); later refreshes say nothing.
    if (!service.signed_in) service.log("account: signed in");
    accept_tokens(service, *update.result);
    return;
  }
  const murmel::AccountError& error = update.result.error();
  // Only this kind ends the session; other failures keep the sign-in and are tried again later.
  if (error.kind == Kind::SignedOut) {
    service.log("account: refresh refused; signed out");
    sign_out(service, std::string(SIGN_IN_AGAIN));
    return;
  }
  service.log(fmt::format("account: refresh failed: {}", murmel::to_string(error)));
  // Being signed in is enough even without a stored token: the retry then reaches
  // start_token_refresh, which signs out. With neither, there is nothing to retry.
  if (service.signed_in || stored_refresh_token(service)) {
    service.token_refresh_at = vesk::add_saturating(now(service), REFRESH_RETRY_DELAY);
  }
}

void on_account_info(DictationService& service, Update::AccountInfo& update) {
  if (update.result) {
    state::set_account_details(*service.shared, state::AccountDetails{std::move(update.result->user_id)});
    return;
  }
  const murmel::AccountError& error = update.result.error();
  // Not logged, since a refresh is expected to cure it: accept_tokens then clears account_info_at
  // and asks for the information again.
  if (error.kind == Kind::Refused) {
    refresh_now_if_refused(service, error);
    return;
  }
  service.log(fmt::format("account: account information not loaded: {}", murmel::to_string(error)));
}

std::string deletion_failure_text(const murmel::AccountError& error) {
  // The status counts only for an Http error. A 503 gives the "not available" text, while a 500 or
  // a network failure falls through to the general one.
  if (error.kind == Kind::Http && error.status == 503) return std::string(DELETION_UNAVAILABLE);
  if (error.kind == Kind::Refused) return std::string(DELETION_SIGN_IN_AGAIN);
  return fmt::format("The account was not fully deleted. Try again; if you can't sign in, email us at {}.", SUPPORT_EMAIL);
}

void on_deletion_result(DictationService& service, Update::DeletionResult& update) {
  if (update.result) {
    service.log("account: deleted");
    sign_out(service, std::string(ACCOUNT_DELETED));
    return;
  }
  const murmel::AccountError& error = update.result.error();
  service.log(fmt::format("account: deletion not done: {}", murmel::to_string(error)));
  refresh_now_if_refused(service, error);
  state::show_deletion_error(*service.shared, deletion_failure_text(error));
}

void on_account_report(DictationService& service, ServiceEvent::AccountReport report) {
  // Sign-in reports skip this test because they check their attempt number. A refresh result is
  // delivered even when outdated, since it still has to clear refresh_in_flight; outdated
  // information and deletion results are dropped.
  const bool current = report.generation == service.account_generation;
  std::visit(vesk::Overloaded{
                 [&](Update::DeviceCode& update) { on_device_code(service, update); },
                 [&](Update::SignInResult& update) { on_sign_in_result(service, update); },
                 [&](Update::RefreshResult& update) { on_refresh_result(service, update, current); },
                 [&](Update::AccountInfo& update) {
                   if (current) on_account_info(service, update);
                 },
                 [&](Update::DeletionResult& update) {
                   if (current) on_deletion_result(service, update);
                 },
             },
             report.update.kind);
}

// The System Settings address of a pane. The desktop's opener takes only web and mail links, so
// on Linux opening it fails and the user sees the failure notice.
std::string privacy_pane_address(std::uint8_t pane) {
  // The index is not checked here; open_privacy_pane calls privacy_pane_name first, and that
  // rejects a byte above 2.
  return fmt::format("x-apple.systempreferences:com.apple.preference.security?{}", PANE_ANCHORS[pane]);
}

}  // namespace

void handle_account_event(DictationService& service, ServiceEvent event) {
  std::visit(vesk::Overloaded{
                 [&](ServiceEvent::StartSignIn&) { start_sign_in(service); },
                 [&](ServiceEvent::PasswordSignIn& request) { start_password_sign_in(service, std::move(request)); },
                 [&](ServiceEvent::ReopenSignInPage&) {
                   if (service.pending_sign_in_url) open_sign_in_page(service, std::string(*service.pending_sign_in_url));
                 },
                 [&](ServiceEvent::CancelSignIn&) {
                   cancel_sign_in(service);
                   // While signed in, the section shows the current account, so cancelling leaves
                   // it alone.
                   if (!service.signed_in) state::reset_account_section(*service.shared);
                 },
                 [&](ServiceEvent::SignOut&) { sign_out_on_request(service); },
                 [&](ServiceEvent::ConfirmAccountDeletion&) {
                   if (service.signed_in) state::ask_account_deletion(*service.shared);
                 },
                 [&](ServiceEvent::DismissAccountDeletion&) { dismiss_account_deletion(service); },
                 [&](ServiceEvent::DeleteAccount&) { delete_account(service); },
                 [&](ServiceEvent::AccountReport& report) { on_account_report(service, std::move(report)); },
                 [](auto&) {},
             },
             event.kind);
}

void cancel_sign_in(DictationService& service) {
  // The number moves even when no task is held: aborting cannot take back a result already waiting
  // in the inbox, but the attempt check then drops it.
  ++service.sign_in_attempt;
  service.pending_sign_in_url.reset();
  service.password_sign_in = false;
  if (service.sign_in_task) {
    service.sign_in_task->abort();
    service.sign_in_task.reset();
  }
}

// Refreshes 300 s before expiry but never sooner than 30 s from now: 3600 gives 3300, 310 gives 10
// and is raised to 30. Zero is treated like 3600. The comparison before the subtraction keeps the
// unsigned value from wrapping for lifetimes under 300.
std::chrono::seconds token_refresh_delay(std::uint64_t expires_in) {
  if (expires_in == 0) return std::chrono::seconds(3300);
  const std::uint64_t early = expires_in > 300 ? expires_in - 300 : 0;
  const std::uint64_t delay = early < 30 ? 30 : early;
  // Beyond what the duration holds the refresh simply never comes due.
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::chrono::seconds::rep>::max());
  return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(delay > most ? most : delay));
}

void accept_tokens(DictationService& service, const murmel::TokenResponse& tokens) {
  service.token->set(tokens.id_token);
  // A response without a refresh token leaves the stored one in place. A failed write does not
  // undo the sign-in; the user is only told that it was not kept.
  if (tokens.refresh_token && service.keys) {
    auto stored = service.keys->set(SecretKind::AccountRefresh, *tokens.refresh_token);
    if (!stored) state::push_notice(*service.shared, fmt::format("sign-in not kept: {}", stored.error()));
  }
  service.token_refresh_at = vesk::add_saturating(now(service), token_refresh_delay(tokens.expires_in));
  const bool was_signed_in = std::exchange(service.signed_in, true);
  state::show_signed_in(*service.shared);
  if (!was_signed_in) {
    service.host->refresh_menu(true, service.settings.interface_language);
    rebuild_engine(service);
  }
  // Without this reset, a fetch made less than 15 s ago would suppress the one below. signed_in
  // must already be true here, or refresh_account_info returns at once.
  service.account_info_at.reset();
  refresh_account_info(service);
}

void open_sign_in_page(DictationService& service, std::string_view url) {
  auto opened = service.opener->open(url);
  if (!opened) {
    state::push_notice(*service.shared,
                       fmt::format("open {} in your browser to sign in ({})", url, vesk_platform::to_string(opened.error())));
  }
}

state::PasswordProblem classify_sign_in_failure(const murmel::AccountError& error) {
  using P = state::PasswordProblem;
  // Only Http errors get past the switch. There the rate limit is tested first, so status 429 with
  // detail "unauthorized" gives RateLimited, not Credentials.
  switch (error.kind) {
    case Kind::Unverified:
      return P::EmailVerificationRequired;
    case Kind::Network:
      return P::Connection;
    case Kind::Http:
      break;
    default:
      return P::Unavailable;
  }
  if (error.status == 429 || error.detail == "rate_limited" || error.detail == "locked_out") return P::RateLimited;
  if (error.detail == "mfa_required") return P::BrowserRequired;
  if (error.detail == "unauthorized") return P::Credentials;
  return P::Unavailable;
}

void check_permissions(DictationService& service) {
  using vesk_platform::PermissionState;
  const bool accessibility = service.permissions->accessibility() == PermissionState::Granted;
  const bool input_monitoring = service.permissions->input_monitoring() == PermissionState::Granted;
  // Taken before the publish below, so each grant is logged when it first appears and not again on
  // every poll.
  const state::Permissions before = service.shared->snapshot().permissions;
  if (accessibility && !before.accessibility) service.log("permissions: accessibility granted");
  if (input_monitoring && !before.input_monitoring) service.log("permissions: input monitoring granted");
  if (accessibility && input_monitoring) {
    // Clearing the time ends the watch once both permissions are there; while either is missing,
    // the next check is scheduled.
    service.permission_check_at.reset();
  } else {
    service.permission_check_at = now(service) + PERMISSION_POLL_DELAY;
  }
  service.shared->publish([&](state::UiState& s) {
    s.permissions.accessibility = accessibility;
    s.permissions.input_monitoring = input_monitoring;
    // What a row said to do by hand is done once the permission is there.
    if (accessibility) s.permissions.help[1].reset();
    if (input_monitoring) s.permissions.help[2].reset();
  });
}

void sign_out(DictationService& service, std::optional<std::string> notice) {
  end_keyboard_session(service, std::string(SIGN_OUT_KEYBOARD_MESSAGE));
  service.current_utterance.reset();
  cancel_recording(service, true);
  cancel_sign_in(service);
  service.token->set({});
  std::optional<std::string> not_removed;
  if (service.keys) {
    // A failed removal does not stop the sign-out. The error is held back so that its notice is
    // pushed after the account section has been reset.
    auto removed = service.keys->set(SecretKind::AccountRefresh, std::nullopt);
    if (!removed) not_removed = removed.error();
  }
  // Signing out can also happen with nobody signed in, for instance when the stored token is
  // refused at start; the menu and the engine are then left untouched.
  const bool was_signed_in = std::exchange(service.signed_in, false);
  service.token_refresh_at.reset();
  // Whatever the tasks of the ended session still report is dropped from here on.
  ++service.account_generation;
  state::reset_account_section(*service.shared);
  if (notice) state::push_notice(*service.shared, std::move(*notice));
  // Left in the keyring, the token would sign the user in again at the next start without a word.
  if (not_removed) {
    service.log(fmt::format("account: the stored sign-in was not removed: {}", *not_removed));
    state::push_notice(*service.shared, std::string(KEYRING_NOT_CLEARED));
  }
  if (was_signed_in) {
    service.host->refresh_menu(false, service.settings.interface_language);
    rebuild_engine(service);
  }
}

void refresh_account_info(DictationService& service) {
  if (!service.account_api || !service.signed_in) return;
  const auto at = now(service);
  if (service.account_info_at && at - *service.account_info_at < ACCOUNT_INFO_INTERVAL) return;
  // Stamped when the request starts, so a failed one also counts towards the interval: after a
  // fetch at 100 s, a call at 114 s does nothing and one at 115 s fetches.
  service.account_info_at = at;
  spawn_detached(service, murmel::fetch_me(reporter(service), service.account_api, service.token));
}

std::string_view privacy_pane_name(std::uint8_t pane) {
  if (pane >= std::size(PANE_NAMES)) vesk::fatal(fmt::format("murmel_app: privacy pane {} does not exist; pass 0 to 2", pane));
  return PANE_NAMES[pane];
}

void open_privacy_pane(DictationService& service, std::uint8_t pane) {
  service.log(fmt::format("permissions: opening the {} pane", privacy_pane_name(pane)));
  // A desktop without a settings address of its own starts its settings program instead.
  if (open_settings_program(service, pane)) return;
  auto opened = service.opener->open(privacy_pane_address(pane));
  if (!opened) {
    state::push_notice(*service.shared, fmt::format("The desktop settings could not be opened: {}",
                                                    vesk_platform::to_string(opened.error())));
  }
}

void start_token_refresh(DictationService& service) {
  // Returns before the due time is cleared, so a refresh that comes due while another runs stays
  // due.
  if (service.refresh_in_flight) return;
  service.token_refresh_at.reset();
  murmel::SharedTokenCell refresh = stored_refresh_token(service);
  if (service.oauth_client && refresh) {
    service.refresh_in_flight = true;
    spawn_detached(service, murmel::oauth_refresh(reporter(service), service.oauth_client, std::move(refresh)));
    return;
  }
  // Reached without an OAuth client or a stored token: the session cannot be renewed. If nobody is
  // signed in, clearing the due time was all there was to do.
  if (service.signed_in) sign_out(service, std::string(SIGN_IN_AGAIN));
}

std::uint8_t overlay_phase(const state::SharedUiState& shared) {
  return static_cast<std::uint8_t>(shared.snapshot().phase);
}

std::string_view microphone_check_name(std::uint8_t check) {
  // Checked against the table's own size, so a new name extends the accepted range, but the "0 to
  // 3" in the message has to be changed by hand.
  if (check >= std::size(MICROPHONE_CHECK_NAMES)) {
    vesk::fatal(fmt::format("murmel_app: microphone check {} does not exist; pass 0 to 3", check));
  }
  return MICROPHONE_CHECK_NAMES[check];
}

}  // namespace murmel_app
