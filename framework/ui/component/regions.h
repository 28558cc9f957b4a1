#pragma once
// Regions: keyed parts of the projected tree that follow Signals on their own. A region's effect
// watches what its tracking body reads; the first change after its first run marks the region
// dirty and queues its key once, so the host re-projects that part instead of the whole tree.
// The host clears the flag when it takes the key, and the next change queues it again.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/waking_fifo.h"

namespace vesk_ui {

struct ProjectionContext;

// The keys of dirty regions, waiting for the host.
class RegionQueue {
 public:
  using Waker = WakingFifo<std::string>::Waker;

  // Appends `key`; when the queue was empty, calls the waker (if any).
  static void push(RegionQueue& queue, std::string key) { queue.keys_.push(std::move(key)); }

  void set_waker(Waker waker) { keys_.set_waker(std::move(waker)); }
  std::optional<std::string> pop_front() { return keys_.pop_front(); }
  std::size_t size() const { return keys_.size(); }
  // Empties the queue and returns its keys from the front up to the first empty one (no region key
  // is empty, so only an explicit stop ends the list early); what follows a stop is dropped.
  std::vector<std::string> drain_pending();

 private:
  WakingFifo<std::string> keys_;
};

struct Region {
  explicit Region(std::string region_key) : key(std::move(region_key)) {}

  std::string key;
  // Where the key goes when the region turns dirty; attached by the host, empty at creation.
  Guarded<std::weak_ptr<RegionQueue>> queue;
  // The scope that owns the region's effect; releasing it lets the effect go.
  Guarded<std::shared_ptr<ReactiveOwner>> owner;
  bool dirty = false;
};

// A region's content with the key it was produced under.
struct KeyedElement {
  std::string key;
  Element element;
};

// What produces a region's content; the host calls it again when it re-projects the region.
class ContentProducer {
 public:
  virtual ~ContentProducer() = default;
  virtual KeyedElement produce() = 0;
};

// The content producer of a region element: its content function, with the region element's
// attributes lent to what the function returns.
class RegionBody final : public ContentProducer {
 public:
  RegionBody(std::string key, HostAttributes host, std::move_only_function<Element()> content);
  KeyedElement produce() override;

 private:
  std::string key_;
  HostAttributes host_;
  std::move_only_function<Element()> content_;
};

// A key with its items, for keyed lists the host projects; the projection never makes one.
struct KeyedList {
  std::string key;
  std::vector<std::string> items;
};

// One region as the projection hands it to the host.
struct RegionRecord {
  std::optional<OwnerId> parent;
  std::string key;
  // The child indices at which the region stands.
  std::vector<std::uint64_t> path;
  std::optional<KeyedList> keyed_list;
  std::shared_ptr<ContentProducer> producer;
  ContextFrame context;
  std::shared_ptr<Region> region;
  std::optional<KeyedElement> content;
  // Keeps alive what producing the content created.
  std::shared_ptr<ReactiveOwner> content_owner;
  // Slot regions: the slot number and the key of the element the slot feeds.
  std::uint32_t slot = 0;
  SharedText fed_key;
  std::uint8_t mode = 0;
};

// "<local>@<index>:<generation>/<path>", "root" standing in for a missing owner or an empty path:
// "panel@12:1/0/3", "panel@root/root".
std::string region_key(std::string_view local, std::optional<OwnerId> parent, std::span<const std::uint64_t> path);

// A region whose effect runs `tracking` now (recording its dependencies) and again after each
// change of them. The effect lives in a fresh scope without a parent, held by the region.
std::shared_ptr<Region> create_region(std::string key, std::move_only_function<void()> tracking);

// Turns a region element into its placeholder ("@region:" and the key, carrying the element's
// tag) and appends the region's record, content produced once, to the projection context.
Element project_region(ProjectionContext& context, Element element, std::optional<OwnerId> parent,
                       const ContextFrame& frame);

}  // namespace vesk_ui
