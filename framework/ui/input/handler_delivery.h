#pragma once
// Calls into element handlers that the host makes outside key routing: an element's pointer
// handler, and per-key records and payloads delivered to the elements with those keys.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "framework/math/vector.h"
#include "framework/ui/element/element.h"
#include "framework/ui/element/handler_events.h"

namespace vesk_ui {

// The element's pointer handler called with the position, the pointer word, the element's
// rectangle (queried by its key; absent when the query finds none) and `value`; nothing when the
// element has no pointer handler.
std::optional<HandlerResponse> call_pointer_handler(const LayoutRectQuery& rects, const Element& element,
                                                    vesk_math::Vec2 position, std::uint32_t pointer,
                                                    std::uint64_t value);

// Every element of the tree (depth first, an element before its children) that has a keyed-event
// handler receives, in list order, each record whose key is its own.
void deliver_keyed_events(const Element& tree, std::span<const KeyedEvent> records);

using KeyedPayloads = std::map<std::string, KeyedPayload, std::less<>>;
// Every element of the tree (depth first) whose key is in `payloads` and that has a keyed-data
// handler receives the payload stored under its key.
void deliver_keyed_data(const Element& tree, const KeyedPayloads& payloads);

}  // namespace vesk_ui
