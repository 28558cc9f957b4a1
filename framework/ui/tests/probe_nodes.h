#pragma once
// Small int-valued source and computed nodes for the reactive core's tests and benchmark: the
// least a value cell must do (refresh, track, notify) and nothing more.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "framework/ui/owner.h"
#include "framework/ui/reactive.h"
#include "framework/ui/runtime.h"

namespace vesk_ui_probe {

using namespace vesk_ui;

// The common part: a header, the read and the ReactiveNode plumbing.
class ProbeNode : public ReactiveNode {
 public:
  explicit ProbeNode(NodeKind kind) : header_(init_header(kind)) {}

  NodeHeader& node() override { return header_; }
  void clear_value() override { cleared = true; }
  std::shared_ptr<EffectQueue> scheduler() override { return nullptr; }
  void schedule() override { queue_pending_effect(shared_from_this()); }

  int get() {
    refresh_before_read(*this);
    track_read(*this);
    return value_;
  }
  int get_untracked() const { return value_; }

  bool cleared = false;

 protected:
  NodeHeader header_;
  int value_ = 0;
};

class ProbeSource final : public ProbeNode {
 public:
  explicit ProbeSource(int value) : ProbeNode(NodeKind::Source) { value_ = value; }
  ~ProbeSource() override { dispose(*this); }

  bool run() override { return false; }
  void set(int value) {
    value_ = value;
    notify_write(*this);
  }
};

class ProbeComputed final : public ProbeNode {
 public:
  explicit ProbeComputed(std::function<int()> compute) : ProbeNode(NodeKind::Computed), compute_(std::move(compute)) {}
  ~ProbeComputed() override { dispose(*this); }

  bool run() override {
    ++runs;
    const int value = compute_();
    if (computed_ && value == value_) return false;
    value_ = value;
    computed_ = true;
    return true;
  }

  int runs = 0;

 private:
  std::function<int()> compute_;
  bool computed_ = false;
};

inline std::shared_ptr<ProbeSource> source(int value) { return std::make_shared<ProbeSource>(value); }

// A computed node owned by the current owner, when there is one (as a computed Signal would be).
inline std::shared_ptr<ProbeComputed> computed(std::function<int()> compute) {
  auto node = std::make_shared<ProbeComputed>(std::move(compute));
  if (const auto owner = current_owner()) ReactiveOwner::push_cleanup(*owner, NodeRef(node));
  return node;
}

}  // namespace vesk_ui_probe
