/*
 * Turns a surface delta and the host's capabilities into a commit report. The shared commit step
 * counts the call, settles empty deltas itself, then asks the adapter whether the host can take
 * it; the adapter adds routes and a status, or supplies the refusal texts. Adapters differ only in
 * these answers, and the state kept between commits is the counter and the last status. The
 * factory picks the adapter by host kind.
 */
#include "framework/ui/surface_host/host_commit.h"

#include <algorithm>
#include <limits>

namespace vesk_ui {

namespace {

void add_route(HostCommitReport& report, CommitRoute route) { report.routes.push_back(static_cast<std::uint8_t>(route)); }

// Any kind from 1 to 6. Not codes_include_0_to_6: kind 0 alone must not send a surface to the
// paint route as well.
bool holds_kind_1_to_6(const CodeSet& kinds) {
  // The first kind not below 1 decides: {0, 6} finds 6 and passes, {0, 7} finds 7 and fails.
  const auto first = kinds.lower_bound(1);
  return first != kinds.end() && *first <= 6;
}

// The paint route beside the document, GPU and terminal routes.
void add_paint_when_drawn(const SurfaceDelta& delta, const HostCapabilities& host, HostCommitReport& report) {
  // Called after the adapter has added its own route, so paint comes second: a GPU commit of kind
  // 5 gives {2, 1}.
  if (host.paint && holds_kind_1_to_6(delta.change_kinds)) add_route(report, CommitRoute::Paint);
}

class PaintHostAdapter final : public SurfaceHostAdapter {
  bool takes(const HostCapabilities& host) const override { return host.paint; }
  Refusal refusal() const override { return {"paint_unsupported", "capability_profile.paint=false"}; }
  void route(const SurfaceDelta& delta, const HostCapabilities& host, HostCommitReport& report) const override {
    add_route(report, CommitRoute::Paint);
    // Kind 3 gives {1, 0} on a host that also takes documents, kind 2 just {1}. The status below
    // depends on the property-only flag alone.
    if (host.document && codes_include_1_3_6(delta.change_kinds)) add_route(report, CommitRoute::Document);
    report.status = delta.property_only ? "host_paint_property_only" : "host_paint_structure_or_layout";
  }
};

class DocumentHostAdapter final : public SurfaceHostAdapter {
  bool takes(const HostCapabilities& host) const override { return host.document; }
  Refusal refusal() const override { return {"dom_unsupported", "capability_profile.dom=false"}; }
  void route(const SurfaceDelta& delta, const HostCapabilities& host, HostCommitReport& report) const override {
    add_route(report, CommitRoute::Document);
    add_paint_when_drawn(delta, host, report);
    // Tested first, so a delta with both flags set reports property-only.
    if (delta.property_only) {
      report.status = "host_dom_property_only";
    } else if (delta.structure_changed || codes_include_1_3_6(delta.change_kinds)) {
      report.status = "host_dom_structure_or_layout";
    } else {
      report.status = "host_dom_commit";
    }
  }
};

class GpuHostAdapter final : public SurfaceHostAdapter {
  bool takes(const HostCapabilities& host) const override { return host.gpu; }
  Refusal refusal() const override { return {"gpu_unsupported", "capability_profile.gpu=false"}; }
  void route(const SurfaceDelta& delta, const HostCapabilities& host, HostCommitReport& report) const override {
    add_route(report, CommitRoute::Gpu);
    add_paint_when_drawn(delta, host, report);
    // Kind 5 changes the text, not the routes.
    report.status = delta.change_kinds.contains(5) ? "host_gpu_surface;gpu_dirty_range" : "host_gpu_surface";
  }
};

class TerminalHostAdapter final : public SurfaceHostAdapter {
  bool takes(const HostCapabilities& host) const override { return host.terminal; }
  Refusal refusal() const override { return {"terminal_unsupported", "capability_profile.terminal=false"}; }
  void route(const SurfaceDelta& delta, const HostCapabilities& host, HostCommitReport& report) const override {
    add_route(report, CommitRoute::Terminal);
    add_paint_when_drawn(delta, host, report);
    report.status = "host_terminal_commit";
  }
};

}  // namespace

HostCommitReport SurfaceHostAdapter::commit(const SurfaceDelta& delta, const HostCapabilities& host) {
  // Counted before the outcome is known, so empty and refused commits count too; at the maximum it
  // stays put instead of wrapping to 0.
  if (commits_ != std::numeric_limits<std::uint32_t>::max()) ++commits_;
  HostCommitReport report;
  // The count alone decides: at 0, kinds, flags and host are ignored and the report has no routes.
  if (delta.change_count == 0) {
    report.status = "empty_delta";
  } else {
    // Clamped before narrowing, since a plain cast would turn 2^32 into 0.
    report.change_count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(delta.change_count, std::numeric_limits<std::uint32_t>::max()));
    report.property_only = delta.property_only ? 1 : 0;
    report.structure_changed = delta.structure_changed ? 1 : 0;
    if (takes(host)) {
      route(delta, host, report);
    } else {
      const Refusal refused = refusal();
      // A refused report still carries the count and flags set above.
      add_route(report, CommitRoute::Unsupported);
      report.status = refused.status;
      report.reason = refused.reason;
    }
  }
  last_status_ = report.status;
  return report;
}

std::unique_ptr<SurfaceHostAdapter> make_surface_host_adapter(SurfaceHostKind kind) {
  switch (kind) {
    case SurfaceHostKind::Paint:
      return std::make_unique<PaintHostAdapter>();
    case SurfaceHostKind::Document:
      return std::make_unique<DocumentHostAdapter>();
    case SurfaceHostKind::Gpu:
      return std::make_unique<GpuHostAdapter>();
    case SurfaceHostKind::Terminal:
      // Falls to the return below, which also catches values outside the enumeration.
      break;
  }
  return std::make_unique<TerminalHostAdapter>();
}

}  // namespace vesk_ui
