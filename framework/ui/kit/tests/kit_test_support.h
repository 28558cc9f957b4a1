/*
 * Finds elements in a built tree by key and calls their press or key handlers directly, without
 * key routing or focus taking part. A missing element or handler records a non-fatal failure and
 * gives a neutral result, so the test runs on and reports where it went wrong. The recording
 * recipe writes to a log it shares with the test, which can read it after the recipe has been
 * handed to a control.
 */
#pragma once
// What the kit control tests share: lookups in a built tree, handler calls, and a recipe that
// records the variants it is asked for before handing them to the built-in one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/element/handler_events.h"
#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/kit/kit_context.h"

namespace vesk_ui::kit::testing {

// The element keyed `key`; fails the test when there is none.
inline const Element& part(const Element& tree, std::string_view key) {
  // The result points into `tree`, so it is valid no longer than the tree. With a temporary tree
  // it may be used within the same full expression only.
  const Element* found = find_element_by_key(tree, key);
  if (found == nullptr) {
    ADD_FAILURE() << "no element " << key;
    // Static, because the function returns a reference that must outlive the call.
    static const Element missing = Element::default_element();
    return missing;
  }
  return *found;
}

inline bool has_part(const Element& tree, std::string_view key) { return find_element_by_key(tree, key) != nullptr; }

inline HandlerResponse press(const Element& element) {
  // The slot is type-erased and the cast is unchecked: it relies on `press` holding a
  // PressHandler. A null slot stays null and is caught below.
  const auto handler = std::static_pointer_cast<const PressHandler>(element.handlers().press);
  if (!handler) {
    ADD_FAILURE() << "no press handler on " << element.name_text();
    return HandlerResponse::not_handled();
  }
  return (*handler)(PressArgument{});
}

inline HandlerResponse key(const Element& element, KeyEvent event) {
  const auto handler = std::static_pointer_cast<const KeyHandler>(element.handlers().key);
  if (!handler) {
    ADD_FAILURE() << "no key handler on " << element.name_text();
    return HandlerResponse::not_handled();
  }
  return (*handler)(event);
}

inline KeyEvent typed(std::string text, std::optional<std::string> target = std::nullopt, KeyModifiers modifiers = {}) {
  KeyEvent event;
  event.key = editor_key::Character{std::move(text)};
  event.target = std::move(target);
  event.modifiers = modifiers;
  return event;
}

// Every variant asked for, with the name of the element it styled.
struct VariantLog {
  std::vector<std::pair<std::uint8_t, std::string>> styled;
  int hooks = 0;
  // Keeps the order of the calls and any repeats: a log of (9, "a"), (11, "b"), (9, "a") gives {9,
  // 9} for "a".
  std::vector<std::uint8_t> variants_of(std::string_view name) const {
    std::vector<std::uint8_t> out;
    for (const auto& [variant, styled_name] : styled) {
      if (styled_name == name) out.push_back(variant);
    }
    return out;
  }
};

class RecordingRecipe final : public KitRecipe {
 public:
  explicit RecordingRecipe(std::shared_ptr<VariantLog> log) : log_(std::move(log)) {}
  void hook() const override { ++log_->hooks; }
  Element style(std::uint8_t variant, const RecipeState& state, Element element) const override {
    // The name has to be copied out before the next line moves the element away.
    log_->styled.emplace_back(variant, std::string(element.name_text()));
    return built_in_.style(variant, state, std::move(element));
  }
  // Passes straight through; switch visuals do not appear in the log.
  Element switch_visual(std::string name, const RecipeState& state) const override {
    return built_in_.switch_visual(std::move(name), state);
  }

 private:
  std::shared_ptr<VariantLog> log_;
  BuiltInRecipe built_in_;
};

inline MenuState open_menu_state() {
  MenuState state = kit_menu_state_new();
  state.open.set(true);
  return state;
}

}  // namespace vesk_ui::kit::testing
