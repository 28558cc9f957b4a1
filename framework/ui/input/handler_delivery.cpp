#include "framework/ui/input/handler_delivery.h"

namespace vesk_ui {
namespace {

template <class Visit>
void for_each_pre_order(const Element& element, const Visit& visit) {
  visit(element);
  for (const Element& child : element.children) for_each_pre_order(child, visit);
}

}  // namespace

std::optional<HandlerResponse> call_pointer_handler(const LayoutRectQuery& rects, const Element& element,
                                                    vesk_math::Vec2 position, std::uint32_t pointer,
                                                    std::uint64_t value) {
  const auto* handler = static_cast<const PointerHandler*>(element.handlers().pointer.get());
  if (handler == nullptr) return std::nullopt;
  const std::optional<ElementRect> rect = rects ? rects(element.name_text()) : std::nullopt;
  return (*handler)(position, pointer, rect, value);
}

void deliver_keyed_events(const Element& tree, std::span<const KeyedEvent> records) {
  for_each_pre_order(tree, [records](const Element& element) {
    const auto* handler = static_cast<const KeyedEventHandler*>(element.handlers().keyed_event.get());
    if (handler == nullptr) return;
    for (const KeyedEvent& record : records) {
      if (record.key == element.name_text()) (*handler)(record);
    }
  });
}

void deliver_keyed_data(const Element& tree, const KeyedPayloads& payloads) {
  for_each_pre_order(tree, [&payloads](const Element& element) {
    const auto* handler = static_cast<const KeyedDataHandler*>(element.handlers().keyed_data.get());
    if (handler == nullptr) return;
    if (const auto found = payloads.find(element.name_text()); found != payloads.end()) (*handler)(found->second);
  });
}

}  // namespace vesk_ui
