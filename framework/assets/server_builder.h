#pragma once
// Assembles an AssetServer: its sources, importers, workers, cache folder and frame budget.
// Everything set here is fixed once the server is built; only mounted sources come later.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/assets/loader.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

// A budget in microseconds: whole seconds times a million plus the rest's nanoseconds over 1000,
// stopping at the largest u64; a negative span is no time at all.
template <class Rep, class Period>
constexpr std::uint64_t saturating_micros(std::chrono::duration<Rep, Period> span) {
  if (span <= span.zero()) return 0;
  const auto seconds = std::chrono::floor<std::chrono::seconds>(span);
  const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds);
  const auto whole = static_cast<std::uint64_t>(seconds.count());
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (whole > kMax / 1'000'000U) return kMax;
  const std::uint64_t micros = whole * 1'000'000U;
  const auto extra = static_cast<std::uint64_t>(rest.count()) / 1000U;
  return micros > kMax - extra ? kMax : micros + extra;
}

class AssetServerBuilder {
 public:
  // The source for paths that name `name` ('pack://a.png'); a second one under a name replaces it.
  AssetServerBuilder& source(std::string name, std::shared_ptr<AssetSource> source);
  AssetServerBuilder& default_source(std::shared_ptr<AssetSource> source);
  // An importer under its key (a later one under the same key replaces it for load_with).
  AssetServerBuilder& loader(vesk::TypeIdentity key, ImporterEntry entry);
  template <class K>
  AssetServerBuilder& loader(ImporterEntry entry) {
    return loader(vesk::type_identity<K>(), std::move(entry));
  }
  // 0 (the default) runs every job inline in `AssetServer::update`.
  AssetServerBuilder& worker_count(std::size_t count);
  AssetServerBuilder& cache_folder(std::filesystem::path folder);
  // Inline jobs stop for the frame once this much time has passed (measured between jobs).
  template <class Rep, class Period>
  AssetServerBuilder& frame_budget(std::chrono::duration<Rep, Period> budget) {
    frame_budget_micros_ = saturating_micros(budget);
    return *this;
  }
  // The clock the budget is measured on; without one the budget uses the monotonic clock from
  // the build on. Without a budget, no clock is kept.
  AssetServerBuilder& frame_clock(std::shared_ptr<const FrameClock> clock);
  // Sources are asked to post change notices, which `AssetServer::update` turns into reloads.
  AssetServerBuilder& watch_for_changes(bool watch);

  // The registry, the channels and the shared state; then the workers (none started: jobs inline).
  AssetServer build();

 private:
  struct Registration {
    vesk::TypeIdentity key;
    ImporterEntry entry;
  };
  std::vector<std::pair<std::string, std::shared_ptr<AssetSource>>> sources_;
  std::shared_ptr<AssetSource> default_source_;
  std::vector<Registration> loaders_;
  std::size_t worker_count_ = 0;
  std::optional<std::filesystem::path> cache_folder_;
  std::optional<std::uint64_t> frame_budget_micros_;
  std::shared_ptr<const FrameClock> frame_clock_;
  bool watch_for_changes_ = false;
};

}  // namespace vesk_assets
