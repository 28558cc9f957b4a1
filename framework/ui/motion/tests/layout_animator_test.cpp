// The layout animator's frame: enter motion, slides between layout positions, value changes, exit
// ghosts and the idle tree that is left exactly as laid out.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/ui/motion/tests/motion_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::motion_testing;

// Only the enter half is set, so a node carrying this record has no exit or layout motion: it
// fades in, and once it leaves the tree nothing holds it back.
ElementMotion entering_fade(std::uint32_t ms) {
  ElementMotion motion;
  motion.enter = fade(tween_ms(ms));
  return motion;
}

TEST(LayoutAnimatorEnter, FadesInOverItsTweenAndNotAtAllWithReduceMotion) {
  // The lambda builds a new tree for each frame because the animator writes its drawn values into
  // the nodes it is given; reusing one tree would feed drawn values back in as layout.
  auto tree = [] { return std::vector{node("card", 0, 0, 50, 50, {}, {motion_entry(entering_fade(150))})}; };
  LayoutAnimator animator;
  // A step of 0 s still draws the start of the enter motion, opacity 0. The next 75 ms are half of
  // the 150 ms linear tween, hence 0.5.
  EXPECT_FLOAT_EQ(opacity_of(frame(animator, tree(), 0.0f)[0]), 0.0f);
  EXPECT_FLOAT_EQ(opacity_of(frame(animator, tree(), 0.075f)[0]), 0.5f);
  const std::vector<LayoutNode> rested = frame(animator, tree(), 0.075f);
  // Once the tween is over the node has no opacity entry at all, rather than one of 1. The test
  // asks for has_value() because opacity_of() would read both as 1.
  EXPECT_FALSE(rested[0].style.opacity().has_value());

  LayoutAnimator reduced;
  reduced.reduce_motion = true;
  // With reduce motion even the very first frame shows the node as laid out, with no start value
  // of 0.
  EXPECT_FALSE(frame(reduced, tree(), 0.0f)[0].style.opacity().has_value());
}

TEST(LayoutAnimatorSlide, AMovedNodeSlidesHomeAndCarriesItsUnmovedChild) {
  // The root has no layout motion; the panel and its child both have one.
  auto tree = [](float x) {
    // Positions are absolute, so the child's x follows the panel's and its place inside the panel
    // stays (10, 10) for each x.
    LayoutNode child = node("child", x + 10, 10, 20, 20, {}, {motion_entry(with_layout(tween_ms(100)))});
    LayoutNode panel = node("panel", x, 0, 60, 60, {std::move(child)}, {motion_entry(with_layout(tween_ms(100)))});
    return std::vector{node("root", 0, 0, 400, 100, {std::move(panel)})};
  };
  LayoutAnimator animator;
  frame(animator, tree(0), 0.0f);
  std::vector<LayoutNode> moved = frame(animator, tree(100), 0.0f);
  // Both nodes are laid out 100 further right, yet at 0 s they are drawn where they were before:
  // the panel at 0 and the child at 10.
  EXPECT_FLOAT_EQ(find(moved, "panel")->x0, 0.0f);
  EXPECT_FLOAT_EQ(find(moved, "child")->x0, 10.0f);
  moved = frame(animator, tree(100), 0.05f);
  // After 50 of 100 ms the remaining offset is -50, so the panel laid out at 100 is drawn at 50
  // and the child laid out at 110 at 60.
  EXPECT_FLOAT_EQ(find(moved, "panel")->x0, 50.0f);
  EXPECT_FLOAT_EQ(find(moved, "child")->x0, 60.0f);
  // The child's own offset stays 0 because it did not move relative to its panel. Had it started a
  // slide of its own, the shift would count twice and the child would be drawn at 10 here instead
  // of 60.
  EXPECT_EQ(animator.nodes.at("child").offset->x.current, 0.0f);
  moved = frame(animator, tree(100), 0.05f);
  EXPECT_FLOAT_EQ(find(moved, "panel")->x0, 100.0f);
}

TEST(LayoutAnimatorValues, AStyleChangeAnimatesWithLayoutMotionAndIsDrawnAtOnceWithout) {
  auto tree = [](float opacity) {
    // Both children get the same opacity change; the layout motion on "animated" is what tells
    // them apart.
    return std::vector{node("root", 0, 0, 100, 100,
                            {node("animated", 0, 0, 10, 10, {},
                                  {style_entry<64>(opacity), motion_entry(with_layout(tween_ms(100)))}),
                             node("plain", 0, 20, 10, 10, {}, {style_entry<64>(opacity)})})};
  };
  LayoutAnimator animator;
  frame(animator, tree(1.0f), 0.0f);
  std::vector<LayoutNode> laid = tree(0.5f);
  // The identity is taken before the run, so that the check below can tell an untouched style from
  // a rebuilt one with equal values.
  const void* plain_style = laid[0].children[1].style.identity();
  run_animator(animator, laid, 0.0f);
  // At 0 s the animated node still shows its old opacity of 1, while the node without layout
  // motion shows the new value at once and keeps the very style it was laid out with.
  EXPECT_FLOAT_EQ(opacity_of(*find(laid, "animated")), 1.0f);
  EXPECT_FLOAT_EQ(opacity_of(*find(laid, "plain")), 0.5f);
  EXPECT_EQ(find(laid, "plain")->style.identity(), plain_style);
  // From 1 to 0.5 over 100 ms gives 0.75 after 50 ms and 0.5 after 100. find() returns a pointer
  // into the temporary vector from frame(), which lives until the end of the full expression, so
  // the opacity must be read inside it.
  EXPECT_FLOAT_EQ(opacity_of(*find(frame(animator, tree(0.5f), 0.05f), "animated")), 0.75f);
  EXPECT_FLOAT_EQ(opacity_of(*find(frame(animator, tree(0.5f), 0.05f), "animated")), 0.5f);
}

TEST(LayoutAnimatorValues, SpringsKeepTheirVelocityWhenRetargetedAndTweensStartFromTheCurrentValue) {
  const theme::Theme theme;
  MotionChannel channel = MotionChannel::at(0.0f);
  const MotionSpec spring{MotionSpec::Spring{SpringParams{170.0f, 26.0f, 1.0f}}};
  channel.retarget(100.0f, spring, theme);
  channel.step(0.05f);
  const float velocity = std::get<SpringFollower>(channel.kind).velocity;
  // The checks on velocity below would prove nothing if it were 0, so the test stops here unless
  // the spring is really moving.
  ASSERT_GT(velocity, 0.0f);
  channel.retarget(-50.0f, spring, theme);
  // The new target lies in the opposite direction, yet the velocity is carried over exactly: the
  // spring first runs on and then turns, without a kink in the movement. Its value also starts
  // from what is currently drawn, so there is no jump.
  EXPECT_EQ(std::get<SpringFollower>(channel.kind).velocity, velocity);
  EXPECT_EQ(std::get<SpringFollower>(channel.kind).value, channel.current);

  const float from = channel.current;
  channel.retarget(10.0f, tween_ms(100), theme);
  // The tween starts at the drawn value and not at -50, the target the interrupted spring was
  // still heading for.
  EXPECT_EQ(std::get<Tween>(channel.kind).from, from);
  channel.retarget(20.0f, spring, theme);  // from a tween: a spring starts at rest
  EXPECT_EQ(std::get<SpringFollower>(channel.kind).velocity, 0.0f);
  channel.retarget(30.0f, MotionSpec{MotionSpec::Snap{}}, theme);
  // Snap needs no step: retarget() itself puts the channel on its target and leaves it idle.
  EXPECT_TRUE(channel.idle());
  EXPECT_EQ(channel.current, 30.0f);
  // A spring that settles goes idle on its target.
  channel.retarget(31.0f, spring, theme);
  // The limit of 200 steps, 10 s in all, makes a spring that never settles fail the check below
  // instead of hanging the test.
  for (int step = 0; step < 200 && !channel.idle(); ++step) channel.step(0.05f);
  EXPECT_TRUE(channel.idle());
  // The comparison is exact on purpose: on settling, the channel must land on the target itself
  // and not merely close to it.
  EXPECT_EQ(channel.current, 31.0f);
}

ElementMotion leaving_fade(MotionSpec motion) {
  ElementMotion out;
  out.exit = fade(std::move(motion));
  return out;
}

// A list whose item keys are given; "b" fades out over 200 ms when it leaves.
std::vector<LayoutNode> list_of(const std::vector<std::string>& keys, MotionSpec exit = tween_ms(200)) {
  std::vector<LayoutNode> items;
  // Items are stacked 20 apart in the order of their keys, so removing one moves up those after
  // it, and a ghost's old place can be told from the new layout.
  float y = 0;
  for (const std::string& key : keys) {
    std::vector<EntryRef> style;
    // Only "b" carries a motion record. The exit argument therefore has no effect on a list
    // without "b".
    if (key == "b") style.push_back(motion_entry(leaving_fade(exit)));
    items.push_back(node(key, 0, y, 100, 20, {}, std::move(style)));
    y += 20;
  }
  return std::vector{node("list", 0, 0, 100, 100, std::move(items))};
}

std::vector<std::string> child_keys(const LayoutNode& node) {
  std::vector<std::string> keys;
  for (const LayoutNode& child : node.children) keys.emplace_back(text_of(child.key));
  return keys;
}

TEST(LayoutAnimatorExit, AGhostStaysAtItsPlaceOutOfTheAccessibilityTreeUntilItsExitEnds) {
  LayoutAnimator animator;
  frame(animator, list_of({"a", "b", "c"}), 0.0f);
  // The exit starts in the frame in which "b" is first absent and already takes that frame's 0.1
  // s: half of 200 ms, so the opacity is 0.5.
  std::vector<LayoutNode> gone = frame(animator, list_of({"a", "c"}), 0.1f);
  EXPECT_EQ(child_keys(gone[0]), (std::vector<std::string>{"a", "b", "c"}));
  // The ghost goes back in at its old index, between "a" and "c". The reference points into gone,
  // so it may be used only until gone is assigned again below.
  const LayoutNode& ghost = gone[0].children[1];
  EXPECT_FLOAT_EQ(opacity_of(ghost), 0.5f);
  EXPECT_TRUE(ghost.style.motion_ghost());
  // "c" has moved up to y 20 as well. The ghost keeps its own old place there and takes no room in
  // the layout.
  EXPECT_FLOAT_EQ(ghost.y0, 20.0f);
  gone = frame(animator, list_of({"a", "c"}), 0.05f);
  EXPECT_FLOAT_EQ(opacity_of(gone[0].children[1]), 0.25f);
  gone = frame(animator, list_of({"a", "c"}), 0.05f);
  // 0.1 + 0.05 + 0.05 s make up the 200 ms, and the ghost is dropped in the very frame that
  // reaches the end, not one later.
  EXPECT_EQ(child_keys(gone[0]), (std::vector<std::string>{"a", "c"}));
  // The finished exit takes its record along; "a" and "c" have no motion, so nothing else remains
  // in the map.
  EXPECT_TRUE(animator.nodes.empty());

  // A parent that now has fewer children takes the ghost last.
  LayoutAnimator shrunk;
  // "b" was at index 2, but the list now holds a single item, so the old index lies past the end
  // and the ghost is appended.
  frame(shrunk, list_of({"a", "c", "b"}), 0.0f);
  EXPECT_EQ(child_keys(frame(shrunk, list_of({"a"}), 0.1f)[0]), (std::vector<std::string>{"a", "b"}));
}

TEST(LayoutAnimatorExit, ANodeComingBackWhileLeavingTurnsAroundFromItsCurrentValues) {
  LayoutAnimator animator;
  frame(animator, list_of({"a", "b"}), 0.0f);
  frame(animator, list_of({"a"}), 0.1f);
  // "b" is laid out again halfway through its exit. The live node takes over the running fade at
  // 0.5, and no ghost is added beside it.
  std::vector<LayoutNode> back = frame(animator, list_of({"a", "b"}), 0.0f);
  EXPECT_EQ(count_key(back[0], "b"), 1u);
  EXPECT_FLOAT_EQ(opacity_of(*find(back, "b")), 0.5f);
  EXPECT_FALSE(find(back, "b")->style.motion_ghost());
  // The exit's 200 ms tween carries it back from 0.5 to 1.
  EXPECT_FLOAT_EQ(opacity_of(*find(frame(animator, list_of({"a", "b"}), 0.1f), "b")), 0.75f);
}

TEST(LayoutAnimatorExit, AGhostInsideALeavingParentIsInsertedOnce) {
  auto tree = [](bool present) {
    std::vector<LayoutNode> children;
    if (present) {
      // Inner and outer each have an exit of their own, so both get a leaving record when the
      // whole branch disappears.
      LayoutNode inner = node("inner", 0, 0, 10, 10, {}, {motion_entry(leaving_fade(tween_ms(200)))});
      children.push_back(node("outer", 0, 0, 50, 50, {std::move(inner)}, {motion_entry(leaving_fade(tween_ms(200)))}));
    }
    return std::vector{node("root", 0, 0, 100, 100, std::move(children))};
  };
  LayoutAnimator animator;
  frame(animator, tree(true), 0.0f);
  const std::vector<LayoutNode> gone = frame(animator, tree(false), 0.1f);
  EXPECT_EQ(count_key(gone[0], "outer"), 1u);
  // The ghost of "outer" already contains "inner" as its child. Inserting a second ghost for
  // "inner" would make this count 2, although its own record is still exiting, as the next check
  // shows.
  EXPECT_EQ(count_key(gone[0], "inner"), 1u);
  EXPECT_TRUE(animator.nodes.at("inner").exiting);
}

TEST(LayoutAnimatorExit, ReduceMotionAndSnapRemoveALeavingNodeInTheFrameItLeft) {
  LayoutAnimator reduced;
  reduced.reduce_motion = true;
  frame(reduced, list_of({"a", "b"}), 0.0f);
  // The step is 0 s, so the node is gone because no exit ran, not because time passed. The same
  // holds for the snapping case below.
  EXPECT_EQ(child_keys(frame(reduced, list_of({"a"}), 0.0f)[0]), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(reduced.nodes.empty());

  LayoutAnimator snapping;
  frame(snapping, list_of({"a", "b"}, MotionSpec{MotionSpec::Snap{}}), 0.0f);
  // This list has no "b", so the Snap that applies is the one the animator kept from the frame
  // before.
  EXPECT_EQ(child_keys(frame(snapping, list_of({"a"}, MotionSpec{MotionSpec::Snap{}}), 0.0f)[0]),
            (std::vector<std::string>{"a"}));
  EXPECT_TRUE(snapping.nodes.empty());
}

TEST(LayoutAnimatorKeys, OfTwoNodesWithOneKeyTheLaterEntersAndBothGetItsValues) {
  auto tree = [](int copies) {
    std::vector<LayoutNode> children;
    for (int i = 0; i < copies; ++i) {
      children.push_back(node("dup", 0, 20.0f * i, 10, 10, {}, {motion_entry(entering_fade(100))}));
    }
    return std::vector{node("root", 0, 0, 100, 100, std::move(children))};
  };
  LayoutAnimator animator;
  frame(animator, tree(1), 0.0f);
  frame(animator, tree(1), 0.1f);  // at rest
  const std::vector<LayoutNode> both = frame(animator, tree(2), 0.05f);
  // The first copy was at rest, yet the second restarts the enter motion of their shared key: 50
  // of 100 ms gives 0.5 on both. Records are kept by key, so the map still holds one entry.
  EXPECT_FLOAT_EQ(opacity_of(both[0].children[0]), 0.5f);
  EXPECT_FLOAT_EQ(opacity_of(both[0].children[1]), 0.5f);
  EXPECT_EQ(animator.nodes.size(), 1u);
}

// Walks parent before child, so two lists match only if the trees have the same number of nodes
// and each place has the same style object.
void collect_styles(const LayoutNode& node, std::vector<const void*>& out) {
  out.push_back(node.style.identity());
  for (const LayoutNode& child : node.children) collect_styles(child, out);
}

TEST(LayoutAnimatorIdle, ATreeAtRestIsLeftExactlyAsLaidOut) {
  auto tree = [] {
    // All three kinds of motion are set, so the tree is at rest because its motions have ended and
    // not because it has none.
    ElementMotion everything = entering_fade(100);
    everything.exit = fade(tween_ms(100));
    everything.layout = tween_ms(100);
    std::vector<LayoutNode> children;
    for (int i = 0; i < 4; ++i) {
      children.push_back(node("item" + std::to_string(i), 0, 20.0f * i, 50, 20, {node("label", 0, 0, 5, 5)},
                              {motion_entry(everything), style_entry<64>(0.8f)}));
    }
    return std::vector{node("root", 0, 0, 100, 100, std::move(children))};
  };
  LayoutAnimator animator;
  frame(animator, tree(), 0.0f);
  // 0.2 s is past the 100 ms enter motion, so the next frame has nothing left to move.
  frame(animator, tree(), 0.2f);
  std::vector<LayoutNode> laid = tree();
  std::vector<const void*> before;
  collect_styles(laid[0], before);
  run_animator(animator, laid, 0.016f);
  std::vector<const void*> after;
  collect_styles(laid[0], after);
  // These are identities, not values: even a rebuilt style with the same opacity of 0.8 would
  // fail.
  EXPECT_EQ(after, before);
  EXPECT_FLOAT_EQ(laid[0].children[3].y0, 60.0f);
}

// Motion found anywhere in the roots, or kept by the animator, runs the whole frame; only a still
// surface is skipped, and that frame leaves the tree and the animator as they were and reports no
// glyph.
TEST(LayoutAnimatorIdle, OnlyAStillSurfaceSkipsTheFrame) {
  const auto deep = [](std::vector<EntryRef> style, ElementKind kind = box_kind()) {
    // The style sits two levels below the first root, and the second root is plain, so a check
    // that looked only at the roots themselves would miss it.
    LayoutNode leaf = vesk_ui::testing::laid_node(std::move(kind), "leaf", 0, 0, 10, 10, {}, std::move(style));
    leaf.lines = {"hi"};
    return std::vector{node("root", 0, 0, 100, 100, {node("middle", 0, 0, 50, 50, {std::move(leaf)})}),
                       node("second", 0, 100, 100, 20)};
  };
  GlyphMotion glyphs;
  glyphs.variant = 1;
  glyphs.stagger = 50.0f;
  glyphs.curve = linear();
  // carries is the expected answer for the roots alone; leaving_in_animator first gives the
  // animator a node that is missing from those roots.
  struct Case {
    const char* what;
    std::vector<LayoutNode> roots;
    bool carries;
    bool leaving_in_animator = false;
  };
  const Case cases[] = {
      {"no motion", deep({style_entry<64>(0.5f)}), false},
      {"enter motion deep down", deep({motion_entry(entering_fade(100))}), true},
      {"keyframes only", deep({motion_entry(with_keyframes({keyframes(100, {track(kOpacityCode, {0.0f, 1.0f})})}))}), true},
      {"glyph motion deep down", deep({style_entry<27>(Boxed<GlyphMotion>(glyphs))}, ElementKind{ElementKind::Text{}}), true},
      {"no motion while a node leaves", deep({}), false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roots_carry_motion(c.roots), c.carries) << c.what;
    LayoutAnimator animator;
    if (c.leaving_in_animator) {
      ElementMotion leaves;
      leaves.exit = fade(tween_ms(100));
      frame(animator, {node("root", 0, 0, 100, 100, {node("gone", 0, 0, 10, 10, {}, {motion_entry(leaves)})})}, 0.0f);
      ASSERT_TRUE(animator_holds_motion(animator)) << c.what;
    }
    // A glyph event left over from before must be gone even after a skipped frame, so one is
    // planted here.
    animator.glyph_events.push_back(GlyphEvent{"stale", "x", 0, 0});
    std::vector<LayoutNode> roots;
    for (const LayoutNode& root : c.roots) roots.push_back(root.clone());
    // Identities are read from the clones, since those are the nodes the animator is given.
    std::vector<const void*> before;
    for (const LayoutNode& root : roots) collect_styles(root, before);
    run_animator(animator, roots, 0.02f);
    std::vector<const void*> after;
    for (const LayoutNode& root : roots) collect_styles(root, after);
    const bool still = !c.carries && !c.leaving_in_animator;
    EXPECT_EQ(animator_holds_motion(animator), !still) << c.what;
    // When the frame runs, the lists differ: a style is replaced, or the inserted ghost makes the
    // second list longer.
    EXPECT_EQ(after == before, still) << c.what;
    if (still) {
      EXPECT_TRUE(animator.glyph_events.empty()) << c.what;
      EXPECT_EQ(roots.size(), 2u) << c.what;
    }
    // Only 20 of the 100 ms exit have passed, so the ghost must still be there, although the roots
    // given in carry no motion.
    if (c.leaving_in_animator) {
      EXPECT_EQ(count_key(roots[0], "gone"), 1u) << c.what << ": the ghost is drawn";
    }
  }
}

TEST(ElementMotionRecord, TheFactoryMakesElementMotionAndTheSummaryClonesIt) {
  // The factory has to be in place before push_motion_entry(), which relies on it to make the
  // ElementMotion record read back below.
  install_element_motion_factory();
  KeyframeSpec spin = keyframes(900, {track(kRotationCode, {0.0f, 360.0f})}, 1);
  Element element = Element::push_motion_entry(Element::with_name("spinner"), spin);
  const ElementMotion* motion = element_motion_of(element.style);
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->keyframes, std::vector{spin});
  EXPECT_FALSE(motion->has_layout_motion());

  LayoutNode laid = node("spinner", 0, 0, 10, 10);
  // A node without a motion record gives no summary, not an empty one.
  EXPECT_FALSE(motion_entry_summary(laid).has_value());
  laid.style = element.style;
  const std::optional<MotionEntrySummary> summary = motion_entry_summary(laid);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->motion, *motion);
  // The record is equal but lives at another address, so the summary owns its own copy, whereas
  // the style below still shares its list with the node.
  EXPECT_NE(&summary->motion, motion);
  EXPECT_EQ(summary->key, laid.key);
  EXPECT_TRUE(summary->style.shares_list_with(laid.style));
}

}  // namespace
