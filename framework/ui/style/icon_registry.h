#pragma once
// The icon registry: icon names ("close", "search") to vector icon definitions. Process-wide,
// built on first use with the built-in set, and open to the application's own icons. Names are
// compared byte for byte (so "Close" is not "close"); the map hashes them with keyed SipHash-1-3
// under a key drawn once per process, so names that come from outside cannot be chosen to collide.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/base/poison_mutex.h"
#include "framework/ui/style/icon_def.h"

namespace vesk_ui {

struct IconNameHash {
  using is_transparent = void;
  // Under the process's key.
  IconNameHash();
  std::size_t operator()(std::string_view name) const;
  std::uint64_t key0, key1;
};

class IconRegistry {
 public:
  IconRegistry() = default;
  // Stores `def` under `name`, replacing and releasing what was stored there.
  void insert(std::string name, IconDef def);
  // A copy of the definition, or none.
  std::optional<IconDef> lookup(std::string_view name) const;
  bool contains(std::string_view name) const;
  std::size_t size() const { return icons_.size(); }
  bool empty() const { return icons_.empty(); }
  void reserve(std::size_t count) { icons_.reserve(count); }

 private:
  std::unordered_map<std::string, IconDef, IconNameHash, std::equal_to<>> icons_;
};

// A new registry holding the 47 built-in icons: view box (0, 0, 24, 24), every path 2.0 wide.
IconRegistry build_builtin_icons();
inline constexpr std::size_t kBuiltinIconCount = 47;
// The built-in names in table order (for drawing every icon, as the tests and benchmarks do).
std::vector<std::string_view> builtin_icon_names();

// A registry behind a lock, built on the first lock under a one-time guard, so threads that use it
// first at the same time build it once. A holder that leaves by an exception marks the lock
// broken: from then on lookups find nothing and registrations are skipped, since the map may be
// half-written. Nothing claims the registry for longer than one lookup or insertion, so a locked
// registry never has to wait for another thread's claim.
class SharedIconRegistry {
 public:
  using Locked = vesk::PoisonMutex<IconRegistry>::Locked;

  explicit SharedIconRegistry(std::function<IconRegistry()> build = build_builtin_icons);
  SharedIconRegistry(const SharedIconRegistry&) = delete;
  SharedIconRegistry& operator=(const SharedIconRegistry&) = delete;

  // The registry under its lock, and whether the lock is broken.
  Locked lock();
  // A copy of the definition; none when the name is not registered or the lock is broken.
  std::optional<IconDef> lookup(std::string_view name);
  // The application's registration: inserted only when the name is absent, so a name keeps its
  // first definition. Skipped when the lock is broken. True when it was inserted.
  bool register_if_absent(std::string name, IconDef def);

 private:
  std::function<IconRegistry()> build_;
  std::once_flag built_;
  vesk::PoisonMutex<IconRegistry> registry_;
};

// The process-wide registry, locked for the caller.
SharedIconRegistry::Locked icon_registry();
// The same registry after any claim by another thread has ended; no thread claims it, so this
// returns at once.
SharedIconRegistry::Locked& await_icon_registry(SharedIconRegistry::Locked& locked);
// Lookup and the application's look-up-then-insert registration on the process-wide registry.
std::optional<IconDef> lookup_icon(std::string_view name);
bool register_icon(std::string name, IconDef def);

}  // namespace vesk_ui
