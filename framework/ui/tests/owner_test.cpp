// Owner scopes: when registered cleanups run, what a re-run and a disposal tear down, and how a
// scope names itself.
#include <gtest/gtest.h>

#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "framework/ui/factory_build.h"
#include "framework/ui/owner.h"
#include "framework/ui/runtime.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/tests/probe_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui_probe;

// Sets a flag when destroyed, to see that a cleanup was dropped rather than kept.
struct DropWitness {
  // The caller's flag must outlive the witness, since the destructor writes through the stored
  // pointer.
  explicit DropWitness(bool& dropped) : dropped(&dropped) {}
  // Moving empties the source, so moved-from temporaries stay silent and just the last holder sets
  // the flag. If the source kept its pointer, handing the lambda over would already report a drop.
  // Declaring this constructor also removes copying, so a cleanup holding a witness is move-only.
  DropWitness(DropWitness&& other) noexcept : dropped(std::exchange(other.dropped, nullptr)) {}
  ~DropWitness() {
    if (dropped != nullptr) *dropped = true;
  }
  bool* dropped;
};

TEST(OwnerScope, CleanupWithoutAnOwnerIsDroppedUncalled) {
  // An owner left current by an earlier test would take the cleanup, and the checks below would
  // then test something else.
  ASSERT_EQ(current_owner(), nullptr);
  EXPECT_EQ(current_owner_context().kind, OwnerSnapshot::no_owner);
  bool called = false, dropped = false;
  // The witness is moved into the lambda, so its flag turns true when the lambda itself is
  // destroyed. That tells a discarded cleanup from one stored somewhere and not yet run.
  on_cleanup([&called, witness = DropWitness(dropped)] { called = true; });
  EXPECT_FALSE(called);
  EXPECT_TRUE(dropped);
}

TEST(OwnerScope, CleanupOnADisposedScopeRunsAtOnce) {
  ScopeHandle handle = reactive_scope([] {});
  // Keeps the scope object alive past the handle's disposal, so its state can still be read and a
  // late cleanup pushed to it.
  const std::shared_ptr<ReactiveOwner> scope = handle.scope();
  handle.dispose();
  ASSERT_TRUE(scope->disposed);
  bool called = false;
  ReactiveOwner::push_cleanup(*scope, [&] { called = true; });
  EXPECT_TRUE(called);
  // The late cleanup was run instead of stored; a stored one would wait for a teardown that has
  // already happened.
  EXPECT_TRUE(scope->entries.borrow()->empty());
}

TEST(OwnerScope, CleanupRegisteredDuringTeardownRunsInTheSameTeardown) {
  std::vector<std::string> log;
  std::shared_ptr<ReactiveOwner> scope;
  // The cleanups capture `log` and `scope` by reference, so both are declared before the handle
  // and outlive it.
  ScopeHandle handle = reactive_scope([&] {
    scope = current_owner();
    on_cleanup([&] { log.push_back("first"); });
    on_cleanup([&] {
      log.push_back("second");
      // A live child scope (torn down without being ended) queues it; an ended one runs it now.
      ReactiveOwner::push_cleanup(*scope, [&] { log.push_back("added"); });
    });
    scope->deferred.borrow_mut()->push_back([&] { log.push_back("deferred"); });
  });
  // Tears the scope down without ending it, unlike `handle.dispose()`, so `disposed` stays false
  // and a push made during the teardown is queued.
  ReactiveOwner::dispose(*scope);
  // Entries run newest first: "second" runs and pushes "added", which is now the newest and goes
  // ahead of "first". The deferred list runs after the entries are used up.
  EXPECT_EQ(log, (std::vector<std::string>{"second", "added", "first", "deferred"}));
  EXPECT_FALSE(scope->disposed);
  log.clear();
  // Ending the scope afterwards finds nothing left to run, so each cleanup ran once in total.
  handle.dispose();
  EXPECT_TRUE(log.empty());
}

TEST(OwnerScope, ReRunTearsDownThePreviousRunNewestFirstInTheSameScope) {
  auto s = source(0);
  std::vector<std::string> log;
  std::vector<std::uint64_t> serials;
  auto handle = reactive_scope([&] {
    effect([&, s] {
      const int run = s->get();
      const OwnerSnapshot owner = current_owner_context();
      serials.push_back(owner.serial);
      EXPECT_EQ(owner.kind, static_cast<std::uint8_t>(OwnerKind::Computation));
      // `run` is captured by value, so a cleanup reports the run that registered it and not the
      // one that triggered the teardown.
      on_cleanup([&log, run] { log.push_back("a" + std::to_string(run)); });
      on_cleanup([&log, run] { log.push_back("b" + std::to_string(run)); });
      log.push_back("run" + std::to_string(run));
    });
  });
  s->set(1);
  s->set(2);
  // Each write flushes before `set` returns, so `set(1)` logs b0, a0, run1 in that order. The
  // cleanups of run 2 are still pending here because the handle is alive.
  EXPECT_EQ(log, (std::vector<std::string>{"run0", "b0", "a0", "run1", "b1", "a1", "run2"}));
  ASSERT_EQ(serials.size(), 3u);
  // Equal serials show that a re-run empties and reuses the node's child scope instead of making a
  // new one.
  EXPECT_EQ(serials[0], serials[1]);
  EXPECT_EQ(serials[1], serials[2]);
}

TEST(OwnerScope, DisposingANodeEndsTheEffectsOfItsChildScope) {
  auto s = source(0);
  std::shared_ptr<ScheduledEffect> outer, inner;
  std::uint64_t outer_scope_serial = 0;
  std::vector<OwnerSnapshot> disposed_by;
  int inner_runs = 0;
  auto handle = reactive_scope([&] {
    outer = effect([&, s] {
      // Asking for the owner inside the run yields the outer effect's child scope, the one that
      // will own `inner`.
      outer_scope_serial = current_owner()->serial;
      inner = effect([&, s] {
        s->get();
        ++inner_runs;
        // What a Signal made here would record as its disposer.
        on_cleanup([&] { disposed_by.push_back(ReactiveRuntime::disposal_contexts().borrow()->back()); });
      });
    });
  });
  ASSERT_EQ(inner_runs, 1);
  ASSERT_TRUE(outer->node().child_scope);
  EXPECT_TRUE(ReactiveNode::dispose(*outer));
  EXPECT_TRUE(outer->node().child_scope->disposed);
  EXPECT_TRUE(inner->node().disposed);
  ASSERT_EQ(disposed_by.size(), 1u);
  // The inner effect's own child scope is innermost on the stack while its cleanup runs.
  EXPECT_EQ(disposed_by[0].kind, static_cast<std::uint8_t>(OwnerKind::Computation));
  // A serial equal to the outer one would mean the inner teardown had not put its own context on
  // top of the stack.
  EXPECT_NE(disposed_by[0].serial, outer_scope_serial);
  // The inner effect read `s`, so a link surviving disposal would make this write run it again.
  s->set(1);
  EXPECT_EQ(inner_runs, 1);
  EXPECT_TRUE(ReactiveRuntime::disposal_contexts().borrow()->empty());
}

TEST(OwnerScope, ChildScopeIsMadeOnlyWhenARunAsksForAnOwner) {
  auto s = source(0);
  std::shared_ptr<ScheduledEffect> quiet, asking;
  auto handle = reactive_scope([&] {
    quiet = effect([s] { s->get(); });
    asking = effect([] { current_owner(); });
  });
  EXPECT_FALSE(quiet->node().child_scope);
  ASSERT_TRUE(asking->node().child_scope);
  const std::shared_ptr<ReactiveOwner> child = asking->node().child_scope;
  EXPECT_EQ(child->kind, OwnerKind::Computation);
  // The parent link is weak, so the child scope does not keep its own node alive.
  EXPECT_EQ(child->parent.borrow()->lock(), asking);
  {
    // A host installing the node again gets the scope it already has.
    CurrentOwnerSwap swap(RunningNode{asking});
    EXPECT_EQ(current_owner(), child);
  }
  // Both effects belong to the explicit scope.
  EXPECT_EQ(quiet->node().owner.lock(), handle.scope());
  EXPECT_EQ(handle.scope()->entries.borrow()->size(), 2u);
}

TEST(OwnerScope, SnapshotText) {
  const std::source_location site = std::source_location::current();
  const std::string at = std::string(site.file_name()) + ":" + std::to_string(site.line()) + ":" +
                         std::to_string(site.column());
  struct Case {
    OwnerSnapshot snapshot;
    std::string text;
  };
  const Case cases[] = {
      {{7, std::nullopt, 2}, "component setup #7"},
      {{3, std::nullopt, 0}, "computation #3"},
      {{12, std::nullopt, 1}, "scope #12"},
      {{7, site, 2}, "component setup #7 (built by the factory at " + at + ")"},
  };
  // The third snapshot field is the kind: 0 prints as computation, 1 as scope and 2 as component
  // setup. The call site is appended when the second field holds one.
  for (const Case& c : cases) EXPECT_EQ(owner_snapshot_text(c.snapshot), c.text);

  // An explicit scope made inside a factory build takes the innermost call site.
  push_factory_build(site);
  const std::shared_ptr<ReactiveOwner> built = create_scope(OwnerKind::ComponentSetup);
  // The build must end before `plain` is created, or that scope would record the call site too.
  end_factory_build();
  // The serial is read from the scope because the number depends on how many scopes were made
  // earlier.
  EXPECT_EQ(owner_snapshot_text(built->snapshot()),
            "component setup #" + std::to_string(built->serial) + " (built by the factory at " + at + ")");
  const std::shared_ptr<ReactiveOwner> plain = create_scope(OwnerKind::Scope);
  EXPECT_EQ(plain->serial, built->serial + 1);
  EXPECT_FALSE(plain->factory_site);
}

TEST(OwnerScope, ReactiveScopeEndsItsScopeWhenTheBodyThrows) {
  // The throwing call returns no handle, so the body saves the scope here for inspection
  // afterwards.
  std::shared_ptr<ReactiveOwner> scope;
  bool cleaned = false;
  EXPECT_THROW(reactive_scope([&] {
                 scope = current_owner();
                 on_cleanup([&] { cleaned = true; });
                 throw std::runtime_error("setup failed");
               }),
               std::runtime_error);
  EXPECT_TRUE(cleaned);
  EXPECT_TRUE(scope->disposed);
  EXPECT_EQ(current_owner(), nullptr);
}

TEST(OwnerScope, ExplicitDisposeLetsACleanupFailureThroughAndKeepsTheRest) {
  std::vector<std::string> log;
  ScopeHandle handle = reactive_scope([&] {
    on_cleanup([&] { log.push_back("older"); });
    on_cleanup([] { throw std::runtime_error("cleanup failed"); });
  });
  const std::shared_ptr<ReactiveOwner> scope = handle.scope();
  // The throwing cleanup is the newer one, so it runs first and stops the teardown before "older"
  // is reached.
  EXPECT_THROW(handle.dispose(), std::runtime_error);
  EXPECT_TRUE(log.empty());
  // Two cleanups were registered; the failed one has been removed and "older" is still held.
  EXPECT_EQ(scope->entries.borrow()->size(), 1u);
  EXPECT_TRUE(ReactiveRuntime::disposal_contexts().borrow()->empty());
}

TEST(OwnerScopeDeathTest, DroppedHandleStopsWhenACleanupThrows) {
  // The statement runs in a child process, where the handle is dropped at the closing brace. The
  // expected text is matched as a regular expression against that process's error output.
  EXPECT_DEATH(
      {
        ScopeHandle handle = reactive_scope([] { on_cleanup([] { throw std::runtime_error("cleanup failed"); }); });
      },
      "vesk_ui: a cleanup threw while a scope or an effect was dropped; catch the failure inside the cleanup, or end "
      "the scope with `ScopeHandle::dispose` to receive it");
}

TEST(OwnerScope, DisposedGraphLeavesNothingBehind) {
  // Weak pointers watch the objects without keeping them alive, so a reference cycle among them
  // would show up as an unexpired pointer.
  std::weak_ptr<ReactiveNode> weak_effect, weak_inner, weak_computed;
  std::weak_ptr<ReactiveOwner> weak_child;
  {
    auto s = source(0);
    auto handle = reactive_scope([&] {
      auto doubled = vesk_ui_probe::computed([s] { return s->get() * 2; });
      weak_computed = doubled;
      auto node = effect([s, doubled, &weak_inner] {
        doubled->get();
        // Creating an effect inside a run needs an owner, which is why the outer node already has
        // a child scope when `weak_child` is taken.
        weak_inner = effect([s] { s->get(); });
      });
      weak_effect = node;
      weak_child = node->node().child_scope;
    });
    // `doubled` goes from 0 to 2, so the outer effect re-runs and `weak_inner` then points at the
    // second inner effect. The graph is thus checked after a re-run, not just after its first
    // build.
    s->set(1);
  }
  EXPECT_TRUE(weak_effect.expired());
  EXPECT_TRUE(weak_inner.expired());
  EXPECT_TRUE(weak_computed.expired());
  EXPECT_TRUE(weak_child.expired());
}

}  // namespace
