/*
 * Feeds a batch of window records, one per call of next(), to the runtime view and then to the
 * window's own UI. Each record is first scaled from window pixels by the window's scale, then
 * routed as a view input, then offered as a host event; what the UI does not handle goes on to the
 * window's text input. An error from the view routing ends the batch, while a repeated key press
 * skips that routing altogether.
 */
#include "framework/app/window_input/window_input_translation.h"

#include <cmath>
#include <utility>

#include "framework/app/product_root/ui_host.h"
#include "framework/app/window_input/host_input_dispatch.h"
#include "framework/app/window_input/pointer_dispatch.h"
#include "framework/app/window_text/window_text_routing.h"

namespace vesk_app {
namespace {

bool is_key_record(const WindowInput& record) {
  return std::holds_alternative<window_input::KeyDown>(record) || std::holds_alternative<window_input::KeyUp>(record);
}

// Gives the UI's form of a record, or nothing when the UI has no event for it, as with raw mouse
// motion or a key name the parser does not know.
std::optional<HostEvent> host_event_of(const WindowInput& record) {
  struct Convert {
    std::optional<HostEvent> operator()(const window_input::KeyDown& r) const {
      auto key = vesk_ui::parse_key_name(r.key);
      if (!key) return std::nullopt;
      return host_event::Key{std::move(*key), r.physical, true, r.repeat};
    }
    std::optional<HostEvent> operator()(const window_input::KeyUp& r) const {
      auto key = vesk_ui::parse_key_name(r.key);
      if (!key) return std::nullopt;
      return host_event::Key{std::move(*key), r.physical, false, false};
    }
    // Every button but the secondary one counts as a primary press, and the release below does not
    // say which button it was.
    std::optional<HostEvent> operator()(const window_input::ButtonDown& r) const {
      return host_event::Pointer{r.x, r.y, r.button == kButtonSecondary ? kPointerSecondaryPress : kPointerPrimaryPress};
    }
    std::optional<HostEvent> operator()(const window_input::ButtonUp& r) const {
      return host_event::Pointer{r.x, r.y, kPointerRelease};
    }
    std::optional<HostEvent> operator()(const window_input::TouchCancelled& r) const {
      return host_event::Pointer{r.x, r.y, kPointerCancel};
    }
    std::optional<HostEvent> operator()(const window_input::InputCancelled&) const { return host_event::Cancel{}; }
    std::optional<HostEvent> operator()(const window_input::PointerMoved& r) const {
      return host_event::Pointer{r.x, r.y, kPointerMove};
    }
    // Entering is told to the UI as a plain move to the entry position.
    std::optional<HostEvent> operator()(const window_input::PointerEntered& r) const {
      return host_event::Pointer{r.x, r.y, kPointerMove};
    }
    // A leave is dispatched by window_input_to_host_event before it gets here, so there is nothing
    // to convert.
    std::optional<HostEvent> operator()(const window_input::PointerLeft&) const { return std::nullopt; }
    std::optional<HostEvent> operator()(const window_input::Wheel& r) const {
      return host_event::Wheel{r.dx, r.dy, r.x, r.y};
    }
    std::optional<HostEvent> operator()(const window_input::RawMouse&) const { return std::nullopt; }
    // Gamepad events share one shape: the third value is the button or axis and the last the axis
    // value, with 0 where a kind has none.
    std::optional<HostEvent> operator()(const window_input::GamepadConnected& r) const {
      return host_event::Gamepad{kGamepadConnected, 0, 0, r.id, 0.0F};
    }
    std::optional<HostEvent> operator()(const window_input::GamepadDisconnected& r) const {
      return host_event::Gamepad{kGamepadDisconnected, 0, 0, r.id, 0.0F};
    }
    std::optional<HostEvent> operator()(const window_input::GamepadButton& r) const {
      return host_event::Gamepad{kGamepadButton, static_cast<std::uint8_t>(r.pressed ? 1 : 0), r.button, r.id, 0.0F};
    }
    std::optional<HostEvent> operator()(const window_input::GamepadAxis& r) const {
      return host_event::Gamepad{kGamepadAxis, 0, r.axis, r.id, r.value};
    }
  };
  return std::visit(Convert{}, record);
}

}  // namespace

// The result is always finite and above 1e-9, so callers can divide by it. A scale of 0, a
// negative one, NaN or infinity gives 1, and so does a tiny positive one such as 1e-10.
float window_input_divisor(double scale) {
  const auto s = static_cast<float>(scale);
  const float factor = std::isfinite(s) && s > 0.0F ? s : 1.0F;
  return std::fabs(factor) > 1e-9F ? factor : 1.0F;
}

// Works on a copy, so the batch keeps its unscaled values. With a divisor of 2, a move to 300, 80
// with deltas 10, 4 becomes 150, 40 with 5, 2. Raw mouse motion is left as it is, and records
// without an x pass through unchanged.
WindowInput scale_window_input(const WindowInput& record, float divisor) {
  WindowInput scaled = record;
  std::visit(
      [divisor](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (requires { r.x; } && !std::is_same_v<R, window_input::RawMouse>) {
          r.x /= divisor;
          r.y /= divisor;
        }
        if constexpr (std::is_same_v<R, window_input::PointerMoved> || std::is_same_v<R, window_input::Wheel>) {
          r.dx /= divisor;
          r.dy /= divisor;
        }
      },
      scaled);
  return scaled;
}

// The order matters: a record that has a named event is sent as that event and never reaches the
// key and pointer cases. Keys travel as a hash of their name, and presses and releases do not
// carry their button.
RuntimeViewInput runtime_view_input_of(const WindowInput& record) {
  if (auto named = named_event_of(record)) return {std::move(*named)};
  if (const auto* down = std::get_if<window_input::KeyDown>(&record)) return {view_input::Key{key_name_hash(down->key), true}};
  if (const auto* up = std::get_if<window_input::KeyUp>(&record)) return {view_input::Key{key_name_hash(up->key), false}};
  if (const auto* press = std::get_if<window_input::ButtonDown>(&record)) {
    return {view_input::Pointer{press->x, press->y, kViewPointerPress}};
  }
  if (const auto* release = std::get_if<window_input::ButtonUp>(&record)) {
    return {view_input::Pointer{release->x, release->y, kViewPointerRelease}};
  }
  if (const auto* cancelled = std::get_if<window_input::TouchCancelled>(&record)) {
    return {view_input::Pointer{cancelled->x, cancelled->y, kViewPointerCancel}};
  }
  // Moves, enter, leave and wheels: a move to the record's pointer position.
  return std::visit(
      [](const auto& r) -> RuntimeViewInput {
        // The check is made at compile time for each record type; one without an x becomes a
        // default Pointer.
        if constexpr (requires { r.x; }) {
          return {view_input::Pointer{r.x, r.y, kViewPointerMove}};
        } else {
          return {view_input::Pointer{}};
        }
      },
      record);
}

// Returns true only when the UI handled the record, which keeps it from the window's text input. A
// leave goes straight to the pointer dispatch, after making sure the UI is built, and reports
// false, so the text input still gets it.
bool window_input_to_host_event(HostWindow& window, const WindowInput& record) {
  if (const auto* left = std::get_if<window_input::PointerLeft>(&record)) {
    ui_host_ensure_built(window.product_root);
    dispatch_pointer(window, PointerKind::Leave, std::nullopt, left->x, left->y, 0.0F, 0.0F);
    return false;
  }
  std::optional<HostEvent> event = host_event_of(record);
  if (!event) return false;
  const std::uint8_t modality = input_modality_of(*event);
  return dispatch_host_input(window, *event, modality).handled;
}

// Gives nothing once the batch is used up or a record has failed; the records after a failed one
// are not processed.
std::optional<std::expected<RuntimeViewOutcome, std::string>> WindowInputTranslation::next() {
  if (failed_ || position_ >= batch_.size()) return std::nullopt;
  // The scale is read anew for each record, so a change made while handling one record applies
  // from the next. Without metrics it is 1.
  const double scale = window_.metrics ? window_.metrics->scale : 1.0;
  const WindowInput record = scale_window_input(batch_[position_++], window_input_divisor(scale));
  // Read before any routing, so one value decides the whole path of this record. During
  // composition key records skip the UI and go to the window's text input, while pointer records
  // are still offered to the UI first.
  const bool composing = window_.text_field.composing;

  // A held key reaches only the UI, and not even that during composition. The empty outcome still
  // uses up one step, so the caller gets one result per record.
  if (const auto* down = std::get_if<window_input::KeyDown>(&record); down != nullptr && down->repeat) {
    if (!composing) window_input_to_host_event(window_, record);
    return RuntimeViewOutcome{};
  }

  const std::optional<SurfaceProfile>& profile = window_.product_root.bound_profile;
  const std::array<std::uint64_t, 2> halves =
      profile ? profile_identity_halves(*profile) : std::array<std::uint64_t, 2>{};
  auto routed = route_runtime_view_input(window_.product_root, runtime_view_input_of(record), profile, halves[0],
                                         halves[1]);
  if (!routed) {
    // Set before returning the error, so the caller sees it once and the next call ends the batch.
    failed_ = true;
    return routed;
  }
  // What the UI consumes ends there, the text field following the focus it may have moved; the
  // window's own text field and document selection take the rest.
  if ((!composing || !is_key_record(record)) && window_input_to_host_event(window_, record)) {
    TextFieldWindow field = text_field_window(window_);
    sync_text_input(field);
    return routed;
  }
  // Reached when the UI did not handle the record or was not offered it.
  handle_window_text_input(window_, record);
  return routed;
}

// The caller has to keep calling next() until it gives nothing; each call handles one record.
WindowInputTranslation translate_window_input(HostWindow& window, std::span<const WindowInput> batch) {
  return WindowInputTranslation(window, batch);
}

}  // namespace vesk_app
