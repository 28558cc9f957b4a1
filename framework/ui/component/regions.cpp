#include "framework/ui/component/regions.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/base/fatal.h"
#include "framework/ui/component/expansion.h"
#include "framework/ui/component/projection_context.h"
#include "framework/ui/element/authoring.h"
#include "framework/ui/scheduled_effect.h"

namespace vesk_ui {

std::vector<std::string> RegionQueue::drain_pending() {
  std::vector<std::string> keys;
  bool stopped = false;
  while (std::optional<std::string> key = keys_.pop_front()) {
    if (key->empty()) stopped = true;
    if (!stopped) keys.push_back(std::move(*key));
  }
  return keys;
}
namespace {

// The closure of a region's effect: the first run only records the dependencies; a later run
// (a dependency changed) marks the region dirty and queues its key, once until the host clears
// the flag. The flag is set even without a queue, so such a region is never queued later.
struct RegionEffect {
  std::move_only_function<void()> tracking;
  std::weak_ptr<Region> region;
  bool first_run = true;

  void operator()() {
    tracking();
    if (first_run) {
      first_run = false;
      return;
    }
    const std::shared_ptr<Region> live = region.lock();
    if (!live || live->dirty) return;
    live->dirty = true;
    const std::shared_ptr<RegionQueue> queue = live->queue.borrow()->lock();
    if (queue) RegionQueue::push(*queue, live->key);
  }
};

}  // namespace

RegionBody::RegionBody(std::string key, HostAttributes host, std::move_only_function<Element()> content)
    : key_(std::move(key)), host_(std::move(host)), content_(std::move(content)) {}

KeyedElement RegionBody::produce() {
  Element element = content_();
  apply_authoring(host_, element);
  return {key_, std::move(element)};
}

std::string region_key(std::string_view local, std::optional<OwnerId> parent, std::span<const std::uint64_t> path) {
  std::string key = fmt::format("{}@", local);
  if (parent) {
    key += fmt::format("{}:{}", parent->id, parent->generation);
  } else {
    key += "root";
  }
  key += '/';
  if (path.empty()) {
    key += "root";
  } else {
    key += fmt::format("{}", fmt::join(path, "/"));
  }
  return key;
}

std::shared_ptr<Region> create_region(std::string key, std::move_only_function<void()> tracking) {
  auto region = std::make_shared<Region>(std::move(key));
  const std::shared_ptr<ReactiveOwner> scope = create_scope(OwnerKind::Scope);
  {
    CurrentOwnerSwap owner_swap(OwnerScope{scope});
    // The scope has no parent, so the effect finds no queue of its own and runs from the
    // thread's pending-effect queue.
    effect(RegionEffect{std::move(tracking), region, true});
  }
  std::shared_ptr<ReactiveOwner> previous = std::exchange(*region->owner.borrow_mut(), scope);
  return region;
}

Element project_region(ProjectionContext& context, Element element, std::optional<OwnerId> parent,
                       const ContextFrame& frame) {
  RegionPart part = std::exchange(element.region_mut(), RegionPart{});
  const std::string_view local = element.name_text().empty() ? std::string_view("region") : element.name_text();
  std::string key = region_key(local, parent, context.path);

  std::shared_ptr<Region> region = create_region(key, std::move(part.tracking));
  auto body = std::make_shared<RegionBody>(key, Element::host_attributes(element), std::move(part.content));
  auto [content, content_owner] = run_in_child_owner(frame, *body);

  RegionRecord record;
  record.parent = parent;
  record.key = key;
  record.path = context.path;
  record.producer = std::move(body);
  record.context = frame;
  record.region = std::move(region);
  record.content.emplace(std::move(content));
  record.content_owner = std::move(content_owner);
  record.mode = part.mode;
  context.region_records.push_back(std::move(record));

  Element placeholder = Element::with_name("@region:" + key);
  // Most regions carry no tag, and an element makes its record of rare parts only when one is set.
  if (element.tag()) placeholder.tag_mut() = element.tag();
  return placeholder;
}

}  // namespace vesk_ui
