#include "framework/ui/layout/projection.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/base/hash.h"
#include "framework/ui/component/expansion.h"
#include "framework/ui/component/regions.h"
#include "framework/ui/element/name_table.h"
#include "framework/ui/element/reactive_binding.h"
#include "framework/ui/element/view_template.h"
#include "framework/ui/layout/hash_bytes.h"
#include "framework/ui/runtime.h"
#include "framework/ui/style/style_equality.h"
#include "framework/ui/theme/theme.h"
#include "framework/ui/thread_member.h"

namespace vesk_ui {
namespace {

// ---- Per-thread members. Releasing region records or cached styles can end scopes. ----
struct RegionCollectorTag {
  static void before_first_use() { touch_runtime_members(); }
};
using RegionCollector = Guarded<std::optional<std::vector<RegionRecord>>>;
RegionCollector& region_collector() { return ThreadMember<RegionCollectorTag, RegionCollector>::get(); }

struct StyleCache {
  struct Entry {
    std::uint64_t hash = 0;
    Style style;
  };
  std::vector<Entry> entries;
  std::size_t cursor = 0;
};
struct StyleCacheTag {
  static void before_first_use() { touch_runtime_members(); }
};
Guarded<StyleCache>* style_cache() { return ThreadMember<StyleCacheTag, Guarded<StyleCache>>::try_get(); }

// The producer of class and slot regions: they are re-run for their dirty flag, not their content.
class EmptyContent final : public ContentProducer {
 public:
  KeyedElement produce() override { return {std::string(), Element::default_element()}; }
};

void collect(RegionRecord record) {
  auto collector = region_collector().borrow_mut();
  if (*collector) (*collector)->push_back(std::move(record));
}

RegionRecord live_region_record(std::optional<OwnerId> parent, std::string key, const std::vector<std::uint64_t>& path,
                                const ContextFrame& frame, std::move_only_function<void()> tracking) {
  RegionRecord record;
  record.parent = parent;
  record.region = create_region(key, std::move(tracking));
  record.key = std::move(key);
  record.path = path;
  record.producer = std::make_shared<EmptyContent>();
  record.context = frame;
  record.mode = 0;
  return record;
}

bool has_word(std::string_view list, std::string_view word) {
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && (list[at] == ' ' || list[at] == '\t' || list[at] == '\n' || list[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < list.size() && !(list[end] == ' ' || list[end] == '\t' || list[end] == '\n' || list[end] == '\r'))
      ++end;
    if (end > at && list.substr(at, end - at) == word) return true;
    at = end;
  }
  return false;
}

// Step 4: the class bindings reading true join property 63, read without tracking.
void fold_class_bindings(ProjectionContext& context, Element& element, std::optional<OwnerId> parent,
                         const ContextFrame& frame) {
  std::unique_ptr<ClassBindings> bindings = std::move(element.class_bindings_mut());
  const OptionalText& current = element.style.prop_63();
  std::optional<std::string> list = current;
  for (const ClassBinding& binding : *bindings) {
    if (!binding.signal.get_untracked()) continue;
    if (list && has_word(*list, binding.class_name)) continue;
    if (!list) list.emplace();
    if (!list->empty()) *list += ' ';
    *list += binding.class_name;
  }
  if (list != current) element.style.put<63>(std::move(list));

  if (!region_collector_installed()) return;
  std::vector<Signal<bool>> signals;
  signals.reserve(bindings->size());
  for (const ClassBinding& binding : *bindings) signals.push_back(binding.signal);
  const std::string local = std::string(element.name_text()) + "@class";
  collect(live_region_record(parent, region_key(local, parent, context.path), context.path, frame,
                             [signals = std::move(signals)] {
                               for (const Signal<bool>& signal : signals) signal.get();
                             }));
}

// The tracking body of a slot whose value follows Signals; none for the other values.
std::move_only_function<void()> slot_tracking(const SlotValue& value) {
  if (const auto* bound = std::get_if<SlotValue::Class>(&value.value)) {
    return [signal = bound->binding.signal] { signal.get(); };
  }
  if (const auto* bound = std::get_if<SlotValue::BoolSignal>(&value.value)) {
    return [signal = bound->signal] { signal.get(); };
  }
  if (const auto* bound = std::get_if<SlotValue::TextSignal>(&value.value)) {
    return [signal = bound->signal] { signal.get(); };
  }
  if (const auto* bound = std::get_if<SlotValue::Computed>(&value.value)) {
    return [compute = bound->compute] {
      if (compute && *compute) (*compute)();
    };
  }
  return nullptr;
}

// Step 5: one slot region per slot bound to Signals; the instance stays on the element.
void register_slot_regions(ProjectionContext& context, const TemplateInstance& instance,
                           std::optional<OwnerId> parent, const ContextFrame& frame) {
  for (std::size_t slot = 0; slot < instance.slots.size(); ++slot) {
    std::move_only_function<void()> tracking = slot_tracking(instance.slots[slot]);
    if (!tracking) continue;
    SharedText fed_key;
    if (instance.view && slot < instance.view->slots.size()) {
      const std::size_t index = instance.view->slots[slot].element;
      if (index < instance.keys.size()) fed_key = instance.keys[index];
    }
    const std::string local = fmt::format("{}@slot{}", text_of(fed_key), slot);
    RegionRecord record =
        live_region_record(parent, region_key(local, parent, context.path), context.path, frame, std::move(tracking));
    record.slot = static_cast<std::uint32_t>(slot);
    record.fed_key = std::move(fed_key);
    collect(std::move(record));
  }
}

// ---- Style interning. ----
using hash_bytes::write_number;
constexpr auto write_text = hash_bytes::write_optional_string;
constexpr auto write_float = hash_bytes::write_optional_float;

// The next entry at or after `at` that is not neutral.
std::size_t skip_neutral(std::span<const EntryRef> entries, std::size_t at) {
  while (at < entries.size() && is_neutral_entry(*entries[at])) ++at;
  return at;
}

}  // namespace

std::string projection_key(std::span<const std::uint64_t> path) {
  if (path.empty()) return "vesk:root";
  return fmt::format("vesk:{}", fmt::join(path, "/"));
}

RegionCollectorInstall::RegionCollectorInstall()
    : previous_(std::exchange(*region_collector().borrow_mut(), std::vector<RegionRecord>{})) {}

RegionCollectorInstall::~RegionCollectorInstall() {
  std::optional<std::vector<RegionRecord>> ours =
      std::exchange(*region_collector().borrow_mut(), std::move(previous_));
}

std::vector<RegionRecord> RegionCollectorInstall::take() {
  auto collector = region_collector().borrow_mut();
  if (!*collector) return {};
  return std::exchange(**collector, {});
}

bool region_collector_installed() { return region_collector().borrow()->has_value(); }

std::uint64_t style_intern_hash(const Style& style) {
  vesk::SipHash13 hasher(0, 0);
  write_text(hasher, style.prop_63());
  write_number(hasher, style.font_size());
  write_number(hasher, style.font_weight());
  write_number(hasher, style.flex());
  write_float(hasher, style.width());
  write_float(hasher, style.height());
  write_text(hasher, style.surface());
  write_number(hasher, style.a11y_hidden());
  write_text(hasher, style.label());
  write_number(hasher, style.inert());
  return hasher.finish();
}

bool styles_equal_for_interning(const Style& a, const Style& b) {
  const std::span<const EntryRef> left = a.entries();
  const std::span<const EntryRef> right = b.entries();
  std::size_t i = skip_neutral(left, 0);
  std::size_t j = skip_neutral(right, 0);
  while (i < left.size() && j < right.size()) {
    if (!style_entries_equal(*left[i], *right[j])) return false;
    i = skip_neutral(left, i + 1);
    j = skip_neutral(right, j + 1);
  }
  return i == left.size() && j == right.size();
}

void intern_style(Style& style) {
  const std::uint64_t hash = style_intern_hash(style);
  Guarded<StyleCache>* cell = style_cache();
  if (cell == nullptr) return;
  std::optional<Guarded<StyleCache>::Mut> cache = cell->try_borrow_mut();
  if (!cache) return;
  StyleCache& state = **cache;
  for (const StyleCache::Entry& entry : state.entries) {
    if (entry.hash != hash) continue;
    if (entry.style.shares_list_with(style) || styles_equal_for_interning(entry.style, style)) {
      style = entry.style;
      return;
    }
  }
  if (state.entries.size() < style_cache_capacity) {
    state.entries.push_back({hash, style});
    return;
  }
  // The replaced style is released after the cache is, like every release that may end scopes.
  Style released = std::exchange(state.entries[state.cursor].style, style);
  state.entries[state.cursor].hash = hash;
  state.cursor = (state.cursor + 1) % style_cache_capacity;
  cache.reset();
}

StyleCacheView style_cache_view() {
  Guarded<StyleCache>* cell = style_cache();
  if (cell == nullptr) return {};
  auto cache = cell->borrow();
  return {cache->entries.size(), cache->cursor};
}

void clear_style_cache() {
  Guarded<StyleCache>* cell = style_cache();
  if (cell == nullptr) return;
  StyleCache released = std::exchange(*cell->borrow_mut(), StyleCache{});
}

std::expected<Element, ProjectionError> project_component_tree(ProjectionContext& context, Element element,
                                                               std::optional<OwnerId> parent,
                                                               const ContextFrame& frame) {
  if (element.component()) return expand_component(context, std::move(element), parent, frame);
  if (!element.region().present()) {
    if (std::optional<RegionPart> reactive = take_reactive_region(element)) element.region_mut() = std::move(*reactive);
  }
  if (element.region().present()) return project_region(context, std::move(element), parent, frame);

  if (element.name_text().empty()) element.name = element_name_owned(projection_key(context.path));
  if (element.class_bindings()) fold_class_bindings(context, element, parent, frame);
  if (element.template_instance() && region_collector_installed()) {
    register_slot_regions(context, *element.template_instance(), parent, frame);
  }
  intern_style(element.style);

  std::vector<Element> children = std::move(element.children);
  element.children.clear();
  std::vector<Element> projected;
  projected.reserve(children.size());
  for (std::size_t index = 0; index < children.size(); ++index) {
    context.path.push_back(index);
    std::expected<Element, ProjectionError> child =
        project_component_tree(context, std::move(children[index]), parent, frame);
    context.path.pop_back();
    if (!child) return std::unexpected(std::move(child.error()));
    projected.push_back(std::move(*child));
  }
  element.children = std::move(projected);
  return element;
}

}  // namespace vesk_ui
