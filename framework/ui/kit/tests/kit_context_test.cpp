// The kit's services from the UI runtime: the recipe in force, runtime scope names, component
// source identifiers, the default environment, the kit's typed Signals and the region projection.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/ui/component/tests/tree_fixture.h"
#include "framework/ui/kit/component_source.h"
#include "framework/ui/kit/kit_context.h"
#include "framework/ui/kit/kit_signals.h"
#include "framework/ui/kit/region_projection.h"
#include "framework/ui/owner_lifecycle.h"

namespace vesk_ui::kit {
namespace {

// A recipe of the application's own, told apart by its mark.
class MarkedRecipe final : public KitRecipe {
 public:
  explicit MarkedRecipe(std::string mark) : mark_(std::move(mark)) {}
  void hook() const override {}
  // Ignores variant and state and writes the mark into the element's label. mark_of reads it back
  // from there, so a test can tell which recipe did the styling.
  Element style(std::uint8_t, const RecipeState&, Element element) const override {
    return Element::label(std::move(element), mark_);
  }
  Element switch_visual(std::string name, const RecipeState&) const override {
    return Element::label(Element::with_name(std::move(name)), mark_);
  }

 private:
  std::string mark_;
};

// Ties one context frame to a C++ scope. The destructor pops the frame even when an ASSERT returns
// early from the test, and nested objects pop in reverse order of construction, as a stack
// requires.
struct FramePush {
  explicit FramePush(ContextFrame frame) { push_context_frame(std::move(frame)); }
  ~FramePush() { pop_context_frame(); }
};

ContextFrame recipe_frame(SharedRecipe recipe) {
  ContextFrame frame;
  provide_recipe(frame, std::move(recipe));
  return frame;
}

// Styles a default element with variant 0 and reads its label. A MarkedRecipe("outer") gives
// "outer"; the built-in recipe sets no label there and gives nullopt, which the first test uses to
// tell the two apart.
std::optional<std::string> mark_of(const KitRecipe& recipe) {
  return recipe.style(0, RecipeState{}, Element::default_element()).style.label();
}

TEST(KitContext, TheInnermostProvidedRecipeWinsAndWithoutOneEachCallMakesItsOwn) {
  const SharedRecipe outer = std::make_shared<const MarkedRecipe>("outer");
  const SharedRecipe inner = std::make_shared<const MarkedRecipe>("inner");
  {
    const FramePush first(recipe_frame(outer));
    // A frame without a recipe lies above the one that has it, so the lookup must pass over it and
    // go on outwards instead of stopping at the top frame.
    const FramePush unrelated(vesk_ui::testing::frame_with(vesk_ui::testing::label("not a recipe")));
    // Shared pointers compare by address, so this asks for the very object that was provided, not
    // for a recipe that behaves alike.
    EXPECT_EQ(kit_context(), outer);
    const FramePush second(recipe_frame(inner));
    EXPECT_EQ(kit_context(), inner);
  }
  // Both frames were popped at the end of the block above, so these two calls find no provider.
  // The results are held at the same time, so differing addresses do prove two separate objects.
  const SharedRecipe a = kit_context();
  const SharedRecipe b = kit_context();
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(dynamic_cast<const BuiltInRecipe*>(a.get()), nullptr);
  EXPECT_EQ(mark_of(*a), std::nullopt);
}

// A value stored under the recipe's identity that reports another identity ends the search: the
// built-in recipe stands in, even though an outer frame provides one.
struct Impostor final : ContextValue {
  // Reports the identity of Label, while the test below files the value under the identity of
  // RecipeContextValue.
  vesk::TypeIdentity type_identity() const override { return vesk::type_identity<vesk_ui::testing::Label>(); }
};

TEST(KitContext, AValueReportingAnotherIdentityEndsTheSearch) {
  const FramePush outer(recipe_frame(std::make_shared<const MarkedRecipe>("outer")));
  ContextFrame frame;
  // Writes the frame's map directly instead of going through provide_recipe, because that is how
  // the key and the identity reported by the value can be made to disagree.
  frame[vesk::type_identity<RecipeContextValue>()] = std::make_shared<const Impostor>();
  const FramePush inner(std::move(frame));
  // The outer frame holds a valid "outer" recipe, so a search that merely skipped the mismatched
  // value would return a MarkedRecipe and this cast would give null.
  EXPECT_NE(dynamic_cast<const BuiltInRecipe*>(kit_context().get()), nullptr);
}

TEST(RuntimeScopeName, CountsPerFrameAndIsAbsentWithoutOne) {
  // With no frame on the stack there is no counter to take from. The call also leaves no trace:
  // the first name under the outer frame below is still number 0.
  EXPECT_EQ(next_runtime_scope_name(), std::nullopt);
  const FramePush outer(ContextFrame{});
  EXPECT_EQ(next_runtime_scope_name(), "@runtime:0");
  EXPECT_EQ(next_runtime_scope_name(), "@runtime:1");
  {
    // A new frame starts its own count at 0, so the same name can occur in two frames at once.
    // Names from here are unique within one frame, not across the stack.
    const FramePush inner(ContextFrame{});
    EXPECT_EQ(next_runtime_scope_name(), "@runtime:0");
  }
  // The outer frame kept its own count.
  EXPECT_EQ(next_runtime_scope_name(), "@runtime:2");
}

// A context value that asks for a runtime name while the frame stack is being searched.
struct Reentrant final : ContextValue {
  // find_context calls this while it holds its borrow of the frame stack. Taking a runtime name
  // advances a counter in that same stack and so needs a write borrow, which is refused by ending
  // the process.
  vesk::TypeIdentity type_identity() const override {
    (void)next_runtime_scope_name();
    return vesk::type_identity<vesk_ui::testing::Label>();
  }
};

TEST(RuntimeScopeNameDeathTest, ANestedBorrowOfTheFrameStackStops) {
  // The statement runs in a child process, so its end and the frame it pushed do not touch this
  // process. The text is matched as a pattern against what the child wrote to standard error.
  EXPECT_DEATH(
      {
        const FramePush frame(vesk_ui::testing::frame_with(std::make_shared<const Reentrant>()));
        (void)find_context(vesk::type_identity<vesk_ui::testing::Label>());
      },
      "a guarded cell was borrowed for writing while another borrow of it was active");
}

// Two lower-case digits per byte, keeping a leading zero: a byte of 10 becomes "0a". The 16 bytes
// of an identifier therefore give 32 characters, as in the expected strings below.
std::string hex(const vesk_identity::Id128& id) {
  std::string out;
  for (const std::uint8_t byte : id.bytes) out += fmt::format("{:02x}", byte);
  return out;
}

// The expected values are fixed, so a change to the package name, the version or any step of the
// derivation fails here even if the function still agrees with itself.
TEST(ComponentSourceId, MatchesTheDerivationComputedWithB3sumAndTellsSourcesApart) {
  // Computed outside the program: digests A ("vesk.pkg") and B ("vesk.mfst") of "murmel-app" and
  // "0.1.1" hashed with b3sum, the 82-byte package part built from them, then the four-part input
  // of "vesk.component.source" hashed with b3sum and cut to 16 bytes.
  EXPECT_EQ(hex(component_source_id("murmel_app::ui::settings::History")), "6fcdd477e5d88be78db79a57b4632067");
  // Differs from the path above in its last segment alone, which is enough for an unrelated
  // identifier.
  EXPECT_EQ(hex(component_source_id("murmel_app::ui::settings::Dictionary")), "847c1a5b219b81393cc512d67a4e72b5");
  // The same path asked for twice gives the same identifier, so nothing from an earlier call
  // enters the result.
  EXPECT_EQ(component_source_id("murmel_app::ui::settings::History"),
            component_source_id("murmel_app::ui::settings::History"));
}

TEST(DefaultEnvironment, IsTheUndeterminedLocaleOnA1280By720Viewport) {
  const EnvironmentSnapshot environment = default_environment();
  // "und" and "ZZ" are the standard codes for an undetermined language and an unknown region.
  EXPECT_EQ(environment.locale.language, "und");
  EXPECT_EQ(environment.locale.region, "ZZ");
  EXPECT_EQ(environment.locale.calendar, "iso8601");
  EXPECT_EQ(environment.locale.numbering_system, "latn");
  EXPECT_FALSE(environment.locale.right_to_left);
  EXPECT_EQ(environment.viewport.width, 1280u);
  EXPECT_EQ(environment.viewport.height, 720u);
  EXPECT_EQ(environment.viewport.scale_factors, (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(environment.accessibility.preference, "no_preference");
  EXPECT_EQ(environment.stamp, 0u);
  EXPECT_EQ(environment.revision, 0u);
  EXPECT_TRUE(environment.sources.empty());
  EXPECT_TRUE(environment.reported_kinds.empty());
  // The locale can also be had on its own; comparing the two keeps them from drifting apart.
  EXPECT_EQ(default_locale(), environment.locale);
}

// Writes `same` (equal to the initial value) and then `different` to a fresh Signal and counts how
// often an observer of it reruns.
template <class T>
void expect_only_a_change_notifies(const char* what, T initial, T same, T different) {
  Signal<T> signal(std::move(initial));
  int runs = 0;
  // The observer's value is its own run count. Reading the Signal through `with` is what
  // subscribes it, and the empty callback shows that the read itself counts, whatever is done with
  // the value.
  const Signal<int> observer = computed([&] {
    signal.with([](const T&) {});
    return ++runs;
  });
  // Baseline of one run. The count is read through the observer and not from `runs`, so the check
  // holds whether a rerun happens at the write or at the next read.
  EXPECT_EQ(observer.get_untracked(), 1) << what;
  signal.set(std::move(same));
  EXPECT_EQ(observer.get_untracked(), 1) << what << ": an equal write notifies nobody";
  signal.set(std::move(different));
  EXPECT_EQ(observer.get_untracked(), 2) << what << ": a different write notifies";
}

TEST(KitSignals, AnEqualWriteNotifiesNobodyAndADifferentOneNotifies) {
  expect_only_a_change_notifies<std::uint8_t>("byte", 3, 3, 4);
  expect_only_a_change_notifies<bool>("flag", true, true, false);
  expect_only_a_change_notifies<std::string>("text", "menu", std::string("menu"), "menus");
  // An absent text and a present but empty one are different values, so going from nullopt to ""
  // must notify.
  expect_only_a_change_notifies<std::optional<std::string>>("optional text", std::nullopt, std::nullopt, "");
  // The changed list has the same length and the same first entry, so comparing sizes would not be
  // enough.
  expect_only_a_change_notifies<std::vector<std::string>>("text list", {"a", "b"}, {"a", "b"}, {"a", "bb"});
  Anchor anchor;
  anchor.target = "button";
  anchor.gap = 4.0f;
  // `moved` differs from `anchor` in `side` alone, so that field has to take part in the
  // comparison.
  Anchor moved = anchor;
  moved.side = 1;
  expect_only_a_change_notifies<std::optional<Anchor>>("anchor", anchor, anchor, moved);
  // Callbacks compare by pointer. The third argument below does the same nothing as this one but
  // is another object, so writing it notifies.
  const SharedCallback callback = std::make_shared<const std::function<void()>>([] {});
  expect_only_a_change_notifies<SharedCallback>("callback", callback, callback,
                                                std::make_shared<const std::function<void()>>([] {}));
  EnvironmentSnapshot environment = default_environment();
  EnvironmentSnapshot reported = environment;
  // Stamp and revision stay as they were; one entry in `sources` is enough to make the snapshot
  // different.
  reported.sources["locale"] = "host";
  expect_only_a_change_notifies<EnvironmentSnapshot>("environment", environment, environment, reported);
}

TEST(KitSignalsDeathTest, AWriteDuringWithStops) {
  EXPECT_DEATH(
      {
        const TextSignal value(std::string("a"));
        value.with([&](const std::string&) { value.set("b"); });
      },
      "vesk_ui::Signal: written while a `with` borrow of the same Signal is still active; finish the borrow before "
      "writing");
  EXPECT_DEATH(
      {
        const EnvironmentSignal environment(default_environment());
        environment.with([&](const EnvironmentSnapshot& current) {
          // The snapshot arrives as a const reference, so the change is made on a copy. The `set`
          // that follows still runs inside the `with` callback, which is what stops the process.
          EnvironmentSnapshot changed = current;
          changed.revision = 1;
          environment.set(changed);
        });
      },
      "written while a `with` borrow of the same Signal is still active");
}

// The base fixture supplies the `arena` in which the test inserts its owners.
class KitRegionProjection : public vesk_ui::testing::TreeTest {};

TEST_F(KitRegionProjection, ASuccessDisposesTheReplacedContentAndAFailureKeepsIt) {
  // Stands for what the region shows before the projection. It goes in as the last of the inputs,
  // and a successful projection removes it from the arena.
  const OwnerId old_content = insert_owner(arena, "old content", true);
  const std::vector<std::uint64_t> path{2, 5};
  auto projected =
      project_region(vesk_ui::testing::component("Card", [] { return vesk_ui::testing::text("card"); }), path,
                     RegionProjectionInputs{arena, std::nullopt, ContextFrame{}, old_content});
  // A fatal check, because the lines after it dereference the result.
  ASSERT_TRUE(projected) << to_string(projected.error());
  EXPECT_EQ(projected->element.name_text(), "Card");
  EXPECT_EQ(projected->pending_mounts.size(), 1u);
  EXPECT_FALSE(arena.lookup(old_content)) << "the replaced content is gone";
  EXPECT_EQ(path, (std::vector<std::uint64_t>{2, 5})) << "the caller's path is copied, not changed";

  // The first owner is gone after the success above, so the failing case needs a live one of its
  // own.
  const OwnerId shown = insert_owner(arena, "shown", true);
  // The component throws a std::string, not a std::exception. The projection still catches it and
  // hands back an error result instead of letting it escape to the caller.
  auto failed = project_region(
      vesk_ui::testing::component("Broken", []() -> Element { throw std::string("broken"); }), path,
      RegionProjectionInputs{arena, std::nullopt, ContextFrame{}, shown});
  ASSERT_FALSE(failed);
  EXPECT_TRUE(arena.lookup(shown)) << "a failed projection leaves what is shown";
}

}  // namespace
}  // namespace vesk_ui::kit
