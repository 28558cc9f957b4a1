// Signals: the slot life cycle, the use-after-dispose diagnostic, writes, computed Signals and the
// setup guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/panic_hook.h"
#include "framework/ui/factory_build.h"
#include "framework/ui/owner.h"
#include "framework/ui/runtime.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/signal.h"

namespace {
// Declared ahead so that the specialization below can name it. The unnamed namespace is closed in
// between because an explicit specialization has to stand in a namespace that encloses its
// template.
struct Accent;
}  // namespace

template <>
struct vesk::TypeName<Accent> : vesk::NamedAs<"vesk_ui::tests::Accent"> {};

namespace {

using namespace vesk_ui;

struct Accent final : ContextValue {
  explicit Accent(std::string name) : name(std::move(name)) {}
  vesk::TypeIdentity type_identity() const override { return vesk::type_identity<Accent>(); }
  std::string name;
};

// A Signal is only a handle, a 32-bit index and a 32-bit generation (4 + 4 = 8 bytes), whatever
// its value type. The value lives in the cell that the slot leads to.
static_assert(sizeof(Signal<bool>) == 8);
static_assert(sizeof(Signal<std::string>) == 8);

// The text as a POSIX extended regular expression matching exactly it.
std::string literally(std::string_view text) {
  // EXPECT_DEATH takes a regular expression, and source paths and messages contain dots and
  // parentheses. For example, `a.cpp (x)` becomes `a\.cpp \(x\)`.
  std::string pattern;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

std::size_t remembered_count() { return signal_slots().borrow()->disposed_record.size(); }

bool on_free_list(std::uint32_t index) {
  // The borrow is kept in a variable so that it covers the whole search, including the comparison
  // with `end()`.
  const auto table = signal_slots().borrow();
  return std::find(table->free_list.begin(), table->free_list.end(), index) != table->free_list.end();
}

// --- the slot life cycle, as a table ---------------------------------------------------------

void reuse_gives_the_same_index_one_generation_on() {
  Signal<int> first(1);
  dispose_signal(first.index(), first.generation());
  // The freed slot is taken again, so the index repeats. The generation one higher is what tells
  // the old handle from the new one.
  Signal<int> second(2);
  EXPECT_EQ(second.index(), first.index());
  EXPECT_EQ(second.generation(), first.generation() + 1);
  EXPECT_EQ(second.get_untracked(), 2);
}

void disposing_twice_records_and_bumps_once() {
  Signal<int> signal(1);
  dispose_signal(signal.index(), signal.generation());
  // Measured just before the second call and not compared with 1, since tests that run on the same
  // thread share the slot table and its record.
  const std::size_t remembered = remembered_count();
  // The handle is stale by now, so this call must leave the table alone. A second bump would show
  // below as a generation 2 higher instead of 1.
  dispose_signal(signal.index(), signal.generation());
  EXPECT_EQ(remembered_count(), remembered);
  Signal<int> next(2);
  EXPECT_EQ(next.index(), signal.index());
  EXPECT_EQ(next.generation(), signal.generation() + 1);
}

void slot_at_the_last_generation_is_retired() {
  Signal<int> signal(1);
  constexpr std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  // Generation 4294967295 has no successor: one more would wrap to 0 and let very old handles
  // match again. The test sets it directly instead of disposing the slot billions of times.
  set_signal_generation_for_test(signal.index(), last);
  // `signal` still carries its first generation and no longer matches the slot, so reading and
  // disposing need a handle built with the forced one.
  const Signal<int> aged = Signal<int>::from_parts(signal.index(), last);
  EXPECT_EQ(aged.get_untracked(), 1);
  dispose_signal(aged.index(), aged.generation());
  EXPECT_FALSE(on_free_list(aged.index()));
  // With the slot kept off the free list, the next Signal has to come from a different one.
  Signal<int> next(2);
  EXPECT_NE(next.index(), aged.index());
}

void signal_without_an_owner_is_never_disposed() {
  // The case depends on this: with an owner current, the Signal would be registered there and go
  // with it. The scope opened and dropped below must not affect it either.
  ASSERT_EQ(current_owner(), nullptr);
  Signal<int> lasting(5);
  { auto scope = reactive_scope([] {}); }
  EXPECT_EQ(lasting.get_untracked(), 5);
  EXPECT_FALSE(lasting.cell()->node().disposed);
}

void owned_signal_goes_with_its_scope() {
  std::optional<Signal<int>> owned;
  auto scope = reactive_scope([&] { owned.emplace(3); });
  // The cell is fetched while the handle is still valid, since a disposed handle no longer leads
  // to it. Holding it lets the checks see that the node was marked and the value dropped.
  const auto cell = owned->cell();
  scope.dispose();
  EXPECT_TRUE(cell->node().disposed);
  EXPECT_FALSE(cell->value.has_value());
  EXPECT_TRUE(on_free_list(owned->index()));
}

struct LifeCase {
  const char* name;
  void (*check)();
};
// GoogleTest finds this overload by argument lookup and prints the case's name in its output
// instead of the struct's raw bytes.
void PrintTo(const LifeCase& c, std::ostream* out) { *out << c.name; }

class SignalSlotLife : public ::testing::TestWithParam<LifeCase> {};
TEST_P(SignalSlotLife, FollowsTheTable) { GetParam().check(); }
// The last argument turns each case's name into the test's suffix, as in
// `Cases/SignalSlotLife.FollowsTheTable/Reuse`. The names must therefore be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, SignalSlotLife,
                         ::testing::Values(LifeCase{"Reuse", reuse_gives_the_same_index_one_generation_on},
                                           LifeCase{"DisposeTwice", disposing_twice_records_and_bumps_once},
                                           LifeCase{"Retired", slot_at_the_last_generation_is_retired},
                                           LifeCase{"NoOwner", signal_without_an_owner_is_never_disposed},
                                           LifeCase{"Owned", owned_signal_goes_with_its_scope}),
                         [](const auto& info) { return std::string(info.param.name); });

// Built before the runtime on a fresh thread, so torn down after the Signal table.
struct SignalThreadExit {
  std::function<void()> action;
  ~SignalThreadExit() {
    if (action) action();
  }
};
thread_local SignalThreadExit signal_thread_exit;

TEST(SignalSlots, DisposeAfterTheTableIsGoneDoesNothing) {
  std::atomic<bool> ran = false;
  std::thread thread([&] {
    // This has to come before the first Signal on the thread: thread-locals are destroyed in the
    // reverse order of their construction, so the action then runs once the table is gone.
    signal_thread_exit.action = [&] {
      // The call must return quietly; `ran` is set only if it does.
      dispose_signal(0, 0);
      ran = true;
    };
    Signal<int> signal(1);
  });
  thread.join();
  EXPECT_TRUE(ran.load());
}

// --- the use-after-dispose diagnostic -------------------------------------------------------

const std::string prefix(signal_use_after_dispose_text);

TEST(SignalDiagnosticDeathTest, KeptBeyondItsComponent) {
  // The site is captured here and passed in explicitly, so that the expected message can be built
  // from the same value.
  const std::source_location site = std::source_location::current();
  std::optional<Signal<bool>> kept;
  ScopeHandle setup(create_scope(OwnerKind::ComponentSetup));
  {
    // The scope is the current owner only inside this block, so the Signal belongs to it while the
    // rest of the test runs without it.
    CurrentOwnerSwap swap(OwnerScope{setup.scope()});
    kept.emplace(true, site);
  }
  // The text is built before the scope is disposed. It appears twice in the message because the
  // same scope created and disposed the Signal.
  const std::string owner = "component setup #" + std::to_string(setup.scope()->serial);
  setup.dispose();
  EXPECT_DEATH(kept->get_untracked(), literally(prefix + ": Signal<bool> created at " + source_site_text(site) +
                                                " in " + owner + ", disposed by " + owner));
}

TEST(SignalDiagnosticDeathTest, DisposedByTheReRunOfItsComputation) {
  const std::source_location site = std::source_location::current();
  Signal<int> trigger(0);
  std::optional<Signal<std::string>> first;
  std::uint64_t serial = 0;
  auto scope = reactive_scope([&] {
    effect([&] {
      trigger.get();
      Signal<std::string> made("x", site);
      // Each run makes a new Signal, and only the first one is kept. The second run disposes it
      // before making its own.
      if (!first) first = made;
      // Inside the run the current owner is the computation itself. Both runs store the same
      // serial, so the value read after the loop of runs names creator and disposer alike.
      serial = current_owner()->serial;
    });
  });
  // The effect has already run again when `set` returns, so `first` is stale from here on.
  trigger.set(1);
  const std::string owner = "computation #" + std::to_string(serial);
  EXPECT_DEATH(first->get_untracked(), literally(prefix + ": Signal<std::string> created at " +
                                                 source_site_text(site) + " in " + owner + ", disposed by " + owner));
}

TEST(SignalDiagnosticDeathTest, ReusedSlotDescribesTheFirstSignal) {
  const std::source_location first_site = std::source_location::current();
  std::optional<Signal<float>> first;
  auto scope = reactive_scope([&] { first.emplace(1.0f, first_site); });
  scope.dispose();
  Signal<float> second(2.0f);
  ASSERT_EQ(second.index(), first->index());
  // The slot now holds `second`, and the write must stop instead of storing 3 there. The text
  // describes `first`, so the record is looked up by generation as well as index. It ends at the
  // `#` because the serial is not known here, and a partial match is enough.
  EXPECT_DEATH(first->set(3.0f),
               literally(prefix + ": Signal<float> created at " + source_site_text(first_site) + " in scope #"));
}

TEST(SignalDiagnosticDeathTest, ValidHandleReadAsAnotherType) {
  Signal<bool> flag(true);
  // Index and generation both match a live slot, so only the difference in value type can stop the
  // read.
  const auto misread = Signal<std::string>::from_parts(flag.index(), flag.generation());
  // Nothing was disposed, so no record exists to give a site or an owner. The newline proves that
  // the message ends after the site.
  EXPECT_DEATH(misread.get_untracked(),
               literally(prefix + ": Signal<std::string> created at an unknown site") + "\n");
}

TEST(SignalDiagnosticDeathTest, ForgottenAfter4097Disposals) {
  std::optional<Signal<int>> first;
  auto scope = reactive_scope([&] { first.emplace(0); });
  scope.dispose();
  // Together with the disposal of `first` this makes `remembered_disposals` + 1, one more than is
  // kept, so the oldest record, that of `first`, is dropped.
  for (std::size_t i = 0; i < remembered_disposals; ++i) {
    Signal<int> filler(1);
    dispose_signal(filler.index(), filler.generation());
  }
  EXPECT_DEATH(first->get_untracked(), literally(prefix + ": Signal<std::int32_t> created at an unknown site") + "\n");
}

TEST(SignalDiagnosticDeathTest, OwnerBuiltByAFactoryNamesTheFactory) {
  const std::source_location factory = std::source_location::current();
  std::optional<Signal<bool>> kept;
  // The scope has to be created between this call and `end_factory_build` to be linked to the
  // factory. The link outlasts the build, as the scope is disposed only afterwards.
  push_factory_build(factory);
  auto scope = reactive_scope([&] { kept.emplace(false); });
  end_factory_build();
  scope.dispose();
  EXPECT_DEATH(kept->get_untracked(),
               literally(", disposed by scope #") + "[0-9]+" +
                   literally(" (built by the factory at " + source_site_text(factory) + ")") + "\n");
}

// The hook runs on the stopping thread before the abort; the failure record is there for it.
void report_last_failure(const vesk::PanicReport&) {
  const std::optional<SignalFailure> failure = last_signal_failure();
  std::fprintf(stderr, "last failure: %s, site %s\n", failure ? failure->type_name.c_str() : "none",
               failure && failure->site_text ? "known" : "unknown");
}

TEST(SignalDiagnosticDeathTest, RecordsTheFailureBeforeStopping) {
  Signal<bool> flag(true);
  const auto misread = Signal<std::vector<std::string>>::from_parts(flag.index(), flag.generation());
  // The statement runs in a child process, so the hook installed in it does not reach the other
  // tests.
  EXPECT_DEATH(
      {
        vesk::set_panic_hook(report_last_failure);
        misread.get_untracked();
      },
      "last failure: std::vector<std::string>, site unknown");
}

TEST(SignalDiagnostic, MessageFromItsPieces) {
  SignalFailure failure{"a.cpp:1:2", "component setup #7", "component setup #7", "bool"};
  EXPECT_EQ(signal_use_after_dispose_message(failure),
            prefix + ": Signal<bool> created at a.cpp:1:2 in component setup #7, disposed by component setup #7");
  // Missing owners drop their whole phrase, while a missing site is replaced by "an unknown site".
  EXPECT_EQ(signal_use_after_dispose_message({std::nullopt, std::nullopt, std::nullopt, "u64"}),
            prefix + ": Signal<u64> created at an unknown site");
}

// --- writes ---------------------------------------------------------------------------------

TEST(SignalWrite, EqualSetChangesNothingAndUpdateAlwaysNotifies) {
  Signal<std::string> text("same");
  int runs = 0;
  auto scope = reactive_scope([&] {
    effect([&] {
      text.get();
      ++runs;
    });
  });
  const auto cell = text.cell();
  const std::uint64_t writes = cell->write_count;
  const std::uint64_t version = runtime_counters().version_counter;
  text.set("same");
  EXPECT_EQ(cell->write_count, writes);
  EXPECT_EQ(runtime_counters().version_counter, version);
  EXPECT_EQ(runs, 1);
  // The function changes nothing, but `update` does not compare values: it counts a write and
  // wakes the effect anyway.
  text.update([](std::string&) {});
  EXPECT_EQ(cell->write_count, writes + 1);
  EXPECT_EQ(runs, 2);
  text.set("other");
  EXPECT_EQ(runs, 3);
}

TEST(SignalWrite, SettingAnotherSignalInsideAReaderIsAllowed) {
  Signal<int> a(1), b(0);
  // Only `a` is borrowed while its reader runs, so `b` can be written: 1 + 1 = 2.
  a.with([&](const int& value) { b.set(value + 1); });
  EXPECT_EQ(b.get_untracked(), 2);
}

TEST(SignalWriteDeathTest, WritingTheSignalInsideItsOwnReaderStops) {
  Signal<int> a(1);
  EXPECT_DEATH(a.with([&](const int& value) { a.set(value + 1); }), literally(signal_written_during_with_message));
  EXPECT_DEATH(a.with([&](const int&) { a.update([](int& v) { ++v; }); }),
               literally(signal_update_during_with_message));
}

// --- computed Signals -----------------------------------------------------------------------

TEST(ComputedSignal, ComputedOnFirstReadAndOncePerChange) {
  Signal<int> base(2);
  int runs = 0;
  const Signal<int> doubled = computed([&] {
    ++runs;
    return base.get() * 2;
  });
  // Creating the computed Signal runs nothing; the first read does, and the second one returns the
  // stored 4.
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(doubled.get(), 4);
  EXPECT_EQ(doubled.get(), 4);
  EXPECT_EQ(runs, 1);
  base.set(3);
  // The write only makes the result stale. With no effect to pull it, the closure waits for the
  // next read, and an untracked read is enough.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(doubled.get_untracked(), 6);
  EXPECT_EQ(runs, 2);
}

TEST(ComputedSignal, DiamondAndDroppedBranchThroughSignals) {
  Signal<int> source(1);
  Signal<bool> use_left(true);
  int runs = 0, seen = 0;
  std::optional<Signal<int>> kept_left;
  auto scope = reactive_scope([&] {
    const Signal<int> left = computed([&] { return source.get() + 1; });
    const Signal<int> right = computed([&] { return source.get() * 10; });
    kept_left = left;
    effect([&, left, right] {
      ++runs;
      seen = use_left.get() ? left.get() + right.get() : right.get();
    });
  });
  // With `source` at 1, `left` is 2 and `right` is 10, so 12. With 2 they are 3 and 20, so 23, and
  // the effect runs once for that write although both of its inputs changed.
  EXPECT_EQ(seen, 12);
  source.set(2);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(seen, 23);
  EXPECT_FALSE(kept_left->cell()->node().observers.borrow()->empty());
  use_left.set(false);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(seen, 20);
  // The branch not taken no longer links the effect to `left`.
  EXPECT_TRUE(kept_left->cell()->node().observers.borrow()->empty());
}

TEST(ComputedSignalDeathTest, ReadingItselfStopsOnTheFirstRead) {
  // The closure can refer to `self` before it holds a Signal because `computed` does not run it.
  // The first `get` does, and it comes back to the computation still in progress.
  EXPECT_DEATH(
      {
        std::optional<Signal<int>> self;
        self.emplace(computed([&] { return self->get() + 1; }));
        self->get();
      },
      literally(reactive_cycle_message));
}

// --- the setup guard ------------------------------------------------------------------------

// A Component setup in progress for the lifetime of the value.
struct InSetup {
  // Push and pop are tied to the object's lifetime so that the setup stack stays balanced when the
  // block ends.
  InSetup() { push_setup_scope(std::make_shared<SetupScope>()); }
  ~InSetup() { pop_setup_scope(); }
};

TEST(SetupGuard, ReadsInsideComputationsOfASetupPass) {
  Signal<int> value(4);
  int seen = 0;
  std::optional<ScopeHandle> scope;
  {
    InSetup setup;
    // An untracked read is allowed in a setup body, unlike `get`.
    EXPECT_EQ(value.get_untracked(), 4);
    // The handle is declared outside the block, so the effect outlives the setup and still follows
    // the write of 5 below, giving 6.
    scope.emplace(reactive_scope([&] {
      const Signal<int> plus = computed([&] { return value.get() + 1; });
      // Its first run happens here, while the setup is still on the stack.
      effect([&, plus] { seen = plus.get(); });
    }));
  }
  EXPECT_EQ(seen, 5);
  value.set(5);
  EXPECT_EQ(seen, 6);
  // Outside any setup the guard never fires.
  EXPECT_EQ(value.get(), 5);
  EXPECT_EQ(sample(value), 5);
}

TEST(SetupGuardDeathTest, DirectReadsInASetupBodyStop) {
  Signal<int> value(4);
  EXPECT_DEATH(
      {
        InSetup setup;
        value.get();
      },
      literally("vesk_ui::Signal::with: forbidden during Component setup: the value would go stale; pass the Signal "
                "to a binding or read it inside computed/effect"));
  // `sample` is guarded too, with a message of its own.
  EXPECT_DEATH(
      {
        InSetup setup;
        sample(value);
      },
      literally(sample_guard_message));
}

TEST(SetupArenaDeathTest, NoArenaInstalledStops) {
  EXPECT_DEATH(current_setup_arena(), literally(no_setup_arena_message));
}

TEST(SetupArena, InstallPutsThePreviousBack) {
  auto outer = std::make_shared<SetupArena>(), inner = std::make_shared<SetupArena>();
  SetupArenaInstall first(outer);
  {
    SetupArenaInstall second(inner);
    EXPECT_EQ(current_setup_arena(), inner);
  }
  // Leaving the block destroyed `second`, which put back the arena that was installed before it.
  EXPECT_EQ(current_setup_arena(), outer);
}

// --- context frames -------------------------------------------------------------------------

TEST(ContextFrames, InnerValueHidesTheOuterUntilPopped) {
  EXPECT_EQ(find_context<Accent>(), nullptr);
  ContextFrame outer, inner;
  outer[vesk::type_identity<Accent>()] = std::make_shared<Accent>("outer");
  inner[vesk::type_identity<Accent>()] = std::make_shared<Accent>("inner");
  push_context_frame(outer);
  // A frame without the type does not end the search: the lookup goes on to the frame beneath and
  // still finds "outer".
  push_context_frame(ContextFrame{});
  EXPECT_EQ(find_context<Accent>()->name, "outer");
  push_context_frame(inner);
  EXPECT_EQ(find_context<Accent>()->name, "inner");
  pop_context_frame();
  EXPECT_EQ(find_context<Accent>()->name, "outer");
  // Three pushes need three pops, or a leftover frame would be visible to later tests on this
  // thread.
  pop_context_frame();
  pop_context_frame();
  EXPECT_EQ(find_context<Accent>(), nullptr);
}

}  // namespace
