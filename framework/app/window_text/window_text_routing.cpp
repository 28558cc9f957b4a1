/*
 * Connects window input, input-method events and text session messages to the text field. A
 * session message goes to the Runtime View first, then to the application, and is applied to the
 * field last, so a refusal by the view leaves the other two untouched. An input-method event runs
 * the other way: it edits the field first and then sends the resulting Update or End through that
 * same session path. Failures come back as the error of the returned expected, and the steps after
 * them are skipped.
 */
#include "framework/app/window_text/window_text_routing.h"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "framework/app/host_window/window_metrics.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/window_input/host_input_dispatch.h"
#include "framework/app/window_input/window_input_translation.h"
#include "framework/app/window_text/text_input_session_field.h"
#include "framework/app/window_text/window_text_input.h"
#include "framework/base/white_space.h"

namespace vesk_app {
namespace {

// Read from the UI host's keyboard state, so that state must already reflect the modifier keys
// when the key record is handled.
vesk_ui::KeyModifiers held_modifiers(const HostWindow& window) {
  return window.product_root.ui_host.interaction.input.keyboard.modifiers;
}

// The last branch takes whatever has no branch of its own and ends the session, so a new message
// kind needs its own branch above it.
void apply_to_field(TextFieldWindow& field, const TextInputMessage& message) {
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, text_message::Focus>) {
          session_focus(field, m.name);
        } else if constexpr (std::is_same_v<M, text_message::Update>) {
          session_update(field, m);
        } else if constexpr (std::is_same_v<M, text_message::Commit>) {
          session_commit(field, m.name, m.text);
        } else if constexpr (std::is_same_v<M, text_message::SetSelection>) {
          session_set_selection(field, m.start, m.end);
        } else if constexpr (std::is_same_v<M, text_message::DeleteSurrounding>) {
          session_delete_surrounding(field, m.name, m.before, m.after);
        } else if constexpr (std::is_same_v<M, text_message::Action>) {
          session_action(field, m.name, m.action);
        } else {
          session_end(field);
        }
      },
      message);
}

}  // namespace

// The result refers to the window's members and must not outlive the window. The scale is a copy,
// 1.0 until metrics exist, so build a new one for each use rather than storing it.
TextFieldWindow text_field_window(HostWindow& window) {
  return {window.product_root, window.text_field, window.document, window.metrics ? window.metrics->scale : 1.0};
}

// Record kinds without a branch here are ignored.
void handle_window_text_input(HostWindow& window, const WindowInput& record) {
  TextFieldWindow field = text_field_window(window);
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, window_input::KeyDown>) {
          text_field_key_down(field, r.key, held_modifiers(window));
        } else if constexpr (std::is_same_v<R, window_input::ButtonDown>) {
          text_field_button_down(field, r.x, r.y, r.button);
        } else if constexpr (std::is_same_v<R, window_input::ButtonUp>) {
          text_field_button_up(field, r.button);
        } else if constexpr (std::is_same_v<R, window_input::TouchCancelled> ||
                             std::is_same_v<R, window_input::InputCancelled>) {
          text_field_drag_cancelled(field);
        } else if constexpr (std::is_same_v<R, window_input::PointerMoved>) {
          text_field_pointer_moved(field, r.x, r.y);
        }
      },
      record);
}

std::expected<RuntimeViewOutcome, HostInputError> text_input_session_send(HostWindow& window,
                                                                          const TextInputMessage& message) {
  // Trimming serves the test alone: a name of nothing but white space is refused, while an
  // accepted message goes on with its name unchanged.
  if (vesk::trim_white_space(text_message_name(message)).empty()) {
    return std::unexpected(host_input_error::Semantic{SemanticInputError::EmptyNodeId});
  }
  ProductRoot& root = window.product_root;
  const std::optional<SurfaceProfile>& profile = root.bound_profile;
  // Without a bound profile both halves are 0.
  const std::array<std::uint64_t, 2> halves = profile ? profile_identity_halves(*profile) : std::array<std::uint64_t, 2>{};
  std::expected<RuntimeViewOutcome, std::string> routed =
      route_runtime_view_input(root, RuntimeViewInput{view_input::TextMessage{message}}, profile, halves[0], halves[1]);
  if (!routed) return std::unexpected(host_input_error::RuntimeView{std::move(routed.error())});
  // Queued before the field is changed, so the message is pushed ahead of anything that the
  // field's own handlers push while it is applied.
  push_host_event_to_app(root, host_event::TextMessage{message}, std::nullopt);
  TextFieldWindow field = text_field_window(window);
  apply_to_field(field, message);
  return std::move(*routed);
}

std::expected<bool, HostInputError> route_ime_event(HostWindow& window, const ImeEvent& event) {
  TextFieldWindow field = text_field_window(window);
  const std::expected<ImeFieldOutcome, std::string_view> outcome = ime_event_into_field(field, event);
  if (!outcome) return std::unexpected(host_input_error::DestIme{std::string(outcome.error())});
  // Stays empty when the event needs no follow-up, or when an Update was asked for but the field
  // gives no description; then nothing is sent.
  std::optional<TextInputMessage> tell;
  if (outcome->follow_up == ImeFollowUp::Update) {
    if (std::optional<text_message::Update> update = text_field_update(field)) tell = std::move(*update);
  } else if (outcome->follow_up == ImeFollowUp::End) {
    // The name comes from the outcome, and it must not be blank, or the send below refuses the
    // message.
    tell = text_message::End{outcome->field_name};
  }
  if (tell) {
    // The field was edited before this point, so a failed send returns an error but does not undo
    // the edit.
    if (auto sent = text_input_session_send(window, *tell); !sent) return std::unexpected(std::move(sent.error()));
  }
  return outcome->handled;
}

std::expected<void, std::string> route_window_inputs(MainQueue& queue, HostWindow& window,
                                                     std::span<const WindowInput> records) {
  // An empty batch leaves the caret area alone as well.
  if (records.empty()) return {};
  WindowInputTranslation translation = translate_window_input(window, records);
  // Results are pulled one by one and the first error ends the loop; what was routed before it
  // stays in effect.
  while (std::optional<std::expected<RuntimeViewOutcome, std::string>> routed = translation.next()) {
    if (!*routed) return std::unexpected(fmt::format("input: {}", routed->error()));
  }
  // Done once after the whole batch, since several records may move the caret and the input method
  // needs just its final place. A batch that fails does not get here.
  sync_ime_caret_area(queue, window, window.text_field);
  return {};
}

}  // namespace vesk_app
