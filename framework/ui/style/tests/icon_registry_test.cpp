// The icon registry: the built-in set with its aliases, path counts and styles, registration that
// keeps a name's first definition, the one-time build under concurrent first use, and the broken
// lock after a holder left by an exception.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/ui/style/icon_registry.h"

namespace {

using namespace vesk_ui;

// The built-in set by name: each icon's paths, S stroke, FS fill and stroke, in drawing order.
struct ExpectedIcon {
  // Points at a string literal, which lives as long as the program, so the table needs no copies
  // of the names.
  const char* name;
  std::vector<std::uint32_t> styles;
};

constexpr std::uint32_t S = IconPath::kStroke;
constexpr std::uint32_t FS = IconPath::kFillAndStroke;

const std::vector<ExpectedIcon>& expected_icons() {
  // Built on the first call and kept, so the reference returned stays valid for later callers.
  static const std::vector<ExpectedIcon> icons = [] {
    std::vector<ExpectedIcon> out;
    // The groups below add up to 23 + 2 + 3 + 7 + 7 + 5 = 47 icons. An icon added to the built-in
    // set needs an entry in one of them, or the size check fails.
    for (const char* name : {"clear", "close", "x", "path", "polyline", "check", "back", "next", "prev", "heart_empty",
                             "favorite", "edit", "daily", "folder", "history", "share", "download", "book", "copy",
                             "print", "listen", "link", "focus"}) {
      out.push_back({name, {S}});
    }
    for (const char* name : {"more", "overflow"}) out.push_back({name, {FS, FS, FS}});
    for (const char* name : {"segment", "pair", "ab"}) out.push_back({name, {S, FS, FS}});
    for (const char* name : {"units", "measure", "capture", "camera", "settings", "undo", "search"}) {
      out.push_back({name, {S, S}});
    }
    for (const char* name : {"heart", "armor", "favorite_fill", "edit_fill", "daily_fill", "search_fill", "more_fill"}) {
      out.push_back({name, {FS}});
    }
    out.push_back({"level", {S, S, FS}});
    out.push_back({"food", {FS, FS}});
    out.push_back({"food_empty", {S, S, S}});
    out.push_back({"bubble", {S, FS}});
    out.push_back({"crosshair", {S, FS}});
    return out;
  }();
  return icons;
}

TEST(IconRegistry, TheBuiltInSetHasItsNamesPathCountsAndStyles) {
  const IconRegistry registry = build_builtin_icons();
  // Equal sizes, together with a successful lookup of each name listed, mean that the registry
  // holds no icon the table leaves out.
  ASSERT_EQ(expected_icons().size(), kBuiltinIconCount);
  EXPECT_EQ(registry.size(), kBuiltinIconCount);
  for (const ExpectedIcon& expected : expected_icons()) {
    const std::optional<IconDef> def = registry.lookup(expected.name);
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(def) << expected.name;
    EXPECT_EQ(def->view_box, kIconViewBox) << expected.name;
    std::vector<std::uint32_t> styles;
    for (const IconPath& path : def->paths) {
      styles.push_back(path.style);
      EXPECT_EQ(path.width, 2.0f) << expected.name;
      EXPECT_FALSE(path.data.empty()) << expected.name;
    }
    // Comparing whole vectors checks the number of paths and their order along with the styles.
    EXPECT_EQ(styles, expected.styles) << expected.name;
  }
}

TEST(IconRegistry, AliasesShareOneDrawingAndNamesAreExact) {
  const IconRegistry registry = build_builtin_icons();
  const IconDef close = *registry.lookup("close");
  EXPECT_EQ(close.paths.size(), 1u);
  EXPECT_EQ(close.paths[0].data, "M6 6 L18 18 M18 6 L6 18");
  EXPECT_EQ(*registry.lookup("x"), close);
  EXPECT_EQ(*registry.lookup("clear"), close);
  const IconDef more = *registry.lookup("more");
  EXPECT_EQ(*registry.lookup("overflow"), more);
  // Each dot is a circle of radius 1.5 drawn as two half arcs: from the centre (12, 7) the pen
  // moves left to (10.5, 7), arcs to (13.5, 7) and arcs back. The other two differ only in their
  // centres, at y 12 and 17.
  EXPECT_EQ(more.paths[0].data, "M12 7 m-1.5 0 a1.5 1.5 0 1 0 3 0 a1.5 1.5 0 1 0 -3 0");
  EXPECT_EQ(more.paths[1].data, "M12 12 m-1.5 0 a1.5 1.5 0 1 0 3 0 a1.5 1.5 0 1 0 -3 0");
  EXPECT_EQ(more.paths[2].data, "M12 17 m-1.5 0 a1.5 1.5 0 1 0 3 0 a1.5 1.5 0 1 0 -3 0");
  // Two different left chevrons.
  EXPECT_NE(*registry.lookup("back"), *registry.lookup("prev"));
  // Lookup neither folds case nor trims spaces, and an empty name finds nothing.
  EXPECT_FALSE(registry.lookup("Close"));
  EXPECT_FALSE(registry.lookup("close "));
  EXPECT_FALSE(registry.lookup(""));
}

TEST(IconRegistry, RegistrationKeepsANamesFirstDefinitionAndAddsNewNames) {
  SharedIconRegistry shared;
  const IconDef own{{{"M0 0 L24 24", IconPath::kStroke, 1.0f}}, {0, 0, 48, 48}};
  EXPECT_FALSE(shared.register_if_absent("close", own));
  // The refused call must also leave the stored drawing alone, which its return value by itself
  // would not show.
  EXPECT_EQ(shared.lookup("close")->paths[0].data, "M6 6 L18 18 M18 6 L6 18");
  EXPECT_FALSE(shared.lookup("diagonal"));
  EXPECT_TRUE(shared.register_if_absent("diagonal", own));
  EXPECT_EQ(shared.lookup("diagonal"), own);
  // Insertion itself replaces, which registration never asks for.
  IconRegistry plain = build_builtin_icons();
  plain.insert("close", own);
  EXPECT_EQ(plain.lookup("close"), own);
}

TEST(IconRegistry, TheProcessRegistryServesLookupsAndRegistrations) {
  EXPECT_EQ(lookup_icon("x"), lookup_icon("close"));
  EXPECT_FALSE(lookup_icon("Close"));
  // A new name each run, so a repeated run in one process registers afresh.
  static int runs = 0;
  const std::string name = "process-registry-test-icon-" + std::to_string(++runs);
  EXPECT_TRUE(register_icon(name, IconDef{{{"M1 1", IconPath::kFill, 0.0f}}, kIconViewBox}));
  // The name was taken by the line above, so even an empty definition is refused.
  EXPECT_FALSE(register_icon(name, IconDef{}));
  SharedIconRegistry::Locked locked = icon_registry();
  // The test that breaks a lock uses a registry of its own, so the one shared by the process stays
  // usable here whatever the order of the tests.
  EXPECT_FALSE(locked.poisoned);
  EXPECT_TRUE(await_icon_registry(locked).guard->contains(name));
}

TEST(IconRegistry, ThreadsUsingItFirstAtOnceBuildItOnce) {
  std::atomic<int> builds{0};
  SharedIconRegistry shared([&builds] {
    // The counter is atomic because the builder runs on whichever thread gets there first.
    builds.fetch_add(1);
    return build_builtin_icons();
  });
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      // Each thread reports in and then spins until all eight have, so that the first lookups come
      // as close together as possible. Without this, an early thread could finish the build before
      // the others start.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      if (shared.lookup("check")) found.fetch_add(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(builds.load(), 1);
  EXPECT_EQ(found.load(), kThreads);
}

TEST(IconRegistry, AHolderLeavingByAnExceptionBreaksTheLock) {
  SharedIconRegistry shared;
  // Shows that the name can be found before the lock breaks, so the failed lookup below is due to
  // the broken lock alone.
  ASSERT_TRUE(shared.lookup("close"));
  try {
    // Declared inside the try block, so that unwinding destroys it while the exception is in
    // flight.
    SharedIconRegistry::Locked locked = shared.lock();
    locked.guard->insert("half", IconDef{});
    throw std::runtime_error("failed while holding the registry");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(shared.lock().poisoned);
  // Once the lock is broken, lookup reports a built-in icon as absent and registration adds
  // nothing, instead of throwing.
  EXPECT_FALSE(shared.lookup("close"));
  EXPECT_FALSE(shared.register_if_absent("new", IconDef{}));
  EXPECT_FALSE(shared.lock().guard->contains("new"));
}

}  // namespace
