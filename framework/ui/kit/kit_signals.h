#pragma once
// The Signals of the kit's own value types, instantiated once here. Each compares by its value
// type's equality, so a write of an equal value stores nothing and notifies nobody: one byte by its
// value, texts and lists of texts by length and bytes, an anchor by its target, point, gap and
// placement, an environment field by field with its maps and lists. A shared callback is equal
// only to itself: two closures cannot be compared by what they do.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/environment/environment_change.h"
#include "framework/ui/signal.h"
#include "framework/ui/style/property_records.h"

namespace vesk_ui::kit {

using SharedCallback = std::shared_ptr<const std::function<void()>>;

using ByteSignal = Signal<std::uint8_t>;
using FlagSignal = Signal<bool>;
using TextSignal = Signal<std::string>;
using OptionalTextSignal = Signal<std::optional<std::string>>;
using TextListSignal = Signal<std::vector<std::string>>;
using AnchorSignal = Signal<std::optional<Anchor>>;
using CallbackSignal = Signal<SharedCallback>;
using EnvironmentSignal = Signal<EnvironmentSnapshot>;

}  // namespace vesk_ui::kit

template <>
struct vesk::TypeName<std::uint8_t> : vesk::NamedAs<"std::uint8_t"> {};
template <>
struct vesk::TypeName<std::optional<std::string>> : vesk::NamedAs<"std::optional<std::string>"> {};
template <>
struct vesk::TypeName<vesk_ui::kit::SharedCallback> : vesk::NamedAs<"vesk_ui::kit::SharedCallback"> {};

namespace vesk_ui {
extern template class Signal<std::uint8_t>;
extern template class Signal<bool>;
extern template class Signal<std::string>;
extern template class Signal<std::optional<std::string>>;
extern template class Signal<std::vector<std::string>>;
extern template class Signal<std::optional<Anchor>>;
extern template class Signal<kit::SharedCallback>;
extern template class Signal<EnvironmentSnapshot>;
}  // namespace vesk_ui
