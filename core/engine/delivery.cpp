#include "core/engine/delivery.h"

namespace murmel {

InsertError to_insert_error(const vesk_platform::InsertionError& error) {
  using P = vesk_platform::InsertionError;
  if (error.is<P::SecureField>() || error.is<P::SecureEventInput>() || error.is<P::SecureStateUnknown>()) {
    return InsertError{InsertError::SecureField{}};
  }
  if (error.is<P::NoFocus>() || error.is<P::FocusMoved>()) return InsertError{InsertError::NoFocus{}};
  if (error.is<P::Elevated>() || error.is<P::Unavailable>()) return InsertError{InsertError::NotAccepted{}};
  return InsertError{InsertError::Other{vesk_platform::to_string(error)}};
}

std::expected<void, InsertError> PlatformInsertionPort::insert_text(std::string_view text) {
  std::expected<vesk_platform::InsertionOutcome, vesk_platform::InsertionError> outcome;
  {
    std::lock_guard lock(*inserter_lock_);
    outcome = inserter_->insert(text);
  }
  if (!outcome) return std::unexpected(to_insert_error(outcome.error()));
  std::lock_guard lock(last_mutex_);
  last_.confirmation = outcome->verified ? 1 : 0;
  last_.strategy = static_cast<std::uint8_t>(outcome->strategy);
  return {};
}

LastInsertion PlatformInsertionPort::last_insertion() const {
  std::lock_guard lock(last_mutex_);
  return last_;
}

std::uint8_t PlatformInsertionPort::take_confirmation() {
  std::lock_guard lock(last_mutex_);
  return std::exchange(last_.confirmation, 2);
}

std::expected<void, std::string> PlatformClipboardPort::copy_to_clipboard(std::string_view text) {
  std::lock_guard lock(mutex_);
  auto written = clipboard_->write_text(text);
  if (!written) return std::unexpected(vesk_platform::to_string(written.error()));
  return {};
}

}  // namespace murmel
