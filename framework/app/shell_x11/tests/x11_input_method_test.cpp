#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <clocale>
#include <stdlib.h>

#include <optional>
#include <string>

#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
#include "framework/app/shell_x11/x11_input_method.h"
#include "framework/app/shell_x11/x11_window.h"

namespace vesk_app {
namespace {

using x11_shell::apply_preedit_change;
using x11_shell::choose_input_style;
using x11_shell::preedit_event_of;

TEST(X11InputStyle, OnTheSpotIsPreferredThenOverTheSpotThenWhatTheMethodOffers) {
  struct Case {
    std::vector<unsigned long> supported;
    std::optional<unsigned long> chosen;
  };
  const Case cases[] = {
      {{XIMPreeditNothing | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNothing,
        XIMPreeditPosition | XIMStatusNothing},
       XIMPreeditCallbacks | XIMStatusNothing},
      {{XIMPreeditPosition | XIMStatusNone, XIMPreeditNothing | XIMStatusNothing}, XIMPreeditPosition | XIMStatusNone},
      // Xlib's own compose method offers just these two.
      {{XIMPreeditNone | XIMStatusNone, XIMPreeditNothing | XIMStatusNothing}, XIMPreeditNothing | XIMStatusNothing},
      // A status area the shell would have to draw is not asked for.
      {{XIMPreeditCallbacks | XIMStatusCallbacks, XIMPreeditArea | XIMStatusArea}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_input_style(c.supported), c.chosen);
}

TEST(X11Preedit, DrawsEditTheCompositionWithinItsBounds) {
  struct Case {
    std::u32string before;
    int first;
    int length;
    std::u32string text;
    std::u32string after;
  };
  const Case cases[] = {
      {U"", 0, 0, U"ni", U"ni"},
      {U"ni", 2, 0, U"hon", U"nihon"},
      {U"nihon", 0, 5, U"日本", U"日本"},
      {U"abc", 1, 1, U"", U"ac"},
      // Indices from the method reach past the composition: they stop at its end.
      {U"abc", 7, 2, U"d", U"abcd"},
      {U"abc", 1, 99, U"x", U"ax"},
      {U"abc", -3, -1, U"x", U"xabc"},
  };
  for (const Case& c : cases) {
    std::u32string composition = c.before;
    apply_preedit_change(composition, c.first, c.length, c.text);
    EXPECT_EQ(composition, c.after);
  }
}

TEST(X11Preedit, TheCaretBecomesAByteRangeOfTheText) {
  struct Case {
    std::u32string composition;
    int caret;
    ImePreedit event;
  };
  const Case cases[] = {
      {U"nihon", 2, {"nihon", std::pair{2UZ, 2UZ}}},
      {U"nihon", 5, {"nihon", std::pair{5UZ, 5UZ}}},
      {U"日本", 1, {"日本", std::pair{3UZ, 3UZ}}},
      {U"日本", 2, {"日本", std::pair{6UZ, 6UZ}}},
      {U"日本", 9, {"日本", std::pair{6UZ, 6UZ}}},
      {U"日本", -1, {"日本", std::pair{0UZ, 0UZ}}},
      // An empty composition is the end of one: no cursor.
      {U"", 0, {"", std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(preedit_event_of(c.composition, c.caret), c.event);
}

std::vector<ImeEvent> ime_events_of(const Events& events) {
  std::vector<ImeEvent> found;
  for (const auto& ime : window_events_of<window_event::Ime>(events)) found.push_back(ime.event);
  return found;
}

// Xlib reads XMODIFIERS when the shell opens its method: each test names the method it wants.
class X11InputMethods : public X11Shell {
 protected:
  void SetUp() override {
    if (const char* modifiers = std::getenv("XMODIFIERS")) saved_modifiers_ = modifiers;
    X11Shell::SetUp();
  }
  void TearDown() override {
    X11Shell::TearDown();
    if (saved_modifiers_) {
      setenv("XMODIFIERS", saved_modifiers_->c_str(), 1);
    } else {
      unsetenv("XMODIFIERS");
    }
  }
  void open_loop_with(const char* modifiers) {
    setenv("XMODIFIERS", modifiers, 1);
    open_loop();
  }
  std::shared_ptr<x11_shell::X11Window> shown_x11_window() {
    auto window = shown_window(ordinary_window_request("main", {200.0, 100.0}, true, false));
    return std::dynamic_pointer_cast<x11_shell::X11Window>(window);
  }

  std::optional<std::string> saved_modifiers_;
};

TEST_F(X11InputMethods, AllowingTheImeMakesAContextThatTakesTheCursorArea) {
  // "@im=none" is Xlib's own method, which composes from the locale's compose table.
  open_loop_with("@im=none");
  auto window = shown_x11_window();
  ASSERT_NE(window, nullptr);
  window->set_ime_cursor_area({10, 20, 2, 16});
  EXPECT_EQ(window->ime_cursor_area(), (PixelRect{10, 20, 2, 16}));
  EXPECT_EQ(window->ime_spot(), std::nullopt);

  // The area stored before is what the new context starts with: the caret's bottom left.
  window->set_ime_allowed(true);
  EXPECT_EQ(window->ime_spot(), (PixelPoint{10, 36}));
  window->set_ime_cursor_area({40, 50, 2, 18});
  EXPECT_EQ(window->ime_spot(), (PixelPoint{40, 68}));
  // XIM's spot is 16 bits: an area past that range stops at its edge rather than wrapping.
  window->set_ime_cursor_area({-40000, 32760, 0, 100});
  EXPECT_EQ(window->ime_spot(), (PixelPoint{-32768, 32767}));

  window->set_ime_allowed(false);
  EXPECT_EQ(window->ime_spot(), std::nullopt);
  window->set_ime_allowed(false);
  const Events events = run_until([](const Events& e) { return ime_events_of(e).size() >= 2; });
  EXPECT_EQ(ime_events_of(events), (std::vector<ImeEvent>{ImeEnabled{}, ImeDisabled{}}));
}

TEST_F(X11InputMethods, AComposeThroughTheMethodArrivesAsACommitAndPlainKeysKeepTheirText) {
  // The C locale's compose table has no dead keys; the UTF-8 one has.
  const std::string saved_locale = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  int min_code = 0;
  int max_code = 0;
  XDisplayKeycodes(injector_, &min_code, &max_code);
  KeySym dead = XK_dead_acute;
  XChangeKeyboardMapping(injector_, max_code, 1, &dead, 1);
  XSync(injector_, False);
  open_loop_with("@im=none");
  auto window = shown_x11_window();
  std::setlocale(LC_CTYPE, saved_locale.c_str());
  ASSERT_NE(window, nullptr);
  window->set_ime_allowed(true);
  window->order_front(true);
  XSync(injector_, False);
  send_key(XK_a, true);
  send_key(XK_a, false);
  XTestFakeKeyEvent(injector_, static_cast<unsigned>(max_code), True, CurrentTime);
  XTestFakeKeyEvent(injector_, static_cast<unsigned>(max_code), False, CurrentTime);
  send_key(XK_e, true);
  send_key(XK_e, false);
  XSync(injector_, False);
  const Events events = run_until([](const Events& e) {
    const auto ime = ime_events_of(e);
    return std::find(ime.begin(), ime.end(), ImeEvent{ImeCommit{"é"}}) != ime.end();
  });
  std::vector<std::string> pressed_text;
  for (const auto& key : window_events_of<window_event::Keyboard>(events)) {
    if (key.key.pressed) pressed_text.push_back(key.key.text);
  }
  // The method took the dead key and the e it composed with; only the a came through as a key.
  EXPECT_EQ(pressed_text, std::vector<std::string>{"a"});
  EXPECT_EQ(ime_events_of(events), (std::vector<ImeEvent>{ImeEnabled{}, ImeCommit{"é"}}));
}

TEST_F(X11InputMethods, WithoutAnInputMethodAnAllowedImeLeavesKeysTheirPlainText) {
  // A server named in XMODIFIERS that does not run: Xlib opens no method.
  open_loop_with("@im=absent");
  auto window = shown_x11_window();
  ASSERT_NE(window, nullptr);
  window->set_ime_allowed(true);
  window->set_ime_cursor_area({10, 20, 2, 16});
  EXPECT_TRUE(window->ime_allowed());
  EXPECT_EQ(window->ime_spot(), std::nullopt);
  window->order_front(true);
  XSync(injector_, False);
  send_key(XK_a, true);
  send_key(XK_a, false);
  const Events events =
      run_until([](const Events& e) { return window_events_of<window_event::Keyboard>(e).size() >= 2; });
  const auto keys = window_events_of<window_event::Keyboard>(events);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front().key.text, "a");
  EXPECT_TRUE(ime_events_of(events).empty());
}

}  // namespace
}  // namespace vesk_app
