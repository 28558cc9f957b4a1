/*
 * Finds the element with keyboard focus through AT-SPI and reads or edits its text.
 * focused_element checks the permission, takes the front process from the workspace, then goes
 * from the desktop to that process's application, its active window and down to the focused
 * descendant, which it hands out as an AtspiElement. The element translates between AT-SPI's
 * character offsets, UTF-8 bytes and the UTF-16 units its callers use. It keeps no copy of the
 * text, so each read asks the application again.
 */
#include "framework/platform/linux/atspi_accessibility.h"

#include <atspi/atspi.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/platform/utf16_text.h"

namespace vesk_platform {

namespace {

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
// Owns one GObject reference and releases it at the end of its scope. A borrowed pointer needs its
// own g_object_ref before it is wrapped, or it would be released twice.
template <class T>
using Ref = std::unique_ptr<T, Unref>;

// Each call's error is dropped: a failed read is an absent value.
struct Error {
  GError* error = nullptr;
  ~Error() {
    if (error) g_error_free(error);
  }
  // GLib expects an empty error slot at the start of a call, so an earlier error is cleared first.
  // One Error can therefore serve several calls in a row, and failed() speaks only of the latest
  // one.
  GError** out() {
    if (error) g_clear_error(&error);
    return &error;
  }
  bool failed() const { return error != nullptr; }
};

// AT-SPI's request timeout is one setting for the whole process: each lookup sets its owner's
// before it asks, so that a hung application delays the caller by at most that much per request.
void init_once(std::chrono::milliseconds request_timeout) {
  static std::once_flag once;
  std::call_once(once, [] { atspi_init(); });
  const auto ms = static_cast<gint>(request_timeout.count());
  atspi_set_timeout(ms, ms);
}

bool has_state(AtspiAccessible* object, AtspiStateType state) {
  Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
  // A state set that could not be read counts as the state being absent.
  return states && atspi_state_set_contains(states.get(), state);
}

// Depth-first, bounded, for the element in the FOCUSED state.
Ref<AtspiAccessible> find_focused(AtspiAccessible* object, int depth, int& budget) {
  // The budget is shared by the whole walk through the reference and drops by one per visited
  // element, while depth limits a single branch. Together they end the walk in huge trees or ones
  // that loop back on themselves.
  if (depth > 40 || --budget < 0) return nullptr;
  // The object is only borrowed from the caller, whose own Ref will release it, so the result
  // takes a reference of its own.
  if (has_state(object, ATSPI_STATE_FOCUSED)) return Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(object)));
  Error e;
  const gint n = atspi_accessible_get_child_count(object, e.out());
  // Testing the budget here as well avoids fetching further children, each a possible request to
  // the application, once nothing more may be visited.
  for (gint i = 0; i < n && budget > 0; ++i) {
    Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, e.out()));
    if (!child) continue;
    if (auto found = find_focused(child.get(), depth + 1, budget)) return found;
  }
  return nullptr;
}

// The byte offset of character `chars` in UTF-8 `text`, clamped to its end.
std::size_t byte_offset(std::string_view text, std::int64_t chars) {
  std::size_t i = 0;
  for (std::int64_t seen = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted. In "aéb",
    // character 2 is found at byte 3, because é takes bytes 1 and 2.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == chars) return i;
      ++seen;
    }
  }
  return text.size();
}

// One focused element. text_ is null when the object offers no text interface, and the text reads
// then give nothing.
class AtspiElement final : public AccessibleElement {
 public:
  // `window`: the frame the element was found in, if known.
  AtspiElement(Ref<AtspiAccessible> object, Ref<AtspiAccessible> window)
      : object_(std::move(object)), window_(std::move(window)), text_(atspi_accessible_get_text_iface(object_.get())) {}

  std::optional<bool> is_secure_field() override {
    Error e;
    const AtspiRole role = atspi_accessible_get_role(object_.get(), e.out());
    // A read that failed or timed out says nothing about the field, least of all that it is clear.
    if (e.failed()) return std::nullopt;
    return role == ATSPI_ROLE_PASSWORD_TEXT;
  }
  bool selected_text_settable() override {
    Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object_.get()));
    // Replacing a selection needs all three: the editable interface to change text, the text
    // interface to locate the selection, and the state that says the field accepts edits.
    return editable && text_ && has_state(object_.get(), ATSPI_STATE_EDITABLE);
  }
  std::optional<std::int64_t> character_count() override {
    auto text = whole_text();
    if (!text) return std::nullopt;
    return utf16_length(*text);
  }
  std::optional<Utf16Range> selected_range() override {
    auto chars = selection_chars();
    auto text = whole_text();
    if (!chars || !text) return std::nullopt;
    // Both ends are converted from characters to units before subtracting. In "😀ab" with the "a"
    // selected, characters 1 to 2 become units 2 to 3, giving {2, 1}.
    const std::int64_t start = units_before(*text, chars->first);
    return Utf16Range{start, units_before(*text, chars->second) - start};
  }
  bool set_selected_text(std::string_view text) override {
    Ref<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object_.get()));
    auto chars = selection_chars();
    if (!editable || !chars) return false;
    Error e;
    // A bare caret has nothing to delete. Otherwise the selection goes first, which leaves its
    // start as the right place for the insertion.
    if (chars->second > chars->first &&
        !atspi_editable_text_delete_text(editable.get(), static_cast<gint>(chars->first), static_cast<gint>(chars->second),
                                         e.out())) {
      return false;
    }
    const std::string owned(text);
    // The length is in bytes, as the toolkits take it.
    if (!atspi_editable_text_insert_text(editable.get(), static_cast<gint>(chars->first), owned.c_str(),
                                         static_cast<gint>(owned.size()), e.out())) {
      return false;
    }
    // Caret offsets are in characters, not bytes: "né" is 3 bytes but moves the caret by 2. The
    // result of the move is ignored because the text is already in place.
    const auto inserted = static_cast<std::int64_t>(
        std::count_if(owned.begin(), owned.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    (void)atspi_text_set_caret_offset(text_.get(), static_cast<gint>(chars->first + inserted), e.out());
    return true;
  }

  std::optional<std::string> selected_text() override {
    auto chars = selection_chars();
    if (!chars) return std::nullopt;
    // A caret without a selection is a valid answer, an empty string, and differs from the absent
    // value of a failed read.
    if (chars->first == chars->second) return std::string();
    return text_between(chars->first, chars->second);
  }
  std::optional<std::string> string_for_range(Utf16Range range) override {
    if (range.first < 0 || range.second < 0) return std::nullopt;
    // Characters never outnumber UTF-16 units, so the first location + length characters hold
    // the range; they are then cut by units.
    const std::int64_t end_units = range.second > INT64_MAX - range.first ? INT64_MAX : range.first + range.second;
    // An end too large for gint becomes -1, which reads to the end of the text. For {2, 1} in
    // "😀ab", characters 0 to 3 are read and then cut to "a".
    auto text = text_between(0, end_units > G_MAXINT ? -1 : end_units);
    if (!text) return std::nullopt;
    return utf16_slice(*text, range.first, range.second);
  }
  std::optional<std::string> value() override { return whole_text(); }
  std::optional<std::string> window_title() override {
    // An unknown window gives nothing, while a window whose name could not be read gives an empty
    // string.
    if (!window_) return std::nullopt;
    Error e;
    gchar* name = atspi_accessible_get_name(window_.get(), e.out());
    std::string out = name && !e.failed() ? name : "";
    g_free(name);
    return out;
  }

 private:
  std::optional<std::string> whole_text() { return text_between(0, -1); }
  // Characters [start, end) of the element's text; `end` -1: to its end.
  std::optional<std::string> text_between(std::int64_t start, std::int64_t end) {
    if (!text_) return std::nullopt;
    Error e;
    gchar* raw = atspi_text_get_text(text_.get(), static_cast<gint>(start), static_cast<gint>(end), e.out());
    if (!raw) return std::nullopt;
    // Copying first lets the C string be freed before the error check, so both returns below leave
    // nothing allocated.
    std::string out(raw);
    g_free(raw);
    if (e.failed()) return std::nullopt;
    return out;
  }
  // (start, end) in characters: the first selection, or the caret.
  std::optional<std::pair<std::int64_t, std::int64_t>> selection_chars() {
    if (!text_) return std::nullopt;
    Error e;
    const gint n = atspi_text_get_n_selections(text_.get(), e.out());
    if (!e.failed() && n > 0) {
      AtspiRange* range = atspi_text_get_selection(text_.get(), 0, e.out());
      if (range) {
        // The ends are put in order, so callers can rely on first <= second whichever way the
        // range was reported.
        std::pair<std::int64_t, std::int64_t> out{std::min(range->start_offset, range->end_offset),
                                                  std::max(range->start_offset, range->end_offset)};
        g_free(range);
        if (!e.failed() && out.first >= 0) return out;
      }
    }
    // Reached when there is no selection or it could not be read. Reusing e.out() clears that
    // earlier error, so it does not spoil this read; a caret at 5 gives (5, 5).
    const gint caret = atspi_text_get_caret_offset(text_.get(), e.out());
    if (e.failed() || caret < 0) return std::nullopt;
    return std::pair<std::int64_t, std::int64_t>{caret, caret};
  }
  static std::int64_t units_before(std::string_view text, std::int64_t chars) {
    // byte_offset returns a character boundary or the end of the text, so the cut never splits a
    // character and an offset past the end counts the whole text.
    return utf16_length(text.substr(0, byte_offset(text, chars)));
  }

  // Must stay declared before text_: members are initialised in this order, and text_ is obtained
  // from object_.
  Ref<AtspiAccessible> object_;
  Ref<AtspiAccessible> window_;
  Ref<AtspiText> text_;
};

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::shared_ptr<WorkspacePort> workspace, DesktopProbeOptions probe,
                                       std::chrono::milliseconds request_timeout)
    : workspace_(std::move(workspace)), probes_(std::move(probe)), request_timeout_(request_timeout) {}

bool AtspiAccessibility::trusted() { return probes_.accessibility() == PermissionState::Granted; }

std::expected<std::unique_ptr<AccessibleElement>, StepFailure> AtspiAccessibility::focused_element() {
  const StepFailure none{std::string("the application exposes no focused accessibility element")};
  // An InsertionError ends the whole operation, whereas the plain string in `none` lets the next
  // strategy be tried.
  if (!trusted()) return std::unexpected(StepFailure{InsertionError{InsertionError::PermissionMissing{Permission::Accessibility}}});
  auto front = workspace_->frontmost();
  // A negative pid has to be turned away here, because the cast to guint below would make a large
  // positive number of it.
  if (!front || !*front || (*front)->pid < 0) return std::unexpected(none);
  // The library must be initialised before the desktop is requested, and the timeout set before
  // the first request goes out.
  init_once(request_timeout_);
  Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
  if (!desktop) return std::unexpected(none);
  Error e;
  const gint apps = atspi_accessible_get_child_count(desktop.get(), e.out());
  for (gint i = 0; i < apps; ++i) {
    Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, e.out()));
    // A match does not end the loop: if this entry yields no focused element, a later one with the
    // same process id is still tried.
    if (!app || atspi_accessible_get_process_id(app.get(), e.out()) != static_cast<guint>((*front)->pid)) continue;
    const gint windows = atspi_accessible_get_child_count(app.get(), e.out());
    for (gint w = 0; w < windows; ++w) {
      Ref<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, e.out()));
      if (!window || !has_state(window.get(), ATSPI_STATE_ACTIVE)) continue;
      // Each active window starts with a fresh allowance, so a large one does not use up the
      // search of the next.
      int budget = 5000;
      if (auto focused = find_focused(window.get(), 0, budget)) {
        return std::unique_ptr<AccessibleElement>(std::make_unique<AtspiElement>(std::move(focused), std::move(window)));
      }
    }
  }
  return std::unexpected(none);
}

}  // namespace vesk_platform
