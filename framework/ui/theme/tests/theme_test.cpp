/*
 * Checks how the current theme is found and what a theme computes from its values. Context frames
 * form a stack that is searched from the innermost outwards, and without a provided theme
 * current_theme returns one shared default while setup_context_theme returns null. The remaining
 * tests cover size classes, lengths, text styles, role fonts and role names, each on data of its
 * own. The last one exits a thread to see a lookup fail after the thread's context is destroyed.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/ui/style/style.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::theme;

// Stands in for any non-theme value that a frame may file under the theme's identity.
struct NotATheme final : ContextValue {
  // Reports float's identity, so the value contradicts the Theme key that it is filed under.
  vesk::TypeIdentity type_identity() const override { return vesk::type_identity<float>(); }
};

// Ties a frame to a scope. Frames are popped in reverse order of their pushes, and also when a
// failed ASSERT returns from the test early, so later tests start with a clean stack.
struct FramePush {
  explicit FramePush(ContextFrame frame) { push_context_frame(std::move(frame)); }
  ~FramePush() { pop_context_frame(); }
};

TEST(Theme, WithoutAProvidedThemeEveryCallSharesTheDefault) {
  const ThemeHandle first = current_theme();
  const ThemeHandle second = current_theme();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->color(ColorRole::Scrim), (Rgba{0.0f, 0.0f, 0.0f, 0.6f}));
  EXPECT_EQ(first->color(ColorRole::Surface), (Rgba{18.0f / 255, 24.0f / 255, 38.0f / 255, 1.0f}));
  EXPECT_EQ(first->color(ColorRole::Outline)[3], 0.14f);
  EXPECT_EQ(setup_context_theme(), nullptr);
}

TEST(Theme, TheInnermostProvidedThemeIsCurrent) {
  auto outer = std::make_shared<Theme>();
  auto inner = std::make_shared<Theme>();
  ContextFrame outer_frame;
  outer_frame.emplace(vesk::type_identity<Theme>(), outer);
  FramePush outer_push(std::move(outer_frame));
  // A frame without a theme does not end the search; the lookup passes through it to the outer
  // one.
  FramePush empty_push{ContextFrame{}};
  EXPECT_EQ(current_theme().get(), outer.get());
  ContextFrame inner_frame;
  inner_frame.emplace(vesk::type_identity<Theme>(), inner);
  FramePush inner_push(std::move(inner_frame));
  EXPECT_EQ(setup_context_theme().get(), inner.get());
}

TEST(Theme, AnotherTypeUnderTheThemeIdentityHidesOuterFrames) {
  ContextFrame outer_frame;
  outer_frame.emplace(vesk::type_identity<Theme>(), std::make_shared<Theme>());
  FramePush outer_push(std::move(outer_frame));
  ContextFrame odd_frame;
  odd_frame.emplace(vesk::type_identity<Theme>(), std::make_shared<NotATheme>());
  FramePush odd_push(std::move(odd_frame));
  // The search stops at the first frame that has the key. A value of the wrong type there yields
  // null, and the outer theme is not tried.
  EXPECT_EQ(setup_context_theme(), nullptr);
  const ThemeHandle fallback = current_theme();
  ASSERT_NE(fallback, nullptr);
  // Falling back gives the same shared default each time, not a new theme per call.
  EXPECT_EQ(fallback.get(), current_theme().get());
}

TEST(Theme, BuiltInValuesAndPressTable) {
  const Theme theme;
  EXPECT_EQ(theme.viewport, (std::array<float, 2>{1280.0f, 800.0f}));
  EXPECT_EQ(theme.curve_enter, (MotionCurve{MotionCurve::CubicBezier{0.0f, 0.0f, 0.58f, 1.0f}}));
  EXPECT_EQ(theme.base_line_height, 1.55f);
  EXPECT_EQ(theme.press_table[0][0], press_triple_unset);
  EXPECT_EQ(theme.press_table[1][0], press_triple_unset);
  EXPECT_EQ(theme.text_caption.weight, 500);
}

TEST(Theme, SizeClassBoundariesAreStrict) {
  struct Case {
    float width;
    SizeClass expected;
  };
  // Each limit belongs to the class above it: 599.9 is Compact and 600 is Medium, 839.9 is Medium
  // and 840 is Expanded.
  for (const Case& c : {Case{599.9f, SizeClass::Compact}, Case{600.0f, SizeClass::Medium},
                        Case{839.9f, SizeClass::Medium}, Case{840.0f, SizeClass::Expanded}}) {
    Theme theme;
    theme.viewport[0] = c.width;
    EXPECT_EQ(theme.size_class(), c.expected) << c.width;
  }
}

TEST(Theme, LengthResolution) {
  Theme theme;
  theme.named_sizes.emplace("hero", FluidSize{10.0f, 0.0f, 50.0f, 400.0f});
  const FluidSize fluid{10.0f, 0.0f, 50.0f, 400.0f};
  struct Case {
    ThemeLength length;
    float width;
    float expected;
  };
  // The fluid size takes 50 percent of a viewport side and holds it between 10 and 400. A width of
  // 1280 gives 640, cut to 400; a width of 10 gives 5, raised to 10. The height variant uses 800
  // and ignores the width. An unknown name resolves to 0, and nesting resolves to its innermost
  // length, whatever its bytes.
  const Case cases[] = {
      {ThemeLength::px(7.5f), 1280.0f, 7.5f},
      {ThemeLength::rem(2.0f), 1280.0f, 32.0f},
      {ThemeLength::named("md"), 1280.0f, 16.0f},
      {ThemeLength::named("xs"), 1280.0f, 4.0f},
      {ThemeLength::named("zz"), 1280.0f, 0.0f},
      {ThemeLength::named("hero"), 1280.0f, 400.0f},
      {ThemeLength{ThemeLength::ViewportWidth{fluid}}, 1280.0f, 400.0f},
      {ThemeLength{ThemeLength::ViewportWidth{fluid}}, 10.0f, 10.0f},
      {ThemeLength{ThemeLength::ViewportHeight{fluid}}, 10.0f, 400.0f},
      {ThemeLength::nested(ThemeLength::nested(ThemeLength::named("lg"), 3), 1), 1280.0f, 24.0f},
  };
  for (const Case& c : cases) {
    // The theme is shared by all cases, so the width has to be set afresh for each one.
    theme.viewport[0] = c.width;
    EXPECT_EQ(theme.resolve_length(c.length), c.expected) << c.length.value.index();
  }
  // Another two-byte name is looked up among the named sizes.
  theme.named_sizes.emplace("zz", FluidSize{5.0f, 0.0f, 0.0f, 9.0f});
  EXPECT_EQ(theme.resolve_length(ThemeLength::named("zz")), 5.0f);
}

TEST(Theme, TextStyleOfARoleName) {
  Theme theme;
  theme.text_styles_by_name.emplace("hint", TextStyle{std::nullopt, 9.0f, 0.0f, 1.2f, 300});
  // The name is present but holds no style, which must act like a missing entry: "gap" ends up
  // with the same 17 at weight 600 as "Body", whose capital letter matches no entry here.
  theme.text_styles_by_name.emplace("gap", std::nullopt);
  struct Case {
    const char* role;
    float size;
    std::uint16_t weight;
  };
  for (const Case& c : {Case{"button", 16.0f, 600}, Case{"Body", 17.0f, 600}, Case{"display", 35.0f, 600},
                        Case{"caption", 11.0f, 500}, Case{"hint", 9.0f, 300}, Case{"gap", 17.0f, 600}}) {
    const TextStyle style = theme.text_style(c.role);
    EXPECT_EQ(style.size, c.size) << c.role;
    EXPECT_EQ(style.weight, c.weight) << c.role;
  }
}

bool has_property(const Style& style, PropertyId id) { return Style::find(style.entries(), id).found; }

TEST(Theme, RoleFonts) {
  std::map<std::string, RoleFont> fonts;
  // Weights are held between 1 and 1000, so 0 becomes 1 and 1200 becomes 1000. The last number is
  // the italic choice: 1 sets the property, 0 removes it and 2 leaves it as it was.
  fonts.emplace("light", RoleFont{"Inter", std::uint16_t{0}, 1});
  fonts.emplace("heavy", RoleFont{"", std::uint16_t{1200}, 0});
  fonts.emplace("plain", RoleFont{"Mono", std::nullopt, 2});

  // One style goes through three fonts in turn, so each step's expectations depend on what the
  // step before it left.
  Style fresh;
  apply_role_fonts(fonts, "light", fresh);
  EXPECT_EQ(fresh.font_family(), "Inter");
  EXPECT_EQ(fresh.font_weight(), 1);
  EXPECT_TRUE(has_property(fresh, 22));

  apply_role_fonts(fonts, "plain", fresh);  // a family already there stays; italic 2 leaves it
  EXPECT_EQ(fresh.font_family(), "Inter");
  EXPECT_TRUE(has_property(fresh, 22));

  apply_role_fonts(fonts, "heavy", fresh);
  // Unlike the family, a weight that is already there is replaced.
  EXPECT_EQ(fresh.font_weight(), 1000);
  EXPECT_FALSE(has_property(fresh, 22));

  Style untouched;
  apply_role_fonts(fonts, "absent", untouched);
  EXPECT_TRUE(untouched.entries().empty());
}

TEST(Theme, ParseRoleId) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Surrounding whitespace goes first, then everything up to the last ".surface.", whatever the
  // prefix. "surface.card" has no dot before "surface" and stays whole, and nothing after the
  // marker gives an empty name.
  for (const Case& c : {Case{"vesk.surface.card", "card"}, Case{"app.surface.card", "card"},
                        Case{"a.surface.b.surface.card", "card"}, Case{" \tcard \n", "card"},
                        Case{"surface.card", "surface.card"}, Case{"x.surface.", ""}, Case{"vesk.surface.", ""},
                        Case{"  vesk.surface.btn-primary\n", "btn-primary"}, Case{"plain name", "plain name"}}) {
    EXPECT_EQ(parse_role_id(c.text), c.expected) << c.text;
  }
}

// Built before the runtime's members on a fresh thread, so destroyed after them.
struct ThemeThreadExit {
  // Null by default, so a thread that never sets it runs nothing at exit.
  void (*action)() = nullptr;
  ~ThemeThreadExit() {
    if (action) action();
  }
};
thread_local ThemeThreadExit theme_thread_exit;

TEST(ThemeDeathTest, ALookupAfterTheContextRecordIsGoneStops) {
  // The statement runs in a child process, so the abort does not end the test run; the text is
  // matched against what the child writes to stderr.
  EXPECT_DEATH(
      {
        std::thread thread([] {
          // This assignment must come before the first current_theme call. Touching the
          // thread_local object constructs it first, and since destruction runs in reverse, its
          // action then runs after the context record is gone.
          theme_thread_exit.action = [] { (void)current_theme(); };
          (void)current_theme();
        });
        thread.join();
      },
      "cannot access a Thread Local Storage value during or after destruction");
}

}  // namespace
