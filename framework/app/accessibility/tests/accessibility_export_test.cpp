/*
 * Tests the path from laid-out frames to the accessibility adapter and the path of requests back.
 * The early tests call the steps directly: window_semantics builds a snapshot, publish_semantics
 * puts it into an AccessibilityHost, and drain_semantic_actions empties the request queue. The
 * fixture tests run the steps together through export_accessibility_frame, with a fake event loop
 * whose log shows redraws and an adapter whose Record shows what was published. Adapter, slot and
 * frames share one host state, so the order of asking for a tree, exporting and performing actions
 * decides the results.
 */
#include "framework/app/accessibility/accessibility_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/accessibility/in_process_accessibility_adapter.h"
#include "framework/app/accessibility/semantic_action_drain.h"
#include "framework/app/accessibility/window_semantics.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"

namespace vesk_app {
namespace {

using vesk_ui::LayoutNode;
using vesk_ui::testing::laid_node;
using vesk_ui::testing::style_entry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();

// The rectangle holds left, top, right and bottom corners, not a size. An explicit {} gives four
// zeros rather than the default argument.
LayoutNode box(std::string key, std::array<float, 4> rect = {0, 0, 100, 50}, std::vector<LayoutNode> children = {},
               std::vector<vesk_ui::EntryRef> style = {}) {
  return laid_node(vesk_ui::testing::box_kind(), std::move(key), rect[0], rect[1], rect[2], rect[3],
                   std::move(children), std::move(style));
}

vesk_ui::EntryRef range_of(double now) {
  vesk_ui::A11yState state;
  state.value = vesk_ui::RangeValue{};
  state.value->now = now;
  return style_entry<88>(std::move(state));
}

// Fills in what window_semantics needs from a finished layout: the roots and the has_layout mark.
// A UiFrameState left at its defaults yields no snapshot.
UiFrameState laid_out(std::vector<LayoutNode> roots) {
  UiFrameState frame;
  for (LayoutNode& root : roots) frame.last_roots.push_back(std::move(root));
  frame.has_layout = true;
  return frame;
}

std::vector<std::string> ids_of(const vesk_ui::SemanticsSnapshot& snapshot) {
  std::vector<std::string> ids;
  for (const vesk_ui::SemanticNode& node : snapshot.nodes) ids.push_back(node.id);
  return ids;
}

// Throws while the lock is held, so the guard is destroyed during unwinding; that is what marks
// the state as poisoned. The exception stops here, and later users of the host see only the
// poisoned state.
void poison(AccessibilityHost& host) {
  try {
    auto locked = host.lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
}

TEST(WindowSemantics, SeveralRootsGatherUnderTheSurfaceRoot) {
  // The added root covers the union of both boxes: left min(10, 0) = 0, top min(20, 30) = 20,
  // right max(30, 50) = 50, bottom max(40, 35) = 40. It comes last because children precede their
  // parent in the node list.
  const auto two = window_semantics(laid_out({box("a", {10, 20, 30, 40}), box("b", {0, 30, 50, 35})}), 1.0);
  ASSERT_TRUE(two && *two) << (two ? "none" : two.error());
  const vesk_ui::SemanticsSnapshot& s = **two;
  EXPECT_EQ(s.root, "vesk:surface-semantic-root");
  EXPECT_EQ(ids_of(s), (std::vector<std::string>{"a", "b", "vesk:surface-semantic-root"}));
  EXPECT_EQ(s.nodes.back().children, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.nodes.back().bounds, (vesk_ui::SemanticRect{0, 20, 50, 40}));

  const auto one = window_semantics(laid_out({box("a", {0, 0, 10, 10}, {box("c")})}), 1.0);
  ASSERT_TRUE(one && *one);
  EXPECT_EQ((*one)->root, "a");
  EXPECT_EQ(ids_of(**one), (std::vector<std::string>{"c", "a"}));

  // Having no layout is not an error: the result holds a value, and that value is an empty
  // optional.
  const auto none = window_semantics(UiFrameState{}, 1.0);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// These failures come from building the snapshot, before any registry or host is involved, and
// carry plain strings worded differently from to_string(SemanticError).
TEST(WindowSemantics, FailuresGiveTheirTexts) {
  struct Case {
    const char* name;
    std::vector<LayoutNode> roots;
    std::string text;
  };
  std::vector<Case> cases;
  // Two roots are needed here, since only then is the surface root added and its id can clash.
  cases.push_back({"a node named like the surface root",
                   {box("vesk:surface-semantic-root"), box("b")},
                   "duplicate semantic node ID: vesk:surface-semantic-root"});
  cases.push_back(
      {"an infinite edge", {box("r", {0, 0, 100, 100}, {box("n", {10, 0, kInfF, 10})})}, "invalid design bounds on n"});
  cases.push_back(
      {"a hidden root", {box("a"), box("h", {}, {}, {style_entry<78>(true)})}, "semantic root is hidden: h"});
  cases.push_back({"a blank id", {box("r", {}, {box(" ")})}, "semantic node IDs must be non-empty"});
  for (Case& c : cases) {
    const auto built = window_semantics(laid_out(std::move(c.roots)), 1.0);
    EXPECT_EQ(built ? std::string("ok") : built.error(), c.text) << c.name;
  }
}

TEST(WindowSemantics, BoundsAreCheckedInDesignUnitsThenScaled) {
  // Each pair is the requested factor and the one applied. A factor that is zero, negative or not
  // finite as a float falls back to 1, so {1, 2, 3, 4} stays as it is, while 2 gives {2, 4, 6, 8}.
  const std::vector<std::pair<double, float>> scales{{2.0, 2.0F},
                                                     {0.0, 1.0F},
                                                     {-1.0, 1.0F},
                                                     {kNaN, 1.0F},
                                                     {std::numeric_limits<double>::infinity(), 1.0F},
                                                     // Beyond the float range once narrowed.
                                                     {1e300, 1.0F}};
  for (const auto& [factor, applied] : scales) {
    const auto built = window_semantics(laid_out({box("r", {1, 2, 3, 4})}), factor);
    ASSERT_TRUE(built && *built) << factor;
    EXPECT_EQ((*built)->nodes.front().bounds, (vesk_ui::SemanticRect{applied, 2 * applied, 3 * applied, 4 * applied}))
        << factor;
  }
  // Valid in design units, beyond the float range once scaled: the snapshot is made, and the
  // publish refuses it.
  const auto huge = window_semantics(laid_out({box("r", {0, 0, 3e38F, 1})}), 2.0);
  // The right edge becomes 6e38, above the float maximum of about 3.4e38, so it turns into
  // infinity; window_semantics still succeeds, and the extent check refuses it.
  ASSERT_TRUE(huge && *huge);
  AccessibilityHost host;
  const auto published = publish_semantics(host, **huge);
  ASSERT_FALSE(published);
  EXPECT_EQ(to_string(published.error()), "semantic node has invalid bounds: r");
}

TEST(WindowSemantics, HostUnitsNeedWellFormedDesignRectangles) {
  // Calls scale_semantics on a one-node snapshot and reduces the outcome to a string. The unusable
  // factor of -2 does not get in the way of the checks on the design rectangles.
  const auto scaled = [](vesk_ui::SemanticRect bounds, std::optional<vesk_ui::SemanticRect> clip) {
    vesk_ui::SemanticNode node;
    node.id = "n";
    node.bounds = bounds;
    node.clip = clip;
    vesk_ui::SemanticsSnapshot snapshot{"n", {node}, std::nullopt};
    const auto result = scale_semantics(snapshot, -2.0);
    return result ? std::string("ok") : result.error();
  };
  // The first width is 5 - 10 = -5 and the next height 5 - 10 = -5; the third case has a clip of
  // width -1. Zero width and height, as in the last case, pass.
  EXPECT_EQ(scaled({10, 0, 5, 10}, std::nullopt), "invalid design bounds on n");
  EXPECT_EQ(scaled({0, 10, 5, 5}, std::nullopt), "invalid design bounds on n");
  EXPECT_EQ(scaled({0, 0, 5, 5}, vesk_ui::SemanticRect{0, 0, -1, 5}), "invalid design clip on n");
  EXPECT_EQ(scaled({0, 0, 5, 5}, vesk_ui::SemanticRect{0, 0, 5, static_cast<float>(kNaN)}), "invalid design clip on n");
  EXPECT_EQ(scaled({0, 0, 5, 5}, vesk_ui::SemanticRect{1, 1, 1, 1}), "ok");
}

// A NaN makes a node differ even from its own copy. The export compares snapshots to decide
// whether to publish, so such a node counts as changed on each frame.
TEST(WindowSemantics, NodesWithANaNAreNeverEqual) {
  vesk_ui::SemanticNode a;
  a.id = "n";
  a.bounds = {0, 0, 1, 1};
  vesk_ui::SemanticNode b = a;
  EXPECT_TRUE((a == b));
  a.bounds[2] = b.bounds[2] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE((a == b));
  b = a;
  b.bounds[2] = 1;
  b.label = "";
  EXPECT_FALSE((b == a));
}

TEST(PublishSemantics, ARegistryThatRunsOutKeepsThePublishedSnapshot) {
  AccessibilityHostState state;
  state.snapshot = initial_window_snapshot();
  state.republish_requested = true;
  // Registering the initial snapshot first gives "window" the number 1. With the counter then at
  // its maximum, the unknown id "new" cannot be numbered, and the publish must fail without
  // replacing the snapshot or clearing the republish flag.
  ASSERT_TRUE(register_snapshot_ids(state.registry, *state.snapshot));
  state.registry.next_number = std::numeric_limits<std::uint64_t>::max();
  AccessibilityHost host(std::move(state));
  const auto built = window_semantics(laid_out({box("new")}), 1.0);
  ASSERT_TRUE(built && *built);
  const auto published = publish_semantics(host, **built);
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().kind, SemanticErrorKind::RegistryExhausted);
  auto locked = host.lock();
  EXPECT_EQ(locked.guard->snapshot->root, "window");
  EXPECT_TRUE(locked.guard->republish_requested);
  // The last published snapshot still projects completely.
  const TreeUpdate answer = project_accessibility_tree(*locked.guard->snapshot, locked.guard->registry, {});
  EXPECT_EQ(answer.tree.root, 1u);
}

TEST(SemanticActionDrain, RequestsAreCheckedAndARefusalDropsTheWholeDrain) {
  namespace req = accessibility_request;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Valid on its own, this request is queued before and after each bad one to show that neither
  // copy is delivered.
  const AccessibilityActionRequest click{"ok", req::Plain{AccessibilityAction::Click}};
  struct Case {
    const char* name;
    AccessibilityActionRequest bad;
    std::string text;
  };
  const std::vector<Case> cases{
      {"a target of three spaces",
       {"   ", req::Plain{}},
       "semantic action refused: semantic host node IDs must be non-empty"},
      {"a NaN value",
       {"n", req::SetNumber{kNaN}},
       "semantic action refused: semantic host numeric values must be finite"},
      {"an infinite scroll x",
       {"n", req::ScrollTo{kInf, 0}},
       "semantic action refused: semantic host scroll offsets must be finite"},
      {"a NaN scroll y",
       {"n", req::ScrollTo{0, std::nanf("")}},
       "semantic action refused: semantic host scroll offsets must be finite"},
  };
  for (const Case& c : cases) {
    AccessibilityHost host;
    // Queueing accepts the bad request; the checks happen when the queue is drained. The empty
    // RedrawTarget names no window to redraw.
    for (const AccessibilityActionRequest& r : {click, c.bad, click}) queue_accessibility_action(host, r, {});
    const auto drained = drain_semantic_actions(host);
    ASSERT_FALSE(drained) << c.name;
    EXPECT_EQ(to_string(drained.error()), c.text) << c.name;
    // The refused drain has emptied the queue, so the next one succeeds with nothing instead of
    // failing again on the same request.
    EXPECT_EQ(drain_semantic_actions(host), std::vector<AccessibilityActionRequest>{}) << c.name;
  }
  AccessibilityHost host;
  const std::vector<AccessibilityActionRequest> good{
      click, {"field", req::SetText{"hi"}}, {"slider", req::SetNumber{2.5}}, {"list", req::ScrollTo{0, 40}}};
  for (const AccessibilityActionRequest& r : good) queue_accessibility_action(host, r, {});
  EXPECT_EQ(drain_semantic_actions(host), good);

  poison(host);
  const auto poisoned = drain_semantic_actions(host);
  ASSERT_FALSE(poisoned);
  EXPECT_EQ(to_string(poisoned.error()),
            "the accessibility adapter's actions could not be drained: " + to_string(state_poisoned()));
}

TEST(SemanticActionDrain, RequestsQueuedFromAnotherThreadAllArrive) {
  AccessibilityHost host;
  constexpr int kRequests = 200;
  std::thread assistive([&host] {
    for (int i = 0; i < kRequests; ++i) {
      queue_accessibility_action(host, {std::to_string(i), accessibility_request::Plain{}}, {});
    }
  });
  std::vector<AccessibilityActionRequest> received;
  // Drains while the other thread is still queueing, so one drain may return none, some or all of
  // the 200. The loop ends only when that many have arrived, and a single producer lets the index
  // check below prove the order too.
  while (received.size() < kRequests) {
    auto drained = drain_semantic_actions(host);
    ASSERT_TRUE(drained);
    for (AccessibilityActionRequest& r : *drained) received.push_back(std::move(r));
    std::this_thread::yield();
  }
  assistive.join();
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(received[i].target, std::to_string(i));
  // The queued requests share one redraw flag; taking it clears it, so the second call finds
  // nothing.
  EXPECT_EQ(take_semantics_redraw_request(host), true);
  EXPECT_EQ(take_semantics_redraw_request(host), false);
}

// A hidden native window of the in-process shell with an in-process adapter attached.
class AccessibilityExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowRequest request;
    // The adapter attaches only to a window not yet shown, so a visible one would leave slot_
    // empty.
    request.visible = false;
    auto created = loop_.create_window(request);
    ASSERT_TRUE(created);
    window_ = *created;
    auto adapter = std::make_unique<InProcessAccessibilityAdapter>(record_);
    // Keeps a plain pointer before ownership moves to the slot; it is valid only while the slot
    // still holds the adapter.
    adapter_ = adapter.get();
    slot_ = attach_accessibility_adapter(loop_.main_queue(), window_, std::move(adapter));
    ASSERT_TRUE(slot_);
  }

  std::vector<AccessibilityActionRequest> export_frame(const UiFrameState& frame, double scale = 1.0) {
    return export_accessibility_frame(&*slot_, frame, scale);
  }
  std::size_t redraws() const {
    const std::vector<std::string> requests = loop_.requests();
    return static_cast<std::size_t>(std::ranges::count(requests, std::string("request_redraw 1")));
  }
  // Copies the fields while holding the lock, so tests can inspect them, and call back into the
  // host, after it is released.
  AccessibilityHostState state() {
    auto locked = slot_->host().lock();
    AccessibilityHostState copy;
    copy.snapshot = locked.guard->snapshot;
    copy.registry = locked.guard->registry;
    copy.active = locked.guard->active;
    copy.attached = locked.guard->attached;
    copy.republish_requested = locked.guard->republish_requested;
    copy.redraw_requested = locked.guard->redraw_requested;
    return copy;
  }
  // Past the initial request, with the first tree published.
  void activate(const UiFrameState& frame) {
    // The request has to come first: until the platform asks for a tree, exporting a frame
    // publishes nothing. Afterwards the record holds one update and the log one redraw.
    adapter_->ask_initial_tree();
    export_frame(frame);
  }

  // Members are destroyed in reverse order, so slot_ and its adapter go before the record, the
  // window and the loop.
  FakeEventLoop loop_;
  std::shared_ptr<ShellWindow> window_;
  std::shared_ptr<InProcessAccessibilityAdapter::Record> record_ =
      std::make_shared<InProcessAccessibilityAdapter::Record>();
  InProcessAccessibilityAdapter* adapter_ = nullptr;
  std::optional<AccessibilityAdapterSlot> slot_;
};

TEST_F(AccessibilityExportTest, AttachingStartsFromTheWindowNodeNumberedOne) {
  EXPECT_EQ(record_->attaches, 1);
  const AccessibilityHostState s = state();
  EXPECT_TRUE(s.attached);
  EXPECT_FALSE(s.active);
  ASSERT_TRUE(s.snapshot);
  EXPECT_EQ(*s.snapshot, initial_window_snapshot());
  // The label is present but empty, which differs from having no label.
  EXPECT_EQ(s.snapshot->nodes.front().label, std::optional<std::string>(""));
  EXPECT_EQ(s.registry.numbers, (std::map<std::string, std::uint64_t>{{"window", 1}}));
  EXPECT_EQ(s.registry.next_number, 2u);
}

TEST_F(AccessibilityExportTest, TheInitialTreeRequestedWhileAttachedComesWithTheNextFrame) {
  const UiFrameState frame = laid_out({box("main", {0, 0, 200, 100}, {box("ok", {10, 10, 50, 30})})});
  // Before the platform asks, frames export nothing.
  export_frame(frame);
  EXPECT_TRUE(record_->updates.empty());

  // Only the initial window node exists so far, so there is no tree to answer with. Asking still
  // marks the state active, requests a republish and asks for a redraw, and the frame that follows
  // delivers the tree.
  EXPECT_EQ(adapter_->ask_initial_tree(), std::nullopt);
  EXPECT_TRUE(state().republish_requested);
  EXPECT_TRUE(state().active);
  EXPECT_EQ(redraws(), 1u);

  export_frame(frame, 2.0);
  ASSERT_EQ(record_->updates.size(), 1u);
  EXPECT_FALSE(state().attached);
  EXPECT_FALSE(state().republish_requested);
  // What the screen reader sees: the window node in host units, its child, the focus on the root.
  ASSERT_TRUE(record_->tree);
  const AccessibilityNode& root = record_->nodes.at(record_->tree->root);
  EXPECT_EQ(root.role, AccessibilityRole::Window);
  EXPECT_EQ(root.bounds, (AccessibilityRect{0, 0, 400, 200}));
  EXPECT_EQ(record_->focus, record_->tree->root);
  EXPECT_EQ(root.children.size(), 1u);

  // Asked again, the published tree is answered at once (and the window still redrawn).
  const std::optional<TreeUpdate> answer = adapter_->ask_initial_tree();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, record_->updates.back());
  EXPECT_EQ(redraws(), 2u);
}

TEST_F(AccessibilityExportTest, OnlyAChangedSnapshotIsPublishedAgain) {
  activate(laid_out({box("main")}));
  ASSERT_EQ(record_->updates.size(), 1u);
  // Rebuilt from scratch but equal in value, so nothing is sent; below, a bottom edge moved from
  // 50 to 60 is enough to count as a change.
  export_frame(laid_out({box("main")}));
  EXPECT_EQ(record_->updates.size(), 1u);
  export_frame(laid_out({box("main", {0, 0, 100, 60})}));
  EXPECT_EQ(record_->updates.size(), 2u);
  // A full-tree request publishes even an unchanged snapshot.
  {
    // The braces release the lock before export_frame needs the same state.
    auto locked = slot_->host().lock();
    locked.guard->republish_requested = true;
  }
  export_frame(laid_out({box("main", {0, 0, 100, 60})}));
  EXPECT_EQ(record_->updates.size(), 3u);
  // A failing snapshot publishes nothing, and the frame goes on.
  export_frame(laid_out({box("main", {0, 0, 100, 60}, {box("bad", {0, 0, kInfF, 1})})}));
  EXPECT_EQ(record_->updates.size(), 3u);
}

TEST_F(AccessibilityExportTest, ANaNRangeValueIsPublishedOnEveryFrame) {
  const auto frame = [] {
    return laid_out({box("main", {0, 0, 100, 50}, {box("meter", {0, 0, 10, 10}, {}, {range_of(kNaN)})})});
  };
  activate(frame());
  // Nothing changes between the frames, yet the NaN makes each snapshot unequal to the published
  // one: one update from activate and two from these calls give 3.
  export_frame(frame());
  export_frame(frame());
  EXPECT_EQ(record_->updates.size(), 3u);
}

TEST_F(AccessibilityExportTest, ActionsComeBackAndARedrawFollowsOnlyWhenAskedFor) {
  activate(laid_out({box("main")}));
  const std::size_t before = redraws();
  EXPECT_TRUE(export_frame(laid_out({box("main")})).empty());
  EXPECT_EQ(redraws(), before);

  const AccessibilityActionRequest click{"main", accessibility_request::Plain{AccessibilityAction::Click}};
  adapter_->perform(click);
  // Queueing the action asks for the first redraw, so that a frame comes to collect it; the export
  // that hands it over asks for the second.
  EXPECT_EQ(redraws(), before + 1);
  EXPECT_EQ(export_frame(laid_out({box("main")})), std::vector<AccessibilityActionRequest>{click});
  // The action's effect is drawn on the frame after.
  EXPECT_EQ(redraws(), before + 2);
  EXPECT_TRUE(export_frame(laid_out({box("main")})).empty());
  EXPECT_EQ(redraws(), before + 2);
}

TEST_F(AccessibilityExportTest, ARefusedDrainIsReportedAndTheFrameGoesOn) {
  activate(laid_out({box("main")}));
  // perform accepts both requests. The blank target fails the drain in the next export, which
  // drops the valid request with it.
  adapter_->perform({"   ", accessibility_request::Plain{}});
  adapter_->perform({"main", accessibility_request::Plain{}});
  ::testing::internal::CaptureStderr();
  const auto requests = export_frame(laid_out({box("main", {0, 0, 10, 10})}));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(printed, "vesk: screen reader bridge: semantic action refused: semantic host node IDs must be non-empty\n");
  // The changed snapshot was still published.
  EXPECT_EQ(record_->updates.size(), 2u);
}

TEST_F(AccessibilityExportTest, APoisonedStateIsReportedOnce) {
  activate(laid_out({box("main")}));
  poison(slot_->host());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(export_frame(laid_out({box("main", {0, 0, 5, 5})})).empty());
  EXPECT_TRUE(export_frame(laid_out({box("main", {0, 0, 6, 6})})).empty());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The exact match proves one report for two failed frames. The update count stays at the 1 from
  // activate, since neither frame could publish.
  EXPECT_EQ(printed, "vesk: screen reader bridge: " + to_string(state_poisoned()) + "\n");
  EXPECT_EQ(record_->updates.size(), 1u);
  // The assistive side gets nothing from a poisoned state.
  EXPECT_EQ(adapter_->ask_initial_tree(), std::nullopt);
}

TEST_F(AccessibilityExportTest, DroppingTheSlotDetachesTheAdapterAndReleasesTheState) {
  // A weak pointer does not keep the host alive, so its expiry shows that the slot held the last
  // owner.
  const std::weak_ptr<AccessibilityHost> host = slot_->shared_host();
  slot_.reset();
  EXPECT_EQ(record_->detaches, 1);
  EXPECT_TRUE(host.expired());
  // Replacing a slot detaches the adapter it held.
  auto second = std::make_shared<InProcessAccessibilityAdapter::Record>();
  std::optional<AccessibilityAdapterSlot> a = attach_accessibility_adapter(
      loop_.main_queue(), window_, std::make_unique<InProcessAccessibilityAdapter>(second));
  std::optional<AccessibilityAdapterSlot> b = attach_accessibility_adapter(
      loop_.main_queue(), window_, std::make_unique<InProcessAccessibilityAdapter>(record_));
  ASSERT_TRUE(a && b);
  *a = std::move(*b);
  // Move assignment detaches only the adapter being replaced. The one taken over from b stays
  // attached, so record_ still shows the single detach from slot_.reset() above.
  EXPECT_EQ(second->detaches, 1);
  EXPECT_EQ(record_->detaches, 1);
}

TEST(AccessibilityAttach, AShownWindowRefusesTheAdapterAndGoesOnWithout) {
  FakeEventLoop loop;
  auto window = loop.create_window(WindowRequest{});
  ASSERT_TRUE(window);
  auto record = std::make_shared<InProcessAccessibilityAdapter::Record>();
  ::testing::internal::CaptureStderr();
  std::optional<AccessibilityAdapterSlot> slot =
      attach_accessibility_adapter(loop.main_queue(), *window, std::make_unique<InProcessAccessibilityAdapter>(record));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(slot);
  EXPECT_EQ(printed, "vesk: screen reader bridge unavailable: the platform accessibility adapter could not attach\n");
  EXPECT_EQ(record->attaches, 0);
  EXPECT_EQ(record->detaches, 0);
  // Its frames skip the export, and the window itself still answers.
  ::testing::internal::CaptureStderr();
  // A null slot stands for a window without an adapter: the export returns no requests and prints
  // nothing.
  EXPECT_TRUE(export_accessibility_frame(nullptr, laid_out({box("main")}), 1.0).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  (*window)->request_redraw();
  EXPECT_EQ(loop.requests().back(), "request_redraw 1");
}

TEST(AccessibilityRedraw, AnActionFromAnotherThreadRedrawsOnTheLoopThread) {
  FakeEventLoop loop;
  WindowRequest request;
  request.visible = false;
  auto window = loop.create_window(request);
  ASSERT_TRUE(window);
  // The event loop runs on its own thread, which makes the test thread the foreign one. Waiting
  // for it to run matters because the redraw goes through its main queue.
  loop.start_main_thread(
      [](const ShellEvent&, ShellEventLoop& target) { target.set_control_flow(ControlFlow::wait()); });
  loop.wait_until_running();
  AccessibilityHost host;
  // The main queue runs the redraw on the loop's thread and returns once it has run.
  queue_accessibility_action(host, {"n", accessibility_request::Plain{}}, RedrawTarget{&loop.main_queue(), *window});
  EXPECT_EQ(loop.requests().back(), "request_redraw 1");
  loop.exit();
  loop.join_main_thread();
  // A window that is gone is not asked, and the main queue is not called (no loop runs now).
  RedrawTarget gone{&loop.main_queue(), {}};
  {
    // The block owns the only shared pointer to this window, so it is gone by the time
    // request_window_redraw runs.
    auto closed = std::make_shared<FakeShellWindow>(std::make_shared<FakeShellState>(), 9, WindowRequest{});
    gone.window = closed;
  }
  request_window_redraw(gone);
}

}  // namespace
}  // namespace vesk_app
