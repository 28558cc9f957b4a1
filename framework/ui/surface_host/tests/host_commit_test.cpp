// The surface host adapters: which routes, status and reason each reports for a delta and a host.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/surface_host/host_commit.h"

namespace {

using namespace vesk_ui;

using Routes = std::vector<std::uint8_t>;

constexpr HostCapabilities kEverything{true, true, true, true};
constexpr HostCapabilities kPaintOnly{true, false, false, false};
constexpr HostCapabilities kDocumentOnly{false, true, false, false};

SurfaceDelta delta(std::uint64_t count, CodeSet kinds, bool structure = false, bool property_only = false) {
  return SurfaceDelta{count, std::move(kinds), structure, property_only};
}

TEST(HostCommitReports, RoutesStatusAndReasonByAdapterHostAndDelta) {
  struct Case {
    SurfaceHostKind adapter;
    HostCapabilities host;
    SurfaceDelta delta;
    Routes routes;
    std::string status;
    std::optional<std::string> reason;
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      // An empty delta is reported as such, whatever the host can take.
      {SurfaceHostKind::Paint, HostCapabilities{}, delta(0, {1}, true, true), {}, "empty_delta", none},
      {SurfaceHostKind::Gpu, kEverything, delta(0, {}), {}, "empty_delta", none},
      // A host without the adapter's capability.
      {SurfaceHostKind::Paint, kDocumentOnly, delta(2, {1}), {4}, "paint_unsupported", "capability_profile.paint=false"},
      {SurfaceHostKind::Document, kPaintOnly, delta(2, {1}), {4}, "dom_unsupported", "capability_profile.dom=false"},
      {SurfaceHostKind::Gpu, kPaintOnly, delta(2, {1}), {4}, "gpu_unsupported", "capability_profile.gpu=false"},
      {SurfaceHostKind::Terminal, kPaintOnly, delta(2, {1}), {4}, "terminal_unsupported",
       "capability_profile.terminal=false"},
      // Paint: the document route only for kinds 1, 3 or 6 on a host that also takes documents.
      {SurfaceHostKind::Paint, kEverything, delta(1, {2}, false, true), {1}, "host_paint_property_only", none},
      {SurfaceHostKind::Paint, kEverything, delta(1, {3}), {1, 0}, "host_paint_structure_or_layout", none},
      {SurfaceHostKind::Paint, kEverything, delta(1, {0, 6}), {1, 0}, "host_paint_structure_or_layout", none},
      {SurfaceHostKind::Paint, kPaintOnly, delta(1, {1}), {1}, "host_paint_structure_or_layout", none},
      // Document: property-only wins over the structure flag; kind 0 alone adds no paint route.
      {SurfaceHostKind::Document, kEverything, delta(1, {4}, true, true), {0, 1}, "host_dom_property_only", none},
      {SurfaceHostKind::Document, kEverything, delta(1, {4}, true), {0, 1}, "host_dom_structure_or_layout", none},
      {SurfaceHostKind::Document, kEverything, delta(1, {1}), {0, 1}, "host_dom_structure_or_layout", none},
      {SurfaceHostKind::Document, kEverything, delta(1, {2}), {0, 1}, "host_dom_commit", none},
      {SurfaceHostKind::Document, kEverything, delta(1, {0}), {0}, "host_dom_commit", none},
      {SurfaceHostKind::Document, kEverything, delta(1, {7}), {0}, "host_dom_commit", none},
      {SurfaceHostKind::Document, kDocumentOnly, delta(1, {1}), {0}, "host_dom_structure_or_layout", none},
      // GPU and terminal add the paint route under the document adapter's rule.
      {SurfaceHostKind::Gpu, kEverything, delta(1, {5}), {2, 1}, "host_gpu_surface;gpu_dirty_range", none},
      {SurfaceHostKind::Gpu, HostCapabilities{false, false, true, false}, delta(1, {1}), {2}, "host_gpu_surface", none},
      {SurfaceHostKind::Terminal, kEverything, delta(1, {6}), {3, 1}, "host_terminal_commit", none},
      {SurfaceHostKind::Terminal, kEverything, delta(1, {0}), {3}, "host_terminal_commit", none},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<SurfaceHostAdapter> adapter = make_surface_host_adapter(c.adapter);
    const HostCommitReport report = adapter->commit(c.delta, c.host);
    const std::string label = c.status + " " + std::to_string(c.delta.change_count);
    EXPECT_EQ(report.routes, c.routes) << label;
    EXPECT_EQ(report.status, c.status) << label;
    EXPECT_EQ(report.reason, c.reason) << label;
    EXPECT_EQ(adapter->last_status(), c.status) << label;
    // An empty delta copies nothing; every other report carries the delta's count and flags.
    EXPECT_EQ(report.change_count, c.delta.change_count) << label;
    EXPECT_EQ(report.property_only, c.delta.change_count == 0 ? 0 : c.delta.property_only) << label;
    EXPECT_EQ(report.structure_changed, c.delta.change_count == 0 ? 0 : c.delta.structure_changed) << label;
  }
}

TEST(HostCommitReports, TheCounterCountsEveryCommitAndStaysAtItsMaximum) {
  const std::unique_ptr<SurfaceHostAdapter> adapter = make_surface_host_adapter(SurfaceHostKind::Terminal);
  adapter->commit(delta(0, {}), kEverything);
  adapter->commit(delta(1, {}), HostCapabilities{});
  EXPECT_EQ(adapter->commit_count(), 2u);
  EXPECT_EQ(adapter->last_status(), "terminal_unsupported");

  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  adapter->set_commit_count_for_testing(kMax - 1);
  adapter->commit(delta(1, {}), kEverything);
  adapter->commit(delta(1, {}), kEverything);
  EXPECT_EQ(adapter->commit_count(), kMax);

  // A count beyond 32 bits is reported at the largest one rather than wrapped to a small number.
  EXPECT_EQ(adapter->commit(delta(std::uint64_t{1} << 32, {}), kEverything).change_count, kMax);
}

}  // namespace
