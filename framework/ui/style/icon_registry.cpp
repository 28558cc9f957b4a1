/*
 * Keeps one icon map for the whole process and guards it with a lock. The free functions at the
 * end go through process_registry(), whose lock() fills the map on first use before handing it
 * out. Lookups return copies, so a result stays valid after the lock is released.
 */
#include "framework/ui/style/icon_registry.h"

#include <array>
#include <random>
#include <utility>

#include "framework/base/hash.h"

namespace vesk_ui {
namespace {

// The function-local static is initialized once even when threads race here, so all hashers in the
// process agree on a name's hash.
std::array<std::uint64_t, 2> process_icon_keys() {
  static const std::array<std::uint64_t, 2> keys = [] {
    std::random_device entropy;
    // Two 32-bit draws make one key: 1 and 2 could give 0x0000000100000002. The cast must come
    // before the shift, since a 32-bit value cannot be shifted by 32.
    const auto draw = [&entropy] { return (static_cast<std::uint64_t>(entropy()) << 32) | entropy(); };
    return std::array<std::uint64_t, 2>{draw(), draw()};
  }();
  return keys;
}

SharedIconRegistry& process_registry() {
  // Lives until the process ends; never destroyed, so a lookup from a late destructor still works.
  static SharedIconRegistry* registry = new SharedIconRegistry();
  return *registry;
}

}  // namespace

IconNameHash::IconNameHash() {
  const auto keys = process_icon_keys();
  key0 = keys[0];
  key1 = keys[1];
}

std::size_t IconNameHash::operator()(std::string_view name) const {
  vesk::SipHash13 hasher(key0, key1);
  hasher.write(name);
  return static_cast<std::size_t>(hasher.finish());
}

void IconRegistry::insert(std::string name, IconDef def) { icons_.insert_or_assign(std::move(name), std::move(def)); }

std::optional<IconDef> IconRegistry::lookup(std::string_view name) const {
  const auto found = icons_.find(name);
  if (found == icons_.end()) return std::nullopt;
  return found->second;
}

bool IconRegistry::contains(std::string_view name) const { return icons_.find(name) != icons_.end(); }

SharedIconRegistry::SharedIconRegistry(std::function<IconRegistry()> build) : build_(std::move(build)) {}

SharedIconRegistry::Locked SharedIconRegistry::lock() {
  // If build_ throws, the flag stays unset and the next call tries again. build_ must not lock
  // this same registry, as it would wait on its own call_once.
  std::call_once(built_, [this] {
    IconRegistry built = build_();
    // Taken after the build, so a throwing build_ never holds the lock, and released when the
    // lambda ends, before the lock is taken again below.
    Locked locked = registry_.lock();
    *locked.guard = std::move(built);
  });
  return registry_.lock();
}

std::optional<IconDef> SharedIconRegistry::lookup(std::string_view name) {
  Locked locked = lock();
  if (locked.poisoned || locked.guard->empty()) return std::nullopt;
  return locked.guard->lookup(name);
}

bool SharedIconRegistry::register_if_absent(std::string name, IconDef def) {
  Locked locked = lock();
  // Check and insertion share one lock, so of two threads registering the same name, the first
  // wins and the second gets false.
  if (locked.poisoned || locked.guard->contains(name)) return false;
  locked.guard->insert(std::move(name), std::move(def));
  return true;
}

SharedIconRegistry::Locked icon_registry() { return process_registry().lock(); }

SharedIconRegistry::Locked& await_icon_registry(SharedIconRegistry::Locked& locked) { return locked; }

std::optional<IconDef> lookup_icon(std::string_view name) { return process_registry().lookup(name); }

bool register_icon(std::string name, IconDef def) {
  return process_registry().register_if_absent(std::move(name), std::move(def));
}

}  // namespace vesk_ui
