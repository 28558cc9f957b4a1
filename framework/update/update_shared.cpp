/*
 * Keeps the state mutex, the last-input lock and the notifier lock apart, each taken for a short
 * step. Phase changes are logged in the same locked step that stores them. An error reaches the
 * log as two entries, the Failed phase and then its text.
 */
#include "framework/update/update_shared.h"

namespace vesk_update {

// `clock` is declared before `last_input_`, so it is already set when now() is called through it;
// by then `clock_in` has been moved from.
UpdateShared::UpdateShared(UpdateConfig config_in, Saved saved, std::shared_ptr<const vesk::Clock> clock_in)
    : config(std::move(config_in)), clock(std::move(clock_in)), last_input_(clock->now()) {
  // Must come before the next line, which moves `saved` away.
  state.phase = saved.staged ? UpdatePhase::Ready : UpdatePhase::Initial;
  state.saved = std::move(saved);
}

std::chrono::steady_clock::time_point UpdateShared::last_input() const {
  std::lock_guard lock(last_input_mutex_);
  return last_input_;
}

void UpdateShared::set_last_input(std::chrono::steady_clock::time_point when) {
  std::lock_guard lock(last_input_mutex_);
  last_input_ = when;
}

std::shared_ptr<std::function<void()>> UpdateShared::notifier() const {
  std::lock_guard lock(notifier_mutex_);
  // The copy keeps the callable alive for the caller even if set_notifier replaces it meanwhile.
  return notifier_;
}

void UpdateShared::set_notifier(std::shared_ptr<std::function<void()>> notifier) {
  std::shared_ptr<std::function<void()>> earlier;
  {
    std::lock_guard lock(notifier_mutex_);
    earlier = std::exchange(notifier_, std::move(notifier));
  }
  // `earlier` is dropped here, outside the lock: its callable may own anything.
}

void append_update_event(UpdateState& state, UpdateEvent event) {
  if (state.events.size() >= max_update_events) state.events.pop_front();
  state.events.push_back(std::move(event));
}

void set_update_phase(UpdateShared& shared, UpdatePhase phase) {
  std::lock_guard lock(shared.state_mutex);
  shared.state.phase = phase;
  append_update_event(shared.state, PhaseChanged{phase});
}

void report_update_error(UpdateShared& shared, const UpdateError& error) {
  // Locks state_mutex itself, and so does the push below, so the caller must not hold it.
  set_update_phase(shared, UpdatePhase::Failed);
  // Formatted before the lock is taken: the lock is held only for the append.
  std::string text = to_string(error);
  push_update_event(shared, ErrorText{std::move(text)});
}

void push_update_event(UpdateShared& shared, UpdateEvent event) {
  std::lock_guard lock(shared.state_mutex);
  append_update_event(shared.state, std::move(event));
}

}  // namespace vesk_update
