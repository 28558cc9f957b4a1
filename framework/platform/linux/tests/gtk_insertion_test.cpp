// Insertion into a real GTK 3 window on a private X server and session bus with the AT-SPI bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "framework/platform/linux/desktop_text_inserter.h"
#include "framework/platform/linux/tests/gtk_fields_window.h"

// After gtest: Xlib's None macro would break its headers.
#include <X11/Xlib.h>

#include "framework/testing/openbox_session.h"

namespace vesk_platform {
namespace {

using namespace std::chrono_literals;

using vesk_testing::Openbox;

using GtkInsertion = GtkFieldsTest;

// The scenarios share one body that runs twice, first with no window manager and then under
// openbox.
TEST_F(GtkInsertion, TextArrivesPasswordsAreRefusedAndTheClipboardSurvives) {
  const std::string display = this->display();
  auto clipboard = clipboard_;
  DesktopInserterOptions options;
  options.session.x11_display = display;
  options.bus_address = bus_address();
  options.accessibility_request_timeout = kLoadedRequestTimeout;
  auto inserter_with = [&](std::vector<InsertionStrategy> strategies) {
    DesktopInserterOptions o = options;
    o.config.insert_strategies = std::move(strategies);
    return make_desktop_text_inserter(clipboard, o);
  };

  // An ASSERT in this lambda returns from the lambda alone, so the test body has to check
  // HasFatalFailure() before it goes on to the second round.
  auto scenarios = [&] {
    {
      Fields fields(display, bus_address(), "text", "now");
      ASSERT_TRUE(fields.wait_for("ready")) << fields.last();
      ASSERT_TRUE(accessibility_sees_focus(false)) << "the accessibility bus never showed the focused entry";
      auto outcome = inserter_with({InsertionStrategy::Accessibility})->insert("world \xF0\x9F\x98\x80");
      ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
      EXPECT_EQ(outcome->strategy, InsertionStrategy::Accessibility);
      EXPECT_TRUE(outcome->verified);
      // The entry already holds "Hello ", 6 units, so the text starts at 6. "world " takes 6 units
      // and the emoji 2, as a surrogate pair, which gives the length 8.
      EXPECT_EQ(outcome->inserted_range, (Utf16Range{6, 8}));
      EXPECT_EQ(outcome->target.pid, fields.pid());
      EXPECT_TRUE(fields.wait_for("text:Hello world \xF0\x9F\x98\x80")) << fields.last();
    }
    struct PasteCase {
      const char* paste;
      bool arrives;
    };
    for (const PasteCase& c : {PasteCase{"now", true}, PasteCase{"late", true}, PasteCase{"never", false}}) {
      Fields fields(display, bus_address(), "text", c.paste);
      ASSERT_TRUE(fields.wait_for("ready")) << fields.last();
      auto paste = inserter_with({InsertionStrategy::ClipboardPaste});
      // The entry is not cleared between runs, so the expected text grows: "Hello world", then
      // "Hello worldworld". A lost paste means the awaited line never comes.
      std::string expected = "text:Hello ";
      // The user's clipboard must come back every time, not most times.
      const int runs = std::string_view(c.paste) == "now" ? 100 : 1;
      for (int run = 0; run < runs; ++run) {
        // The user copies anew on each run, so each restore starts from a clipboard that another
        // program owns.
        user_copies("the user's own");
        auto outcome = paste->insert("world");
        ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
        EXPECT_EQ(outcome->strategy, InsertionStrategy::ClipboardPaste);
        if (!c.arrives) {
          // The window does not paste here, so the dictated text stays on the clipboard for the
          // user instead of being swapped out, and the outcome is not verified.
          EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::LeftAlone{}});
          EXPECT_FALSE(outcome->verified);
          EXPECT_EQ(clipboard->read_text(), "world");
          break;
        }
        expected += "world";
        ASSERT_TRUE(fields.wait_for(expected)) << c.paste << " run " << run << ": " << fields.last();
        ASSERT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::Restored{}}) << c.paste << " run " << run;
        ASSERT_EQ(user_clipboard(), "the user's own") << c.paste << " run " << run;
      }
    }
    {
      user_copies("the user's own");
      Fields fields(display, bus_address(), "password", "now");
      ASSERT_TRUE(fields.wait_for("ready")) << fields.last();
      ASSERT_TRUE(accessibility_sees_focus(true)) << "the accessibility bus never showed the focused password entry";
      // Both strategies are offered, yet the error names the field and not a list of failed
      // attempts: a password field refuses the insertion as a whole, and the user's clipboard
      // stays as it was.
      auto outcome = inserter_with({InsertionStrategy::Accessibility, InsertionStrategy::ClipboardPaste})->insert("world");
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(to_string(outcome.error()),
                "the focused field in Murmel_gtk_fields is a password or secure input field; text is not inserted there");
      EXPECT_EQ(user_clipboard(), "the user's own");
    }
  };

  // Without a window manager the input focus names the window in front; with one, its active window.
  scenarios();
  if (HasFatalFailure()) return;
  // Started only now, because the first round has to run on a screen where no window manager names
  // an active window.
  Openbox wm(display);
  ASSERT_TRUE(wm.wait_until_managing()) << "openbox did not start";
  scenarios();
  // The last xclip serves the user's clipboard until another client takes it.
  ASSERT_TRUE(clipboard->write_text("done").has_value());
}

}  // namespace
}  // namespace vesk_platform
