/*
 * Sends input through the window's routing and checks the field together with everyone else who
 * hears of it: the application's events, the Runtime View's recorded inputs and the requests
 * logged by the fake shell. FieldRig mounts a tree with one editable input, and each case builds
 * its own rig. The refusal cases matter as much as the accepted ones, since a refused message or
 * batch must leave the application untold or the field unbound.
 */
#include "framework/app/window_text/window_text_routing.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "framework/app/key_monitor/fn_key_delivery.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/app/window_input/tests/input_rig.h"
#include "framework/app/window_text/text_input_session_field.h"
#include "framework/ui/layout/tests/text_input_double.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app {
namespace {

using testing::InputRig;

// The input rig's tree with a text input "field" (value "abc") in front of it.
vesk_ui::Element tree_with_field(const testing::Log& log, const std::shared_ptr<testing::RecordingView>& view) {
  vesk_ui::Element tree = InputRig::default_tree(log, view);
  vesk_ui::TextInputValue record;
  record.value = "abc";
  vesk_ui::Element field(vesk_ui::ElementKind{
      vesk_ui::ElementKind::Leaf{std::make_shared<vesk_ui::testing::TextInputDouble>(std::move(record))}});
  field.name = vesk_ui::make_shared_text("field");
  field.style.set_width(200.0F);
  field.style.set_height(24.0F);
  // Put in front of the other children, so it is the first text input that a depth first search
  // meets.
  tree.children.insert(tree.children.begin(), std::move(field));
  return tree;
}

struct FieldRig : InputRig {
  // The tree needs the log and view that the base owns, so it can only be built and mounted once
  // the base exists. The layout pass comes last because it works on the mounted tree.
  FieldRig() : InputRig(std::nullopt) {
    UiHost::set_root_element(ui(), tree_with_field(log, view));
    lay_out();
  }
  std::string value() { return vesk_ui::text_input_value_by_id(*ui().root_element, "field"); }
};

// Counts text messages only, so other events queued for the application do not disturb the
// expected numbers.
std::size_t text_messages(const std::vector<HostEvent>& events) {
  return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [](const HostEvent& e) {
    return std::holds_alternative<host_event::TextMessage>(e);
  }));
}

TEST(WindowTextRouting, SessionMessagesAndTheirRefusals) {
  struct Case {
    const char* what;
    TextInputMessage message;
    bool profile;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"a blank name", text_message::Focus{" \t"}, true,
       "semantic input: semantic host node IDs must be non-empty"},
      {"a Runtime View refusal", text_message::Focus{"field"}, false,
       "Runtime View input: Runtime View input requires the exact bound Surface profile"},
      {"a message the field takes", text_message::Commit{"field", "d"}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldRig rig;
    // Taking the bound profile away is what makes the Runtime View refuse the message.
    if (!c.profile) rig.root().bound_profile.reset();
    const auto sent = text_input_session_send(rig.window, c.message);
    const std::vector<HostEvent> events = rig.take_app_events();
    if (c.error) {
      ASSERT_FALSE(sent);
      EXPECT_EQ(to_string(sent.error()), *c.error);
      EXPECT_EQ(text_messages(events), 0U) << "refused before the application hears of it";
    } else {
      ASSERT_TRUE(sent);
      EXPECT_EQ(rig.value(), "abcd");
      ASSERT_EQ(text_messages(events), 1U);
      // The message must reach the application unchanged, as the last event in the queue.
      EXPECT_EQ(std::get<host_event::TextMessage>(events.back()).message, c.message);
      EXPECT_EQ(rig.view->inputs.size(), 1U) << "the Runtime View hears it too";
    }
  }
}

TEST(WindowTextRouting, InputMethodEventsTellTheSession) {
  FieldRig rig;
  // Switched on by hand with no field bound. With the flag off, the same preedit would be passed
  // over without an error.
  rig.window.text_field.ime_enabled = true;
  const auto lost = route_ime_event(rig.window, ImePreedit{"ni", std::nullopt});
  ASSERT_FALSE(lost);
  EXPECT_EQ(to_string(lost.error()), "dest IME: OS IME Enabled with no dest TextField");

  // No field is bound yet, so enabling has to find one itself: the focused text input, or else the
  // first one laid out.
  EXPECT_EQ(route_ime_event(rig.window, ImeEnabled{}), true);
  EXPECT_EQ(rig.window.text_field.bound_name, "field");
  EXPECT_EQ(route_ime_event(rig.window, ImePreedit{"ni", std::nullopt}), true);
  EXPECT_EQ(route_ime_event(rig.window, ImeCommit{"你"}), true);
  // The committed character takes the place of the composed "ni" instead of following it.
  EXPECT_EQ(rig.value(), "abc你");
  EXPECT_EQ(route_ime_event(rig.window, ImeDisabled{}), true);
  EXPECT_FALSE(rig.window.text_field.bound_name) << "the End the session heard ends editing";
  const std::vector<HostEvent> events = rig.take_app_events();
  // The preedit, the commit and the disabling send one message each; enabling sends none.
  ASSERT_EQ(text_messages(events), 3U);
  const auto& update = std::get<text_message::Update>(std::get<host_event::TextMessage>(events[0]).message);
  // "abcni" is five UTF-16 units long. The caret sits at 5, after the composed text, and the
  // composition covers units 3 to 5.
  EXPECT_EQ(update, (text_message::Update{"field", "abcni", 5, 5, true, 3, 5}));
  EXPECT_TRUE(std::holds_alternative<text_message::End>(std::get<host_event::TextMessage>(events[2]).message));
}

std::size_t requests_starting(const FakeEventLoop& shell, std::string_view prefix) {
  const auto log = shell.requests();
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(), [&](const std::string& r) { return r.starts_with(prefix); }));
}

TEST(WindowTextRouting, ABatchReachesTheFieldAndSyncsTheImeAreaOnce) {
  struct Case {
    const char* what;
    bool profile;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"a press and a release in the field", true, std::nullopt},
      {"a Runtime View refusal of the profile", false,
       "input: Runtime View input requires the exact bound Surface profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldRig rig;
    FakeEventLoop shell;
    shell.main_queue().mark_main_thread();
    // The input method requests counted below are logged by this shell, so the window needs a
    // native window that belongs to it.
    rig.window.native_window = *shell.create_window(WindowRequest{});
    if (!c.profile) rig.root().bound_profile.reset();
    const auto [x, y] = rig.centre("field");
    const WindowInput batch[] = {window_input::ButtonDown{x, y, 0}, window_input::ButtonUp{x, y, 0}};
    const auto routed = route_window_inputs(shell.main_queue(), rig.window, batch);
    if (c.error) {
      EXPECT_EQ(routed, std::unexpected(*c.error));
      EXPECT_FALSE(rig.window.text_field.bound_name);
      // The shorter prefix covers both the allowed request and the cursor area request, so neither
      // may have been sent.
      EXPECT_EQ(requests_starting(shell, "set_ime"), 0U);
      continue;
    }
    ASSERT_TRUE(routed);
    EXPECT_EQ(rig.window.text_field.bound_name, "field");
    EXPECT_FALSE(rig.window.text_field.pointer_in_field) << "released";
    EXPECT_EQ(requests_starting(shell, "set_ime_allowed"), 1U);
    EXPECT_EQ(requests_starting(shell, "set_ime_cursor_area"), 1U) << "once, after the batch";
  }
}

TEST(WindowTextRouting, KeysTheUiDeclinesEditTheBoundField) {
  FieldRig rig;
  TextFieldWindow field = text_field_window(rig.window);
  ASSERT_TRUE(bind_text_field(field, "field"));
  FakeEventLoop shell;
  shell.main_queue().mark_main_thread();
  // The release of "d" must not type a second letter: the value ends as "abcd".
  const WindowInput batch[] = {window_input::KeyDown{"d", std::nullopt, false}, window_input::KeyUp{"d", std::nullopt},
                               window_input::KeyDown{"Enter", std::nullopt, false}};
  ASSERT_TRUE(route_window_inputs(shell.main_queue(), rig.window, batch));
  EXPECT_EQ(rig.value(), "abcd");
  EXPECT_FALSE(rig.window.text_field.bound_name) << "Enter submits the single-line field";
}

TEST(WindowTextRouting, FnTransitionsReachTheKeyWindowThroughItsRouter) {
  FakeEventLoop shell;
  shell.main_queue().mark_main_thread();
  FieldRig rig;
  AppLoop loop;
  // The window is moved into the loop, so from here on the test uses this reference and no longer
  // rig.window. The rig's view is still shared and keeps recording.
  HostWindow& window = loop.windows.emplace_back(std::move(rig.window));
  window.native_window = *shell.create_window(WindowRequest{});
  // Fn transitions go to the key window, so the window has to be marked as key before they are
  // delivered.
  std::static_pointer_cast<FakeShellWindow>(window.native_window)->set_key(true);
  install_key_monitor(loop, shell);
  shell.press_fn(true);
  shell.press_fn(false);
  const auto delivered = deliver_fn_transitions(loop, shell.main_queue());
  ASSERT_TRUE(delivered) << delivered.error();
  EXPECT_EQ(window.input.record_count, 2U);
  // The press and the release make two records, but delivering them together asks for a single
  // redraw.
  EXPECT_EQ(requests_starting(shell, "request_redraw"), 1U);
  // Both records reached the window's Runtime View, as its routing hands every record there.
  EXPECT_EQ(rig.view->inputs.size(), 2U);
}

}  // namespace
}  // namespace vesk_app
