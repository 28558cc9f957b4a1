/*
 * Puts text into the focused field of the frontmost app, and reads that app's selection and the
 * text around its caret. Inserting, capturing and context reads first check the target and refuse
 * one known to be secure. Inserting and capturing then walk a configured list of strategies: a
 * step failure carrying a plain reason moves on to the next one, while one carrying an
 * InsertionError ends the operation. Both clipboard strategies wait for released modifiers,
 * snapshot the clipboard, post a chord, wait for a sign that it was taken and then restore.
 * Offsets are UTF-16 units, while the request and keystroke limits are characters.
 */
#include "framework/platform/port_text_inserter.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/base/utf8.h"
#include "framework/platform/in_process_inserter.h"

namespace vesk_platform {

namespace {

// The choice between these two helpers decides control flow, not only the message: a reason lets
// the next strategy run, an InsertionError stops the whole insertion or capture.
StepFailure reason(std::string text) { return StepFailure{std::move(text)}; }
StepFailure error(InsertionError e) { return StepFailure{std::move(e)}; }
InsertionError permission_missing() { return InsertionError{InsertionError::PermissionMissing{Permission::Accessibility}}; }

// A paste or a copy replaces the clipboard, and what could not be read cannot be put back.
StepFailure clipboard_unread() {
  return reason("the clipboard could not be read, so it would be lost; it was left as it is");
}

constexpr std::int64_t kMaxUnits = std::numeric_limits<std::int64_t>::max();

// Twice `chars`, saturating.
std::int64_t units_for(std::size_t chars) {
  // The comparison with half the maximum comes before the doubling, since signed overflow is
  // undefined. 10 characters give 20 units; a count above half the maximum gives the maximum
  // itself.
  return chars > static_cast<std::size_t>(kMaxUnits / 2) ? kMaxUnits : static_cast<std::int64_t>(chars) * 2;
}

// Saturates instead of overflowing. Numbers of opposite sign cannot overflow, so the sign of b
// alone tells which end was passed: 5 plus the largest value gives the largest value.
std::int64_t add_units(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMaxUnits : std::numeric_limits<std::int64_t>::min();
  return sum;
}

// An error ends the operation and is returned; a reason is kept and the next strategy is tried.
template <class Strategy>
std::optional<InsertionError> record_failure(const StepFailure& failure, Strategy strategy,
                                             std::vector<StrategyAttempt>& attempts) {
  if (auto* e = std::get_if<InsertionError>(&failure.kind)) return *e;
  attempts.push_back(StrategyAttempt{strategy, std::get<std::string>(failure.kind)});
  return std::nullopt;
}

}  // namespace

PortTextInserter::PortTextInserter(InsertionConfig config, InserterPorts ports)
    : config_(std::move(config)), ports_(std::move(ports)) {
  // The methods dereference these five ports without testing them, so a missing one has to stop
  // here. The request log may be null; by_paste tests it before use.
  if (!ports_.accessibility || !ports_.workspace || !ports_.keyboard || !ports_.pasteboard || !ports_.sleeper) {
    vesk::fatal("PortTextInserter: every port but the paste request log is required");
  }
}

std::expected<FocusProbe, InsertionError> PortTextInserter::probe_focus() {
  if (!ports_.accessibility->trusted()) return std::unexpected(permission_missing());
  auto front = ports_.workspace->frontmost();
  if (!front) return std::unexpected(front.error());
  // A query that worked but found no frontmost app becomes NoFocus; a query that failed has
  // already returned its own error.
  if (!*front) return std::unexpected(InsertionError{InsertionError::NoFocus{}});
  const FrontmostApp& app = **front;
  FocusProbe probe;
  probe.target.app_id = app.app_id ? *app.app_id : fmt::format("pid:{}", app.pid);
  probe.target.app_name = app.name;
  // A pid outside the 32-bit range is not stored. Without one, wait_for_quiet_keyboard skips its
  // focus comparison and by_paste waits a fixed time instead of watching for the paste request.
  if (app.pid >= 0 && app.pid <= INT32_MAX) probe.target.pid = static_cast<std::int32_t>(app.pid);
  if (ports_.keyboard->secure_keyboard_entry()) {
    probe.secure = SecureState::SecureInputOn;
  } else if (auto element = ports_.accessibility->focused_element(); !element) {
    probe.secure = SecureState::Undetermined;
  } else {
    const auto secure = (*element)->is_secure_field();
    // No value means the element could not say. That must stay apart from a definite false,
    // because only Clear makes the target readable.
    probe.secure = !secure ? SecureState::Undetermined : *secure ? SecureState::SecureTextField : SecureState::Clear;
  }
  return probe;
}

std::expected<FocusTarget, InsertionError> PortTextInserter::focus_target() {
  auto probe = probe_focus();
  if (!probe) return std::unexpected(probe.error());
  return probe->target;
}

// Refuses a target known to be secure or elevated. An undetermined one passes with
// secure_state_unknown set and readable cleared, so it can still be pasted into while the steps
// that would read the field hold back.
std::expected<CheckedTarget, InsertionError> PortTextInserter::check_insertion_target() {
  auto probe = probe_focus();
  if (!probe) return std::unexpected(probe.error());
  switch (probe->secure) {
    case SecureState::SecureTextField:
      return std::unexpected(InsertionError{InsertionError::SecureField{probe->target}});
    case SecureState::SecureInputOn:
      return std::unexpected(InsertionError{InsertionError::SecureEventInput{}});
    case SecureState::Clear:
    case SecureState::Undetermined:
      break;
  }
  if (probe->elevated) return std::unexpected(InsertionError{InsertionError::Elevated{probe->target}});
  const bool unknown = probe->secure == SecureState::Undetermined;
  return CheckedTarget{probe->target, unknown, !unknown};
}

// Success does not mean the field may be read: an undetermined target passes too, so callers have
// to test readable themselves.
std::expected<CheckedTarget, InsertionError> PortTextInserter::check_read_target() { return check_insertion_target(); }

// Gives nothing when the element or its length is missing or a reported length is negative,
// because insert does arithmetic with these numbers. A missing selection is tolerated:
// selection_known is false and its length counts as 0.
std::optional<TextState> PortTextInserter::text_state_snapshot() {
  auto element = ports_.accessibility->focused_element();
  if (!element) return std::nullopt;
  const auto count = (*element)->character_count();
  if (!count || *count < 0) return std::nullopt;
  const auto range = (*element)->selected_range();
  if (range && range->second < 0) return std::nullopt;
  TextState state;
  state.character_count = *count;
  state.selection_known = range && range->first >= 0;
  state.selection_location = range ? range->first : 0;
  state.selection_length = range ? range->second : 0;
  return state;
}

std::expected<void, InsertionError> PortTextInserter::wait_for_quiet_keyboard(std::chrono::nanoseconds timeout,
                                                                             std::optional<std::int32_t> expected_pid) {
  const std::int64_t steps = poll_steps(timeout, true);
  // The keyboard is tested before each sleep and once more after the last: 3 steps allow 4 tests
  // and 3 sleeps. If no modifier is down on entry, nothing is slept.
  for (std::int64_t slept = 0; ports_.keyboard->modifiers_down(); ++slept) {
    if (slept >= steps) return std::unexpected(InsertionError{InsertionError::ModifiersHeld{}});
    ports_.sleeper->sleep_for(kPollStep);
  }
  // The user may have switched apps during the wait, so the frontmost pid is compared only after
  // it. A failed query counts as moved focus.
  if (expected_pid) {
    auto front = ports_.workspace->frontmost();
    if (!front || !*front || (*front)->pid < 0 || (*front)->pid != *expected_pid) {
      return std::unexpected(InsertionError{InsertionError::FocusMoved{}});
    }
  }
  return {};
}

// Trust is tested again because it can be withdrawn after the probe. That failure ends the
// operation; one from the keyboard port is passed on as it came.
std::expected<void, StepFailure> PortTextInserter::post_paste_keystroke(bool copy, const FocusTarget& target) {
  if (!ports_.accessibility->trusted()) return std::unexpected(error(permission_missing()));
  return ports_.keyboard->post_paste_chord(copy, target);
}

// Replaces the selection through the element, then reads its length and selection back as proof of
// a change. An undetermined field is turned down because that proof means reading it. The
// clipboard is not touched.
PortTextInserter::StepResult PortTextInserter::by_accessibility(std::string_view text, const CheckedTarget& checked) {
  if (checked.secure_state_unknown) return std::unexpected(reason("the focused field may be a password field, so it is not read"));
  if (auto quiet = wait_for_quiet_keyboard(config_.modifier_timeout, checked.target.pid); !quiet) {
    return std::unexpected(error(quiet.error()));
  }
  auto element = ports_.accessibility->focused_element();
  if (!element) return std::unexpected(element.error());
  AccessibleElement& e = **element;
  if (!e.selected_text_settable()) return std::unexpected(reason("the focused element's selected text is not settable"));
  const auto count = e.character_count();
  if (!count) return std::unexpected(reason("the focused element does not report its length"));
  const auto range = e.selected_range();
  if (!range) return std::unexpected(reason("the focused element does not report its selection"));
  if (!e.set_selected_text(text)) return std::unexpected(reason("the focused element rejected the selected-text change"));
  const std::int64_t units = utf16_length(text);
  const auto new_count = e.character_count();
  const auto new_range = e.selected_range();
  // A changed length is proof enough. Text exactly as long as the selection it replaces leaves the
  // length equal, so the caret has to show it: with 3 units selected at 4 and 3 inserted, the new
  // selection must start at 7.
  const bool count_changed = new_count && *new_count != *count;
  const bool caret_moved = new_range && new_range->first == range->first + units && units == range->second;
  if (!count_changed && !caret_moved) return std::unexpected(reason("the focused element accepted the text but did not change"));
  return Success{ClipboardRestore{ClipboardRestore::NotUsed{}}, true};
}

// Each path here ends in a failure. Overlong text and the unavailable synthesis give reasons, so
// insert goes on to the next strategy, while held modifiers or moved focus end the insertion.
PortTextInserter::StepResult PortTextInserter::by_keystrokes(std::string_view text, const CheckedTarget& checked) {
  if (vesk::char_count(text) > config_.max_keystroke_chars) {
    return std::unexpected(reason(fmt::format("text is longer than {} characters", config_.max_keystroke_chars)));
  }
  if (auto quiet = wait_for_quiet_keyboard(config_.modifier_timeout, checked.target.pid); !quiet) {
    return std::unexpected(error(quiet.error()));
  }
  return std::unexpected(reason(fmt::format("{} is not available on this platform", "keystroke synthesis")));
}

// Needs a non-null request log and a count taken before the keystroke; by_paste ensures both.
bool PortTextInserter::wait_for_paste_request(std::int64_t pid, std::uint64_t before) {
  const std::int64_t steps = poll_steps(config_.paste_request_timeout, true);
  for (std::int64_t slept = 0; ports_.paste_requests->requests_from(pid) == before; ++slept) {
    if (slept >= steps) return false;
    ports_.sleeper->sleep_for(kPollStep);
  }
  return true;
}

// Once the keystroke is posted, every path returns Success, since a failure with a reason would
// make insert try another strategy and could put the text in twice. Doubts are expressed through
// the restore state and may_verify instead.
PortTextInserter::StepResult PortTextInserter::by_paste(std::string_view text, const CheckedTarget& checked) {
  if (auto quiet = wait_for_quiet_keyboard(config_.modifier_timeout, checked.target.pid); !quiet) {
    return std::unexpected(error(quiet.error()));
  }
  Pasteboard& board = *ports_.pasteboard;
  PasteboardSnapshot saved = board.snapshot_pasteboard();
  if (saved.unread) return std::unexpected(clipboard_unread());
  if (auto written = board.write_text_item(text, true); !written) {
    (void)board.restore_pasteboard(std::move(saved));
    return std::unexpected(reason(to_string(written.error())));
  }
  // Read after the write above, so that write does not count as a change. A different value later
  // means something else has written to the clipboard, and restoring would destroy those newer
  // contents.
  const long before = board.pasteboard_change_count();
  // Only the target's own process reading the text after the keystroke means the paste
  // happened: clipboard managers, and targets that sync every new clipboard, read it as soon as
  // it is written, and must not count.
  const bool watch = ports_.paste_requests && checked.target.pid.has_value();
  // This baseline must be read before the chord is posted; a later reading could already include
  // the awaited request, and the wait would then time out.
  const std::uint64_t requests_before = watch ? ports_.paste_requests->requests_from(*checked.target.pid) : 0;
  if (auto posted = post_paste_keystroke(false, checked.target); !posted) {
    (void)board.restore_pasteboard(std::move(saved));
    return std::unexpected(posted.error());
  }
  if (watch) {
    if (!wait_for_paste_request(*checked.target.pid, requests_before)) {
      // Putting the user's clipboard back now would let a late paste insert it instead of the
      // dictation; the dictation stays where the user can still paste it.
      return Success{ClipboardRestore{ClipboardRestore::LeftAlone{}}, false};
    }
  } else {
    // With no log or no pid there is no sign to wait for, so the target gets a fixed time to read
    // the clipboard before the old contents return.
    ports_.sleeper->sleep_for(config_.paste_settle);
  }
  if (board.pasteboard_change_count() != before) return Success{ClipboardRestore{ClipboardRestore::LeftAlone{}}, true};
  if (auto restored = board.restore_pasteboard(std::move(saved)); !restored) {
    return Success{ClipboardRestore{ClipboardRestore::Failed{to_string(restored.error())}}, true};
  }
  return Success{ClipboardRestore{ClipboardRestore::Restored{}}, true};
}

// Demands an exact count, so typing during the wait or an app that alters the text leaves the
// insertion unconfirmed, not failed. The first test comes before any sleep.
bool PortTextInserter::wait_for_count(std::int64_t expected) {
  const std::int64_t steps = poll_steps(config_.verify_timeout, true);
  for (std::int64_t slept = 0;; ++slept) {
    const auto state = text_state_snapshot();
    if (state && state->character_count == expected) return true;
    if (slept >= steps) return false;
    ports_.sleeper->sleep_for(kPollStep);
  }
}

std::expected<InsertionOutcome, InsertionError> PortTextInserter::insert(std::string_view text) {
  if (text.empty()) return std::unexpected(InsertionError{InsertionError::EmptyText{}});
  auto checked = check_insertion_target();
  if (!checked) return std::unexpected(checked.error());
  // The baseline must be read before a strategy changes the text. A field that may hold a password
  // is not read, and the count check below is then skipped.
  const std::optional<TextState> before = checked->secure_state_unknown ? std::nullopt : text_state_snapshot();
  std::vector<StrategyAttempt> attempts;
  const std::vector<InsertionStrategy> strategies = config_.insert_strategies;
  for (InsertionStrategy listed : strategies) {
    // A value above 1 is run and recorded as ClipboardPaste, so the outcome names the strategy
    // that really ran.
    const InsertionStrategy strategy = static_cast<std::uint8_t>(listed) <= 1 ? listed : InsertionStrategy::ClipboardPaste;
    StepResult result = strategy == InsertionStrategy::Accessibility       ? by_accessibility(text, *checked)
                        : strategy == InsertionStrategy::UnicodeKeystrokes ? by_keystrokes(text, *checked)
                                                                           : by_paste(text, *checked);
    if (!result) {
      if (auto ended = record_failure(result.error(), strategy, attempts)) return std::unexpected(std::move(*ended));
      continue;
    }
    InsertionOutcome outcome;
    outcome.target = checked->target;
    outcome.secure_state_unknown = checked->secure_state_unknown;
    outcome.strategy = strategy;
    outcome.clipboard_restore = result->restore;
    const std::int64_t units = utf16_length(text);
    if (strategy == InsertionStrategy::Accessibility) {
      outcome.verified = true;
    } else if (before && !checked->secure_state_unknown && result->may_verify) {
      // The text replaces the selection: with 10 units in the field, 4 of them selected, and 2
      // inserted, the field should hold 2 + (10 - 4) = 8. The clamp covers a selection reported as
      // longer than the text.
      const std::int64_t expected = units + std::max<std::int64_t>(before->character_count - before->selection_length, 0);
      outcome.verified = wait_for_count(expected);
    }
    if (outcome.verified && before && before->selection_known) {
      outcome.inserted_range = Utf16Range{before->selection_location, units};
    }
    return outcome;
  }
  return std::unexpected(InsertionError{InsertionError::AllFailed{std::move(attempts)}});
}

std::expected<SelectionCapture, InsertionError> PortTextInserter::capture_selection() {
  auto checked = check_read_target();
  if (!checked) return std::unexpected(checked.error());
  const std::vector<SelectionStrategy> strategies = config_.select_strategies;
  const bool primary_listed =
      std::find(strategies.begin(), strategies.end(), SelectionStrategy::PrimarySelection) != strategies.end();
  // The other strategies would all be refused on an unreadable target, so the capture ends at
  // once. With PrimarySelection listed the loop still runs and ends in AllFailed with a reason for
  // each strategy.
  if (!checked->readable && !primary_listed) {
    return std::unexpected(InsertionError{InsertionError::SecureStateUnknown{checked->target}});
  }
  std::vector<StrategyAttempt> attempts;
  for (SelectionStrategy listed : strategies) {
    const SelectionStrategy strategy = static_cast<std::uint8_t>(listed) <= 1 ? listed : SelectionStrategy::ClipboardCopy;
    SelectResult result = std::unexpected(reason("the focused field may be a password field"));
    if (strategy == SelectionStrategy::PrimarySelection) {
      // X11's PRIMARY selection holds whatever was last selected in any window, so it may come
      // from a field whose secure state is unknown: it is never read.
      result = std::unexpected(reason(fmt::format("{} is not available on this platform", "the PRIMARY selection")));
    } else if (checked->readable) {
      result = strategy == SelectionStrategy::Accessibility ? select_by_accessibility() : select_by_copy(*checked);
    }
    if (!result) {
      if (auto ended = record_failure(result.error(), strategy, attempts)) return std::unexpected(std::move(*ended));
      continue;
    }
    return SelectionCapture{std::move(*result), checked->target, strategy};
  }
  return std::unexpected(InsertionError{InsertionError::AllFailed{std::move(attempts)}});
}

// A selection known to be empty ends the whole capture, so no copy chord follows. Empty or missing
// text without that knowledge is only a reason, which leaves the copy strategy its turn.
PortTextInserter::SelectResult PortTextInserter::select_by_accessibility() {
  auto element = ports_.accessibility->focused_element();
  if (!element) return std::unexpected(element.error());
  const auto range = (*element)->selected_range();
  if (range && range->second == 0) return std::unexpected(error(InsertionError{InsertionError::NothingSelected{}}));
  auto text = (*element)->selected_text();
  if (text && !text->empty()) return std::move(*text);
  return std::unexpected(reason("the focused element does not expose its selected text"));
}

PortTextInserter::SelectResult PortTextInserter::select_by_copy(const CheckedTarget& checked) {
  if (auto quiet = wait_for_quiet_keyboard(config_.modifier_timeout, checked.target.pid); !quiet) {
    return std::unexpected(error(quiet.error()));
  }
  const auto nothing = [] { return std::unexpected(error(InsertionError{InsertionError::NothingSelected{}})); };
  Pasteboard& board = *ports_.pasteboard;
  PasteboardSnapshot saved = board.snapshot_pasteboard();
  if (saved.unread) return std::unexpected(clipboard_unread());
  const long before = board.pasteboard_change_count();
  // A failed keystroke never reached the target, so the pasteboard is as it was.
  if (auto posted = post_paste_keystroke(true, checked.target); !posted) return std::unexpected(posted.error());
  const std::int64_t steps = poll_steps(config_.copy_timeout, true);
  // Sleeps before the first test, as the target needs time to answer the chord. Counting from 1
  // makes 3 steps mean 3 sleeps and 3 tests.
  for (std::int64_t slept = 1;; ++slept) {
    ports_.sleeper->sleep_for(kPollStep);
    if (board.pasteboard_change_count() != before) break;
    // The target ignored the copy: nothing was written, nothing needs putting back.
    if (slept >= steps) return nothing();
  }
  // Has to be read before the restore replaces it. Whether it is empty is judged only afterwards,
  // so the saved clipboard goes back in that case too.
  std::string copied = board.pasteboard_string();
  if (auto restored = board.restore_pasteboard(std::move(saved)); !restored) {
    return std::unexpected(reason(to_string(restored.error())));
  }
  if (copied.empty()) return nothing();
  return copied;
}

// A missing focused element is not an error here: the result then holds the target and, if one is
// found, a window title, but no texts.
std::expected<FieldContext, InsertionError> PortTextInserter::read_field_context(const ContextRequest& request) {
  auto checked = check_read_target();
  if (!checked) return std::unexpected(checked.error());
  if (!checked->readable) return std::unexpected(InsertionError{InsertionError::SecureStateUnknown{checked->target}});
  FieldContext out;
  out.target = checked->target;
  auto element = ports_.accessibility->focused_element();
  std::optional<std::string> title = element ? (*element)->window_title() : std::nullopt;
  // Toolkits leave some frames unnamed while the window manager still shows a title.
  if (!title || title->empty()) title = ports_.workspace->active_window_title();
  if (title && !title->empty()) out.window_title = std::move(title);
  if (element) read_texts(**element, request, out);
  return out;
}

void PortTextInserter::read_texts(AccessibleElement& element, const ContextRequest& request, FieldContext& out) {
  const bool want_before = request.chars_before > 0;
  const bool want_leading = request.chars_leading > 0;
  if (!request.range && !want_before && !want_leading) return;
  const std::optional<Utf16Range> selection = element.selected_range();
  // Negative: the caret is not known.
  const std::int64_t caret = selection && selection->first >= 0 ? selection->first : -1;
  std::optional<std::int64_t> count = element.character_count();
  if (count && *count < 0) count.reset();

  if (request.range && count) {
    const auto [location, length] = *request.range;
    // The saturated end lets an oversized length be clipped like any other: with 100 units of
    // text, location 90 and length 20 give end 110, so 10 units are read and marked truncated. A
    // negative length puts the end before the location and is skipped.
    const std::int64_t end = add_units(location, length);
    if (location >= 0 && location <= *count && end >= location) {
      if (auto text = element.string_for_range(Utf16Range{location, std::min(*count, end) - location})) {
        out.range_text = std::move(text);
        out.range_truncated = end > *count;
      }
    }
  }

  // Twice the character count in UTF-16 units always holds that many characters; the texts are
  // cut to exact characters below.
  std::optional<std::string> before;
  bool before_cut = false;
  if (want_before && caret >= 0) {
    // With the caret at 50 and 10 characters wanted, this reads 20 units from 30. Near the start
    // the read is shorter, and a start of 0 means nothing was left out.
    const std::int64_t start = std::max<std::int64_t>(0, caret - units_for(request.chars_before));
    before = element.string_for_range(Utf16Range{start, caret - start});
    before_cut = start > 0;
  }
  std::optional<std::string> leading;
  bool leading_whole = false;
  if (want_leading && count) {
    const std::int64_t units = units_for(request.chars_leading);
    leading = element.string_for_range(Utf16Range{0, std::min(units, *count)});
    leading_whole = *count <= units;
  }
  // Falls back to the element's whole value only when neither ranged read gave a text. The part
  // before the caret is copied out first, because the value is then moved into the leading text.
  if (!before && !leading) {
    if (auto value = element.value()) {
      if (caret >= 0) before = value->substr(0, utf16_prefix_bytes(*value, caret));
      before_cut = false;
      leading = std::move(*value);
      leading_whole = true;
    }
  }

  if (want_before && before) {
    const bool cut = vesk::char_count(*before) > request.chars_before;
    // Drops characters from the front, so the ones nearest the caret survive; the leading text
    // below is cut at its end instead.
    out.text_before = cut ? last_chars(*before, request.chars_before) : std::move(*before);
    out.before_truncated = before_cut || cut;
  }
  if (want_leading && leading) {
    const bool cut = vesk::char_count(*leading) > request.chars_leading;
    out.leading_text = cut ? vesk::truncate_chars(*leading, request.chars_leading) : std::move(*leading);
    out.leading_truncated = cut || !leading_whole;
  }
}

}  // namespace vesk_platform
