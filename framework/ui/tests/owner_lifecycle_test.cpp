// The owner lifecycle: mounting a Component tree step by step, children first; a throwing mount
// step; disposal with its cleanups and table entries; region mounts checked against the region
// table; post-commit effects that wait for the host to drain the queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/component/setup_primitives.h"
#include "framework/ui/component/tests/tree_fixture.h"
#include "framework/ui/layout/mount_entry.h"
#include "framework/ui/owner_lifecycle.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

// Turns the steps into plain strings so that a whole trace can be compared, and printed on a
// mismatch, as one list.
std::vector<std::string> trace_of(const Owner& owner) {
  std::vector<std::string> steps;
  for (const TraceStep& step : owner.trace) steps.emplace_back(step.text());
  return steps;
}

// The steps expected of a Component that mounted without failing. The Component's name appears in
// the setup step, so a mix-up between two owners would show.
std::vector<std::string> full_trace(const std::string& name) {
  return {"owner:mounting",      "setup:attached:" + name, "mount_hooks:start",     "mount_hooks:complete",
          "owner:mounted",       "post_commit:start",      "post_commit:complete"};
}

class Lifecycle : public TreeTest {
 protected:
  // Runs the setup functions and reserves the owners, but mounts nothing: the result holds the
  // element tree and the pending mounts for the host. If it fails, the test is marked as failed
  // and an empty input is returned.
  MountInput project(Element tree, std::optional<OwnerId> parent = std::nullopt, const ContextFrame& frame = {}) {
    auto input = mount_component_tree(std::move(tree), arena, parent, frame, {});
    EXPECT_TRUE(input) << to_string(input.error());
    return input ? std::move(*input) : MountInput{Element::default_element(), {}, {}};
  }
  bool resolves(OwnerId id) const { return arena.lookup(id).has_value(); }
};

TEST_F(Lifecycle, AnEmptyPendingListMountsOneOwnerOfItsOwn) {
  // With no pending mounts there is no reserved owner to use as the root, so the mount inserts one
  // under the given name.
  auto mounted = mount_owner(arena, "window", text("x"), {});
  ASSERT_TRUE(mounted);
  EXPECT_EQ(mounted->element_mounts, 1u);
  const Owner& owner = *arena.lookup(mounted->root).value();
  EXPECT_EQ(owner.name, "window");
  // No hook or post-commit steps appear, since those belong to mounts that bring pending records.
  EXPECT_EQ(trace_of(owner), (std::vector<std::string>{"owner:mounting", "owner:mounted"}));
  ASSERT_EQ(owner.element_names.size(), 1u);
  EXPECT_EQ(owner.element_names[0].name, "root");
}

TEST_F(Lifecycle, ANestedTreeMountsChildrenFirstAndRunsPostCommitEffectsOnlyWhenDrained) {
  std::vector<std::string> order;
  // The setup functions run inside project and merely register the hooks and effects, so the order
  // list is still empty when the mount begins.
  MountInput input = project(component("A", [&] {
    add_mount_hook([&] { order.push_back("hook A"); });
    add_post_commit_effect([&] { order.push_back("effect A"); });
    return element_with_children(elements(component("B", [&] {
      add_mount_hook([&] { order.push_back("hook B"); });
      add_post_commit_effect([&] { order.push_back("effect B"); });
      return text("b");
    })));
  }));
  // Pending mounts are listed parent first, A and then B, while mounting works from the children
  // up.
  ASSERT_EQ(input.pending_mounts.size(), 2u);
  const OwnerId a = input.pending_mounts[0].owner, b = input.pending_mounts[1].owner;

  // The name goes unused when pending mounts are passed: the first pending owner, A, becomes the
  // root and keeps its own name.
  auto mounted = mount_owner(arena, "unused", input.element, std::move(input.pending_mounts));
  ASSERT_TRUE(mounted);
  EXPECT_EQ(mounted->root, a);
  // B's hook runs before A's, so a parent's hook can count on its children being mounted.
  EXPECT_EQ(order, (std::vector<std::string>{"hook B", "hook A"})) << "effects wait for the host";
  EXPECT_EQ(setup_arena->effect_queue()->size(), 2u);
  // The queue keeps the mount order, so the effects also run child first when the host drains it.
  EXPECT_EQ(drain_effect_queue(*setup_arena->effect_queue()), 2u);
  EXPECT_EQ(order, (std::vector<std::string>{"hook B", "hook A", "effect B", "effect A"}));
  EXPECT_EQ(trace_of(*arena.lookup(a).value()), full_trace("A"));
  EXPECT_EQ(trace_of(*arena.lookup(b).value()), full_trace("B"));
  EXPECT_EQ(arena.lookup(b).value()->state, OwnerState::Mounted);

  // A disposed Component's queued effect is skipped by the drain.
  std::vector<std::string> late;
  MountInput again = project(component("C", [&] {
    add_post_commit_effect([&] { late.push_back("effect C"); });
    return text("c");
  }));
  const OwnerId c = again.pending_mounts[0].owner;
  ASSERT_TRUE(mount_owner(arena, "unused", again.element, std::move(again.pending_mounts)));
  // The effect was queued by the mount and is still waiting when its owner is disposed.
  ASSERT_TRUE(dispose_owner_subtree(arena, c));
  // The drain counts the entries it takes from the queue, including one it skips because the owner
  // is gone.
  EXPECT_EQ(drain_effect_queue(*setup_arena->effect_queue()), 1u);
  EXPECT_TRUE(late.empty());
}

TEST_F(Lifecycle, AThrowingMountHookFailsTheMountAndDisposesTheSubtree) {
  struct Case {
    const char* what;
    Cleanup hook;
    std::string message;
  };
  Case cases[] = {
      {"a text", [] { throw std::string("hook broke"); }, "hook broke"},
      {"a number", [] { throw 7; }, "mount hook panic"},
  };
  for (Case& c : cases) {
    // The hook is moved out of its case, which is why the cases are not const and the setup
    // function is mutable.
    MountInput input = project(component("Root", [&, hook = std::move(c.hook)]() mutable {
      add_mount_hook(std::move(hook));
      return component("Child", [] { return text("child"); });
    }));
    // The throwing hook belongs to the root, which mounts after its child. The child's mount is
    // already done when the failure comes, and it has to be taken down as well.
    const OwnerId root = input.pending_mounts[0].owner, child = input.pending_mounts[1].owner;
    auto mounted = mount_owner(arena, "unused", input.element, std::move(input.pending_mounts));
    ASSERT_FALSE(mounted) << c.what;
    // The error names the owner whose hook threw. A thrown text becomes the message; the number is
    // replaced by a fixed one.
    EXPECT_EQ(mounted.error(), (MountError{c.message, root})) << c.what;
    EXPECT_FALSE(resolves(root)) << c.what;
    EXPECT_FALSE(resolves(child)) << c.what;
    // The subtree is disposed children first, so the newest log entry is the root's.
    const std::vector<std::string>& trace = arena.disposal_log().back().trace;
    // Guards the iterator arithmetic below, which steps back four entries from the end.
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()),
              (std::vector<std::string>{"owner:failed", "owner:disposing", "cleanup:complete", "owner:disposed"}))
        << c.what;
    EXPECT_EQ(arena.disposal_log().back().final_state, "disposed");
  }
  EXPECT_EQ(arena.live_count(), 0u);
}

TEST_F(Lifecycle, DisposalContainsAThrowingCleanupAndRunsTheOthersNewestFirst) {
  std::vector<std::string> ran;
  MountInput input = project(component("Panel", [&] {
    add_cleanup([&] { ran.push_back("first"); });
    // The throwing cleanup sits between the two others. As cleanups run newest first, "first" can
    // run only if disposal goes on after the exception.
    add_cleanup([] { throw std::string("cleanup broke"); });
    add_cleanup([&] { ran.push_back("third"); });
    return text("p");
  }));
  const OwnerId id = input.pending_mounts[0].owner;
  ASSERT_TRUE(mount_owner(arena, "unused", input.element, std::move(input.pending_mounts)));
  ASSERT_TRUE(dispose_owner_subtree(arena, id));
  EXPECT_EQ(ran, (std::vector<std::string>{"third", "first"}));
  const std::vector<std::string>& trace = arena.disposal_log().back().trace;
  // The number of exceptions caught is recorded just before the final step, so a failed cleanup
  // leaves a mark although the disposal itself succeeds.
  EXPECT_EQ(trace[trace.size() - 2], "cleanup:contained_panics:1");
  EXPECT_EQ(trace.back(), "owner:disposed");
}

TEST_F(Lifecycle, DisposingASubtreeLeavesItsParentAndStaleIds) {
  auto host = mount_owner(arena, "host", text("h"), {});
  ASSERT_TRUE(host);
  MountInput input = project(component("Outer", [] { return component("Inner", [] { return text("i"); }); }),
                             host->root);
  const OwnerId outer = input.pending_mounts[0].owner, inner = input.pending_mounts[1].owner;
  // Outer is attached to the host's owner already while the tree is set up, before anything is
  // mounted.
  EXPECT_EQ(arena.lookup(host->root).value()->children, std::vector<OwnerId>{outer});
  ASSERT_TRUE(mount_owners(arena, host->root, input.element, std::move(input.pending_mounts)));

  ASSERT_TRUE(dispose_owner_subtree(arena, outer));
  // Disposal also removes the subtree's root from its parent's children, so the parent keeps no
  // stale id.
  EXPECT_TRUE(arena.lookup(host->root).value()->children.empty());
  for (const OwnerId id : {outer, inner}) {
    // Both slots were in generation 1 and moved on to 2 when they were freed.
    EXPECT_EQ(arena.lookup(id).error(), ArenaError(arena_error::StaleGeneration{id.id, 1, 2})) << to_string(id);
  }
  const std::size_t logged = arena.disposal_log().size();
  // A second disposal fails at the lookup, before it can run cleanups or write to the log.
  EXPECT_EQ(dispose_owner_subtree(arena, outer).error(), ArenaError(arena_error::StaleGeneration{outer.id, 1, 2}));
  EXPECT_EQ(arena.disposal_log().size(), logged) << "a stale id changes nothing";
  EXPECT_TRUE(resolves(host->root));
}

TEST_F(Lifecycle, MountOwnersRecordsTheRegionAndMarksTheRememberedIdsThenTheRoot) {
  auto host = mount_owner(arena, "host", text("h"), {});
  ASSERT_TRUE(host);
  MountInput input = project(component("Content", [] { return text("c"); }), host->root);
  const OwnerId content = input.pending_mounts[0].owner;
  Element tree = element_with_children(elements(text("a")));
  // The scopes are set by hand so that the tree's top element belongs to the Component and its
  // child to the host, giving each owner one element to record.
  tree.scope = ScopePair{0, content.id, content.generation};
  tree.children[0].scope = ScopePair{0, host->root.id, host->root.generation};

  auto mounted = mount_owners(arena, host->root, tree, std::move(input.pending_mounts));
  ASSERT_TRUE(mounted);
  EXPECT_EQ(mounted->root, host->root);
  // The tree's top element, its child and the region itself add up to 3.
  EXPECT_EQ(mounted->element_mounts, 3u) << "two recorded elements and the region";
  const Owner& root = *arena.lookup(host->root).value();
  // The host's owner had finished mounting before. Mounting a region into it runs the steps again
  // on the same record, hence the second mounted step.
  EXPECT_EQ(trace_of(root), (std::vector<std::string>{"owner:mounting", "owner:mounted", "mount_hooks:start",
                                                      "mount_hooks:complete", "owner:mounted", "post_commit:start",
                                                      "post_commit:complete"}));
  std::vector<std::string> names;
  for (const ElementNameEntry& entry : root.element_names) names.push_back(entry.name);
  // The unnamed child takes its parent's path name, which the host recorded at its own mount.
  EXPECT_EQ(names, (std::vector<std::string>{"root", "region"}));
  // One count comes from the host's own mount and one from the child element recorded here.
  EXPECT_EQ(root.element_names[0].count, 2u);
  EXPECT_EQ(arena.lookup(content).value()->element_names[0].name, "root");
  EXPECT_EQ(arena.lookup(content).value()->state, OwnerState::Mounted);
}

TEST_F(Lifecycle, RecordingElementMountsNamesUnnamedElementsByTheirPath) {
  const OwnerId owner = insert_owner(arena, "owner", false);
  const ScopePair pair{0, owner.id, owner.generation};
  Element tree = element_with_children(elements(Element::set_name(text("a"), "a"), text("b")));
  tree.scope = pair;
  tree.children[0].scope = pair;
  tree.children[1].scope = ScopePair{0, 40, 1};  // an owner that does not resolve
  // An element below one whose owner does not resolve. It has a valid scope, so the walk must go
  // on past its parent to reach it.
  tree.children[1].children = elements(text("c"));
  tree.children[1].children[0].scope = pair;
  // Four elements are visited, but b has no owner to record it, which leaves three.
  EXPECT_EQ(record_element_mounts(arena, tree), 3u);
  std::vector<std::string> names;
  for (const ElementNameEntry& entry : arena.lookup(owner).value()->element_names) names.push_back(entry.name);
  // An element with a name of its own is recorded under that name alone. The unnamed c, two levels
  // below the top, gets a path instead.
  EXPECT_EQ(names, (std::vector<std::string>{"root", "a", "root/root"}));
}

TEST_F(Lifecycle, RegionMountsRunOnlyForAMatchingLiveTableEntry) {
  struct Seen {
    std::uint64_t key;
    bool arena_current;
    std::string context;
  };
  std::vector<Seen> calls;
  const auto mount = [&calls, this](std::uint64_t key) {
    // The two words are handed through to the callback unchanged; their sum, 5 + 6 = 11, is
    // checked there.
    add_region_mount(key, 5, 6,
                     [&calls, this](const std::shared_ptr<SetupArena>& arena, const std::shared_ptr<WorkHandle>& handle,
                                    std::uint64_t word0, std::uint64_t word1, std::uint64_t region,
                                    std::uint32_t, const ContextFrame& context) {
                       // The callback is given the arena the Component was set up in, even though
                       // the host has another one installed.
                       EXPECT_EQ(arena, setup_arena);
                       EXPECT_TRUE(handle);
                       EXPECT_EQ(word0 + word1, 11u);
                       // The context is keyed by type, so an entry found under Label's identity
                       // can be cast to Label without a further check.
                       const auto found = context.find(vesk::type_identity<Label>());
                       // Whether the arena is installed has to be noted during the call, because
                       // the mount puts the host's arena back before it returns.
                       calls.push_back({region, installed_setup_arena() == setup_arena,
                                        found == context.end()
                                            ? "(none)"
                                            : std::static_pointer_cast<const Label>(found->second)->text});
                     });
  };
  MountInput input = project(component("Regions",
                                       [&] {
                                         const OwnerId self = current_setup_scope()->owner;
                                         // Three entries for four region mounts: key 1 is live, 2
                                         // is marked disposed below, 3 belongs to the owner's next
                                         // generation, and 4 gets no entry at all.
                                         register_region_entry(1, {}, nullptr, self);
                                         register_region_entry(2, {}, nullptr, self);
                                         register_region_entry(3, {}, nullptr, OwnerId{self.id, self.generation + 1});
                                         (*setup_arena->region_table().borrow_mut())[2].disposed = true;
                                         // Replaces the inherited label for what is mounted under
                                         // this Component, so the region must see "provided".
                                         provide_context(label("provided"));
                                         for (std::uint64_t key : {1, 2, 3, 4}) mount(key);
                                         return text("r");
                                       }),
                             std::nullopt, frame_with(label("inherited")));
  {
    // The host's own arena is another one while it mounts.
    SetupArenaInstall host_arena(std::make_shared<SetupArena>());
    ASSERT_TRUE(mount_owner(arena, "unused", input.element, std::move(input.pending_mounts)));
    // The Component's arena was installed just for the region mounts and is no longer current
    // afterwards.
    EXPECT_NE(installed_setup_arena(), setup_arena);
  }
  ASSERT_EQ(calls.size(), 1u) << "missing (4), disposed (2) and another generation (3) are dropped";
  EXPECT_EQ(calls[0].key, 1u);
  EXPECT_TRUE(calls[0].arena_current);
  EXPECT_EQ(calls[0].context, "provided");
}

TEST_F(Lifecycle, DisposingAPendingMountCancelsItsOwnersTableEntries) {
  // Three handles for three relations to the owner: its region entry, its owner entry, and an
  // entry that belongs to somebody else.
  auto own = std::make_shared<WorkHandle>(), owned = std::make_shared<WorkHandle>();
  auto other = std::make_shared<WorkHandle>();
  MountInput input = project(component("Work", [&] {
    const OwnerId self = current_setup_scope()->owner;
    register_region_entry(1, {"a", std::nullopt, "c"}, own, self);
    register_owner_entry(2, self, owned);
    // This entry names a different owner, so disposing the pending mount must leave both the entry
    // and its handle alone.
    register_owner_entry(3, OwnerId{77, 1}, other);
    return text("w");
  }));
  // Moved out of the list so that the test can dispose the record itself and look at it
  // afterwards.
  PendingMount pending = std::move(input.pending_mounts[0]);
  EXPECT_FALSE(own->cancelled);
  EXPECT_EQ(pending.dispose(), 0u);
  EXPECT_TRUE(own->cancelled);
  EXPECT_TRUE(owned->cancelled);
  EXPECT_FALSE(other->cancelled);
  // Entries are marked as disposed and stay in the table, so looking them up by key still works.
  EXPECT_TRUE(setup_arena->region_table().borrow()->at(1).disposed);
  const OwnerTableEntry& entry = setup_arena->owner_table().borrow()->at(2);
  EXPECT_TRUE(entry.disposed && entry.cancelled);
  EXPECT_FALSE(setup_arena->owner_table().borrow()->at(3).disposed);
  // The scope's flag records that disposal has happened; the second call below has nothing left to
  // do.
  EXPECT_TRUE(pending.scope->disposed);
  EXPECT_EQ(pending.dispose(), 0u) << "once";
}

TEST_F(Lifecycle, DroppingAPendingMountDisposesItOnce) {
  int cleanups = 0;
  {
    MountInput input = project(component("Dropped", [&] {
      add_cleanup([&] { ++cleanups; });
      return text("d");
    }));
    // Declared inside the block, so the never mounted record is destroyed at its end and must run
    // its cleanup then.
    std::vector<PendingMount> moved = std::move(input.pending_mounts);
    // Growing the vector moves the record and destroys the one it was moved from, which must not
    // run the cleanup a second time.
    moved.reserve(64);  // moving records around disposes none of them
    EXPECT_EQ(cleanups, 0);
  }
  EXPECT_EQ(cleanups, 1);
}

TEST_F(Lifecycle, AMountedOwnerIsStillMountingUntilTheHostMountsIt) {
  MountInput input = project(component("Late", [] { return text("l"); }));
  // Setup alone leaves the owner in the mounting state; only mount_owner or mount_owners takes it
  // further.
  EXPECT_EQ(arena.lookup(input.pending_mounts[0].owner).value()->state, OwnerState::Mounting);
}

TEST(LifecycleDeathTest, IdsTheMountReservedMustResolve) {
  OwnerArena arena;
  // A new arena has no slots, so any id is vacant. The message tells that it was the given root
  // that failed to resolve.
  EXPECT_DEATH((void)mount_owners(arena, OwnerId{4, 1}, text("x"), {}), "scope was reserved: Vacant \\{ slot: 4 \\}");
  std::vector<PendingMount> stale(1);
  // Here the unresolved id sits in a pending record, and the message differs from the one for a
  // missing root.
  stale[0].owner = OwnerId{5, 1};
  EXPECT_DEATH((void)mount_owner(arena, "x", text("x"), std::move(stale)),
               "resolve reserved this Owner generation: Vacant \\{ slot: 5 \\}");
}

}  // namespace
