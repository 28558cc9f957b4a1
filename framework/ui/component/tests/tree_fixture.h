#pragma once
// What the expansion, projection and lifecycle tests share: Component host elements, a context
// value type, and a fixture with the window's SetupArena installed and an owner arena.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ui/element/element.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui::testing {
struct Label;
}  // namespace vesk_ui::testing

template <>
struct vesk::TypeName<vesk_ui::testing::Label> : vesk::NamedAs<"vesk_ui::testing::Label"> {};

namespace vesk_ui::testing {

// A context value carrying one text.
struct Label : ContextValue {
  explicit Label(std::string value) : text(std::move(value)) {}
  vesk::TypeIdentity type_identity() const override { return vesk::type_identity<Label>(); }
  std::string text;
};

inline std::shared_ptr<const Label> label(std::string text) { return std::make_shared<const Label>(std::move(text)); }

inline std::string seen_label() {
  const std::shared_ptr<const Label> found = find_context<Label>();
  return found ? found->text : "(none)";
}

inline ContextFrame frame_with(std::shared_ptr<const ContextValue> value) {
  ContextFrame frame;
  const vesk::TypeIdentity id = value->type_identity();
  frame.emplace(id, std::move(value));
  return frame;
}

// A host element standing for the Component `name`.
inline Element component(std::string_view name, std::move_only_function<Element()> setup) {
  Element host = Element::default_element();
  host.component_mut() = ComponentPart{name, std::move(setup)};
  return host;
}

inline Element text(std::string value) { return Element(ElementKind{ElementKind::Text{std::move(value), 1}}); }

inline std::vector<Element> elements(Element a) {
  std::vector<Element> out;
  out.push_back(std::move(a));
  return out;
}
inline std::vector<Element> elements(Element a, Element b) {
  std::vector<Element> out = elements(std::move(a));
  out.push_back(std::move(b));
  return out;
}
inline std::vector<Element> elements(Element a, Element b, Element c) {
  std::vector<Element> out = elements(std::move(a), std::move(b));
  out.push_back(std::move(c));
  return out;
}

class TreeTest : public ::testing::Test {
 protected:
  std::shared_ptr<SetupArena> setup_arena = std::make_shared<SetupArena>();
  SetupArenaInstall install{setup_arena};
  OwnerArena arena;
};

}  // namespace vesk_ui::testing
