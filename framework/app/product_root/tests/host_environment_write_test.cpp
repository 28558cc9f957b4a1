/*
 * Checks how host values such as reduced motion, locale and viewport get into the environment of a
 * product root, and what follows from a write. The fixture tests go through the apply functions,
 * which compare the process-wide state with what was last applied and then write the linked roots
 * and ask their windows to redraw. The other tests call write_host_environment directly with a
 * target, a value and a revision. Revisions count separately for each group of values, while the
 * root's environment revision counts accepted writes across the groups.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/product_root/host_environment.h"
#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/reduced_motion.h"
#include "framework/app/product_root/ui_host.h"

namespace vesk_app {
namespace {

// A group already at this revision has no higher one to go to, so storing it in `revisions` forces
// the next write of that group to be refused.
constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();

// Two windows with their redraw counts, and the process-wide states put back afterwards.
class EnvironmentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_reduced_motion_state_for_test();
    set_system_locale(std::nullopt);
    for (std::size_t i = 0; i < 2; ++i) {
      // Each root is held by pointer, so the raw pointers in the links stay valid when the vector
      // grows.
      roots.push_back(std::make_unique<ProductRoot>(product_root_new("App" + std::to_string(i))));
      links.push_back(HostWindowLink{roots.back().get(), [this, i] { ++redraws[i]; }});
    }
  }
  void TearDown() override {
    reset_reduced_motion_state_for_test();
    set_system_locale(std::nullopt);
  }

  void set_reduce_motion(bool on) {
    // Two steps are needed: the source holds the setting, and the refresh reads it into the
    // process-wide state that apply_reduced_motion looks at.
    source.set(on);
    refresh_reduced_motion(source);
  }

  InProcessReducedMotionSource source;
  std::vector<std::unique_ptr<ProductRoot>> roots;
  std::vector<HostWindowLink> links;
  std::array<int, 2> redraws{};
  HostEnvironmentApplyState applied;
};

TEST_F(EnvironmentFixture, ReducedMotionToggledBackBeforeAFrameAppliesNothing) {
  set_reduce_motion(true);
  set_reduce_motion(false);
  // Only the state at the time of the apply counts. It is off again, as it was at the start, so no
  // revision is used and no window redraws.
  apply_reduced_motion(applied, links);
  EXPECT_EQ(redraws, (std::array<int, 2>{0, 0}));
  EXPECT_FALSE(roots[0]->environment.revisions.contains("accessibility"));
}

TEST_F(EnvironmentFixture, EachAppliedChangeWritesEveryRootAndRedrawsEveryWindowOnce) {
  auto app = std::make_unique<HostApp>("a");
  HostApp& hosted = *app;
  // Only the first root hosts an app, which shows the write going on into the app's world as well
  // as into the root.
  roots[0]->runtime_views.push_back(RuntimeViewEntry{std::move(app), {}});

  set_reduce_motion(true);
  apply_reduced_motion(applied, links);
  // The shared `applied` value remembers the first call, so redraws and revisions stay at 1.
  apply_reduced_motion(applied, links);  // nothing new
  EXPECT_EQ(redraws, (std::array<int, 2>{1, 1}));
  for (const auto& root : roots) {
    EXPECT_TRUE(environment_snapshot(*root).accessibility.reduced_motion);
    EXPECT_EQ(root->environment.revisions.at("accessibility"), 1U);
    EXPECT_EQ(root->environment_revision, 1U);
    EXPECT_TRUE(root->reduced_motion_applied);
    EXPECT_EQ(root->ui_host.reduced_motion, 1);
  }
  ASSERT_NE(hosted.world().get_resource<Accessibility>(), nullptr);
  EXPECT_EQ(hosted.world().get_resource<Accessibility>()->reduced_motion(), 1);

  set_reduce_motion(false);
  apply_reduced_motion(applied, links);
  EXPECT_EQ(redraws, (std::array<int, 2>{2, 2}));
  // The second root's revision went 0, 1, 2 with the two changes; the repeated apply in between
  // used none.
  EXPECT_EQ(roots[1]->environment.revisions.at("accessibility"), 2U);
  EXPECT_EQ(hosted.world().get_resource<Accessibility>()->reduced_motion(), 0);
}

TEST_F(EnvironmentFixture, RefusedWritesArePrintedInTheDebugFormAndStillRedraw) {
  // Only the first root is at the limit, so one line is printed for two roots, and the second root
  // is still written.
  roots[0]->environment.revisions["accessibility"] = kLast;
  set_reduce_motion(true);
  ::testing::internal::CaptureStderr();
  apply_reduced_motion(applied, links);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: host.os.reduced_motion: TargetTagError { tag: \"host.os.reduced_motion\", diagnostic: \"the "
            "revision does not advance\" }\n");
  EXPECT_FALSE(environment_snapshot(*roots[0]).accessibility.reduced_motion);
  EXPECT_TRUE(environment_snapshot(*roots[1]).accessibility.reduced_motion);
  // The window of the refused root redraws too, so the count is 1 for both.
  EXPECT_EQ(redraws, (std::array<int, 2>{1, 1}));

  ProductRoot& root = *roots[1];
  root.environment.revisions["viewport"] = kLast;
  // The new width makes the viewport differ from the published one; without a difference no write
  // would be tried and nothing printed.
  root.ui_host.width = 333.0F;
  ::testing::internal::CaptureStderr();
  sync_root_viewport(root);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: host.viewport: TargetTagError { tag: \"host.viewport\", diagnostic: \"the revision does not "
            "advance\" }\n");
  // The root's logical width follows the host even though the environment write was refused.
  EXPECT_EQ(root.logical_width, 333.0F);

  root.environment.revisions["locale"] = kLast;
  set_system_locale("de-CH");
  ::testing::internal::CaptureStderr();
  // Leaves out the first root, whose locale revision is not at the limit, so that only the refused
  // root is tried.
  apply_system_locale(applied, std::span(links).subspan(1));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: host.system.locale `de-CH`: TargetTagError { tag: \"host.system.locale\", diagnostic: \"the "
            "revision does not advance\" }\n");
}

TEST_F(EnvironmentFixture, TheSystemLocaleIsAppliedOncePerNewTag) {
  apply_system_locale(applied, links);  // empty slot
  EXPECT_EQ(redraws, (std::array<int, 2>{0, 0}));
  set_system_locale("ar_EG");
  apply_system_locale(applied, links);
  // The tag is the one already applied, so this call neither writes nor redraws.
  apply_system_locale(applied, links);
  EXPECT_EQ(redraws, (std::array<int, 2>{1, 1}));
  const vesk_ui::LocaleEnvironment locale = environment_snapshot(*roots[0]).locale;
  EXPECT_EQ(locale.language, "ar");
  EXPECT_EQ(locale.region, "EG");
  EXPECT_TRUE(locale.right_to_left);
  EXPECT_EQ(roots[0]->environment.revisions.at("locale"), 1U);
}

TEST_F(EnvironmentFixture, TheViewportIsWrittenOnlyWhenItChanges) {
  ProductRoot& root = *roots[0];
  root.ui_host.width = 800.5F;
  root.ui_host.height = 600.0F;
  root.ui_host.insets = {1.0F, 2.0F, 3.0F, 4.0F};
  sync_root_viewport(root);
  // Whole numbers are stored: the width of 800.5 becomes 800.
  EXPECT_EQ(environment_snapshot(root).viewport, (HostViewportValue{800, 600, {1.0F, 1.0F}, {1, 2, 3, 4}}));
  EXPECT_EQ(root.environment.revisions.at("viewport"), 1U);
  sync_root_viewport(root);
  // The second sync finds the same viewport and uses no revision.
  EXPECT_EQ(root.environment.revisions.at("viewport"), 1U);
}

TEST(HostEnvironmentWrite, ALocaleChangeRebuildsOnlyWhatDependsOnIt) {
  struct Case {
    const char* to;
    bool theme_locale_dependent;
    bool theme_rebuilt;
    bool text_context_rebuilt;
  };
  // A change from en-US to en-GB rebuilds nothing unless the theme source has an entry for en-GB.
  // The change to zh-HK rebuilds the text context but leaves a theme without locale entries alone.
  const std::vector<Case> cases = {
      {"en-GB", false, false, false},
      {"en-GB", true, true, false},
      {"zh-HK", false, false, true},
  };
  for (const Case& c : cases) {
    ProductRoot root = product_root_new("App");
    auto app = std::make_unique<HostApp>("a");
    HostApp& hosted = *app;
    root.runtime_views.push_back(RuntimeViewEntry{std::move(app), {}});
    if (c.theme_locale_dependent) root.theme_source.by_locale["en-GB"]["card"].radius = 3.0F;
    ASSERT_TRUE(write_host_environment(root, {"host.system.locale", parse_locale_tag("en-US"), 1}).has_value());
    refresh_theme(root);
    vesk_ui::theme::Theme own;
    // This value marks the theme placed in the app's world. If it is gone after the second write,
    // the theme was rebuilt. It has to go in after refresh_theme and before that write.
    own.palette[0][0] = 0.75F;
    hosted.world().insert_resource(own);
    // Taken after the first locale write, so only the change to the case's locale is measured.
    const std::uint64_t revision = root.ui_host.text_context_revision;

    const auto replaced = write_host_environment(root, {"host.system.locale", parse_locale_tag(c.to), 2});
    ASSERT_TRUE(replaced.has_value()) << c.to;
    // An accepted write hands back the value it replaced, here the en-US locale.
    EXPECT_EQ(std::get<HostLocaleValue>(replaced->replaced).region, "US");
    const bool theme_rebuilt = hosted.world().get_resource<vesk_ui::theme::Theme>()->palette[0][0] != 0.75F;
    EXPECT_EQ(theme_rebuilt, c.theme_rebuilt) << c.to << " " << c.theme_locale_dependent;
    EXPECT_EQ(root.ui_host.text_context_revision != revision, c.text_context_rebuilt) << c.to;
  }
}

TEST(HostEnvironmentWrite, RefusalsChangeNothing) {
  ProductRoot root = product_root_new("App");
  const auto unknown = write_host_environment(root, {"host.other", HostAccessibilityValue{}, 1});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(debug_text(unknown.error()),
            "TargetTagError { tag: \"host.other\", diagnostic: \"the host writes no such target\" }");
  // The target is known here, but an accessibility value does not belong to the viewport group.
  const auto mismatched = write_host_environment(root, {"host.viewport", HostAccessibilityValue{}, 1});
  ASSERT_FALSE(mismatched.has_value());
  EXPECT_EQ(mismatched.error().diagnostic, "the value belongs to another group");
  EXPECT_EQ(root.environment_revision, 0U);
  EXPECT_TRUE(root.environment.revisions.empty());
  // A group that was never written starts at revision 1, so the refused writes used none up.
  EXPECT_EQ(next_environment_revision(root.environment.revisions, "viewport"), 1U);
}

TEST(HostEnvironmentWrite, AcceptedWritesArePublishedThroughTheEnvironmentSignals) {
  ProductRoot root = product_root_new("App");
  const vesk_ui::SurfaceEnvironment& surface = *root.surface->environment->borrow();
  // The signals are taken before any write, so the reads below show that later writes are
  // published through the same signals.
  const auto snapshot_signal = surface.snapshot_signal;
  const auto revision_signal = surface.revision_signal;

  const HostViewportValue viewport{800, 600, {2.0F, 2.0F}, {1, 2, 3, 4}};
  const auto written = write_host_environment(root, {"host.viewport", viewport, 1});
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->update.changed_kinds, (std::set<std::uint8_t>{0}));
  EXPECT_EQ(written->update.stamp, root.environment_revision);
  const vesk_ui::EnvironmentSnapshot published = snapshot_signal.get_untracked();
  EXPECT_EQ(published.viewport, viewport);
  EXPECT_EQ(published.sources.at("viewport"), "host.viewport");
  // The stamp is the root's environment revision. The viewport write makes it 1 and the locale
  // write below makes it 2, although each passes revision 1 for its own group.
  EXPECT_EQ(published.stamp, 1U);
  EXPECT_EQ(revision_signal.get_untracked(), std::optional<std::uint64_t>(1));

  ASSERT_TRUE(write_host_environment(root, {"host.system.locale", parse_locale_tag("ar-EG"), 1}).has_value());
  EXPECT_EQ(snapshot_signal.get_untracked().locale,
            (vesk_ui::LocaleEnvironment{"ar", "EG", "iso8601", "latn", true}));
  EXPECT_EQ(revision_signal.get_untracked(), std::optional<std::uint64_t>(2));
}

TEST(HostEnvironmentWrite, TheLocalesDirectionIsMirroredAndWrittenIntoTheRoot) {
  ProductRoot root = product_root_new("App");
  ui_host_ensure_built(root);
  // The root element has to be there before the writes, since the direction is checked on its
  // style.
  UiHost::set_root_element(root.ui_host, vesk_ui::Element::with_name("root"));
  // The undetermined default locale leaves the direction to the layout engine.
  ASSERT_TRUE(write_host_environment(root, {"host.viewport", HostViewportValue{}, 1}).has_value());
  EXPECT_EQ(root.ui_host.layout_direction, kDirectionNotSet);
  EXPECT_EQ(root.ui_host.root_element->style.direction(), kDirectionNotSet);

  ASSERT_TRUE(write_host_environment(root, {"host.system.locale", parse_locale_tag("ar-EG"), 1}).has_value());
  EXPECT_EQ(root.ui_host.layout_direction, kDirectionRightToLeft);
  EXPECT_EQ(root.ui_host.interaction.layout_direction, kDirectionRightToLeft);
  EXPECT_EQ(root.ui_host.root_element->style.direction(), kDirectionRightToLeft);

  // Revision 2, because the Arabic locale used 1 in this group. The direction becomes left to
  // right explicitly and does not go back to not set.
  ASSERT_TRUE(write_host_environment(root, {"host.system.locale", parse_locale_tag("de-DE"), 2}).has_value());
  EXPECT_EQ(root.ui_host.root_element->style.direction(), kDirectionLeftToRight);
  EXPECT_EQ(root.ui_host.written_direction, kDirectionLeftToRight);
}

TEST(HostEnvironmentWrite, TheHostReadsWhatTheSurfaceSnapshotPublished) {
  ProductRoot root = product_root_new("App");
  {
    // The block ends the exclusive borrow before the host uses the environment below. The change
    // is queued under the source name `view` and published by the update, without going through
    // write_host_environment.
    auto environment = root.surface->environment->borrow_mut();
    ASSERT_TRUE(vesk_ui::queue_environment_change(
                    environment->pending, {"view", vesk_ui::LocaleEnvironment{"he", "IL", "iso8601", "latn", true}, 1})
                    .has_value());
    vesk_ui::update_surface_environment(*environment, 1);
  }
  // The host's tag comes from the published snapshot, since no host write has set a locale in this
  // test.
  EXPECT_EQ(root_locale_tag(root), "he-IL");
  // A write of another group mirrors the published locale's direction and leaves the locale alone.
  ASSERT_TRUE(write_host_environment(root, {"host.viewport", HostViewportValue{}, 1}).has_value());
  EXPECT_EQ(root.ui_host.layout_direction, kDirectionRightToLeft);
  EXPECT_EQ(environment_snapshot(root).locale.region, "IL");
}

TEST(HostEnvironmentWrite, AValueNamingAPlatformIsRefusedByTheSurfaceQueue) {
  ProductRoot root = product_root_new("App");
  HostAccessibilityValue value;
  // The spaces and capitals show that the check compares a trimmed, lower-case form: the error
  // names the tag `macos` but quotes the key as given.
  value.preference = " MacOS ";
  const auto refused = write_host_environment(root, {"host.os.reduced_motion", value, 1});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(debug_text(refused.error()),
            "TargetTagError { tag: \"macos\", diagnostic: \"product branch key ' MacOS ' uses target/OS/vendor tag "
            "'macos'; branch on semantic capability facets instead\" }");
  EXPECT_EQ(root.environment_revision, 0U);
  EXPECT_TRUE(root.environment.revisions.empty());
  const vesk_ui::SurfaceEnvironment& surface = *root.surface->environment->borrow();
  // The refused value is not left in the queue, where a later update could publish it. Both
  // signals still hold their initial values.
  EXPECT_TRUE(surface.pending.empty());
  EXPECT_EQ(surface.revision_signal.get_untracked(), std::nullopt);
  EXPECT_EQ(surface.snapshot_signal.get_untracked().accessibility.preference, "no_preference");
}

}  // namespace
}  // namespace vesk_app
