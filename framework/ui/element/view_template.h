#pragma once
// View templates: a static description of an element tree, written once per view, with numbered
// slots that each use fills. An element carries a TemplateInstance (the shared template and this
// use's slot values); it is expanded into real elements only when geometry is needed. Each slot
// value is taken out of its table when used, so a slot is consumed at most once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/ui/element/element.h"

namespace vesk_ui {

struct SlotValue {
  struct Children {
    std::vector<Element> elements;
  };
  struct Name {
    SharedText name;
  };
  struct Press {
    SharedHandler handler;
  };
  struct Class {
    ClassBinding binding;
  };
  struct Modify {
    std::move_only_function<void(Element&)> apply;
  };
  // The value variants, read by the builders of slot rows and by slot regions.
  struct Text {
    std::string text;
  };
  struct BoolSignal {
    Signal<bool> signal;
  };
  struct TextSignal {
    Signal<std::string> signal;
  };
  struct Computed {
    std::shared_ptr<const std::function<std::string()>> compute;
  };
  std::variant<std::monostate, Children, Name, Press, Class, Modify, Text, BoolSignal, TextSignal, Computed> value;

  bool empty() const { return std::holds_alternative<std::monostate>(value); }
  // A value variant (one a slot row's builder receives).
  bool is_value() const { return value.index() >= 6; }
  // Children and Modify have no clone: they become empty slots.
  SlotValue clone_or_empty() const;
  // Takes the value out, leaving the slot empty.
  SlotValue take() { return SlotValue{std::exchange(value, std::monostate{})}; }
};
using SlotTable = std::vector<SlotValue>;

struct TemplateRef {
  std::uint16_t flag = 0;  // 0: a row index; 1: a slot number
  std::uint16_t index = 0;
  static TemplateRef row(std::uint16_t index) { return {0, index}; }
  static TemplateRef slot(std::uint16_t index) { return {1, index}; }
};

struct TemplateModifier {
  struct SlotRef {
    std::uint16_t slot = 0;
  };
  std::variant<void (*)(Element&), SlotRef> apply;
};

struct TemplateRow {
  enum Kind : std::uint16_t { Built = 0, BuiltFromSlot = 1, Column = 2, Row = 3, Stack = 4 };
  std::uint16_t kind = Built;
  std::uint16_t slot = 0;
  Element (*build)() = nullptr;
  Element (*build_from_slot)(SlotValue value, SlotTable& slots) = nullptr;
  std::vector<TemplateModifier> modifiers;
  std::vector<TemplateRef> children;
};

struct SlotDeclaration {
  std::uint16_t element = 0;
};

struct ViewTemplate {
  std::vector<TemplateRow> rows;
  std::vector<TemplateRef> roots;
  std::vector<SlotDeclaration> slots;
};

struct TemplateInstance {
  SlotTable slots;
  std::vector<std::uint16_t> slot_bindings;
  std::vector<SharedText> keys;
  std::shared_ptr<const ViewTemplate> view;
};

struct TemplateContext {
  SlotTable& slots;
  const ViewTemplate& view;
};

// Appends the elements one reference produces to `out`. A row index beyond the template stops the
// program.
void instantiate_template(TemplateContext context, std::uint16_t flag, std::uint16_t index, std::vector<Element>& out);
// Every root in order; the last element produced, or a default element when none was.
Element instantiate_roots(TemplateContext context);
// The elements up to the first empty entry; the rest are dropped.
std::vector<Element> collect_children(std::vector<std::optional<Element>> entries);

}  // namespace vesk_ui
