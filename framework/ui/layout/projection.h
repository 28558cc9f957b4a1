#pragma once
// The layout projection: turns an authored element tree into the plain tree that layout and the
// node descriptors consume. On the way down it expands Components, turns region elements into
// placeholders with region records, names unnamed elements after their position, folds class
// bindings into the class property, registers class and slot regions while a host has installed a
// region collector, and makes equal styles share one instance through a small per-thread cache.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/ui/component/projection_context.h"
#include "framework/ui/component/projection_error.h"
#include "framework/ui/element/element.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui {

std::expected<Element, ProjectionError> project_component_tree(ProjectionContext& context, Element element,
                                                               std::optional<OwnerId> parent,
                                                               const ContextFrame& frame);

// "vesk:root" for the empty path, else "vesk:" and the entries joined with "/".
std::string projection_key(std::span<const std::uint64_t> path);

// ---- The region collector: absent on every thread until a host installs one. ----
// Installs an empty collector for its lifetime (putting back what was installed before) and hands
// over what was collected.
class RegionCollectorInstall {
 public:
  RegionCollectorInstall();
  ~RegionCollectorInstall();
  RegionCollectorInstall(const RegionCollectorInstall&) = delete;
  RegionCollectorInstall& operator=(const RegionCollectorInstall&) = delete;

  // The records collected so far; the collector stays installed and starts empty again.
  std::vector<RegionRecord> take();

 private:
  std::optional<std::vector<RegionRecord>> previous_;
};
bool region_collector_installed();

// ---- The style cache. ----
inline constexpr std::size_t style_cache_capacity = 32;

// SipHash-1-3 with zero keys over the class string, font size, font weight, flex, width, height,
// surface, property 69, label and property 78, in that order.
std::uint64_t style_intern_hash(const Style& style);
// Equal when, skipping every neutral entry on both sides, the remaining entries pair up in order
// with the same ids and equal values (themes by content).
bool styles_equal_for_interning(const Style& a, const Style& b);
// Replaces `style` by the cached equal style, or remembers it (round robin past 32 entries).
// Skipped while the cache is in use or torn down.
void intern_style(Style& style);

struct StyleCacheView {
  std::size_t entries = 0;
  std::size_t cursor = 0;
};
StyleCacheView style_cache_view();
void clear_style_cache();

}  // namespace vesk_ui
