#pragma once
// Fragment event hooks: handlers the world calls when a fragment is added to an entity, replaced,
// or removed. A handler is either a plain callback or a system that the world runs like a
// scheduled one, with the entity as its input.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

#include "framework/base/type_identity.h"
#include "framework/ecs/entity.h"
#include "framework/ecs/fragments.h"

namespace vesk_ecs {

class World;

// The event kinds, in the order of the per-kind handler counts.
enum class HookEvent : std::uint8_t { added = 0, replaced = 1, removed = 2 };
inline constexpr std::size_t kHookEventKinds = 3;

// What a system handler must offer the world; the scheduler's parameterised systems derive from it.
class HookSystem {
 public:
  virtual ~HookSystem() = default;
  // The entity the event is about, before `prepare`.
  virtual void set_input(EntityId entity) = 0;
  // Borrows what the run needs from the world; false when the system cannot run now.
  virtual bool prepare(World& world) = 0;
  virtual void run(World& world) = 0;
  // After the lent storage went back.
  virtual void finish(World& world) = 0;
};

using HookCallback = std::function<void(World& world, std::uint32_t index, std::uint32_t generation)>;

struct HookHandler {
  static constexpr std::uint8_t kSystemTag = 1;
  static constexpr std::uint8_t kCallbackTag = 0;

  // 1 for a system handler, anything else for a plain callback; always agrees with `object`.
  std::uint8_t kind_tag = kCallbackTag;
  std::variant<HookCallback, std::unique_ptr<HookSystem>> object;

  static HookHandler callback(HookCallback call) { return {kCallbackTag, std::move(call)}; }
  static HookHandler system(std::unique_ptr<HookSystem> system) { return {kSystemTag, std::move(system)}; }
};

struct HookKey {
  vesk::TypeIdentity type;
  HookEvent event;
  friend bool operator==(const HookKey&, const HookKey&) = default;
};

struct HookKeyHash {
  std::size_t operator()(const HookKey& key) const noexcept {
    return TypeInstanceHash{}(key.type) ^ static_cast<std::size_t>(key.event);
  }
};

}  // namespace vesk_ecs
