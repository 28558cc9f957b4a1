/*
 * Exercises the process-wide mailbox from both ends: a test posts messages directly, or lets the
 * in-process menu library act as the user, then drains its sink and compares what arrived. The
 * registration is global state, so a test that expects delivery holds a RegisteredSink, whose
 * destructor clears the registration before the next test begins. The fixture near the end puts
 * the default notifier between the menu library and the same mailbox.
 */
#include "framework/app/mailbox/host_mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/menus/live_menus.h"
#include "framework/app/menus/recording_menu_library.h"

namespace vesk_app {
namespace {

// Registers a fresh sink for one test and clears the process-wide mailbox at its end.
class RegisteredSink {
 public:
  // The member initializer has already made sink_ when this body runs, so registration receives a
  // finished sink.
  explicit RegisteredSink(vesk::Waker waker = {}) { register_mailbox_sink(sink_, std::move(waker)); }
  ~RegisteredSink() { clear_mailbox_sink(); }
  // A copy's destructor would clear the registration while the original still relied on it.
  RegisteredSink(const RegisteredSink&) = delete;
  RegisteredSink& operator=(const RegisteredSink&) = delete;
  const MailboxSink& sink() const { return sink_; }
  std::vector<PostedMessage> drain() const { return mailbox_sink_drain(sink_); }

 private:
  MailboxSink sink_ = new_mailbox_sink();
};

// Keeps the order of the messages and skips the other kinds, so the size of the result counts menu
// activations alone.
std::vector<std::string> activation_ids(const std::vector<PostedMessage>& messages) {
  std::vector<std::string> ids;
  for (const auto& message : messages) {
    if (const auto* activation = std::get_if<PostedMenuActivation>(&message)) ids.push_back(activation->id);
  }
  return ids;
}

TEST(HostMailboxTest, MessagesWithoutARegistrationAreDropped) {
  post_host_message(PostedMenuActivation{"vesk.tray.0"});  // before any registration
  const auto sink = new_mailbox_sink();
  {
    // The inner scope ends the registration before the next post.
    RegisteredSink registered;
    post_host_message(TrayClicked{0});
    ASSERT_EQ(registered.drain().size(), 1U);
  }
  post_host_message(TrayClicked{1});  // after the registration was cleared
  EXPECT_FALSE(mailbox_lock().guard->registration.has_value());

  // A new registration starts empty: nothing posted in between was kept for it.
  RegisteredSink again;
  EXPECT_TRUE(again.drain().empty());
}

TEST(HostMailboxTest, TwoPostingThreadsKeepTheirOwnOrder) {
  RegisteredSink registered;
  constexpr int per_thread = 500;
  // per_thread is a constant expression, so the lambda can use it without capturing it.
  auto poster = [](const std::string& prefix) {
    for (int i = 0; i < per_thread; ++i) post_host_message(PostedMenuActivation{prefix + std::to_string(i)});
  };
  std::thread first(poster, "a.");
  std::thread second(poster, "b.");
  // Both threads must be done before the drain, or some of the 1000 posts could still be under
  // way.
  first.join();
  second.join();
  const auto ids = activation_ids(registered.drain());
  ASSERT_EQ(ids.size(), 2U * per_thread);
  int next_a = 0;
  int next_b = 0;
  for (const auto& id : ids) {
    // How the threads interleave is left open; only the order within each is checked. For a.0,
    // b.0, a.1 the counters expect 0, 0 and 1, with substr(2) cutting off the prefix.
    int& next = id[0] == 'a' ? next_a : next_b;
    EXPECT_EQ(id.substr(2), std::to_string(next++));
  }
  EXPECT_EQ(next_a, per_thread);
  EXPECT_EQ(next_b, per_thread);
}

TEST(HostMailboxTest, APoisonedMailboxIsTakenOverByLaterPosts) {
  // Registered before the failure, so the registration itself has to survive the poisoning.
  RegisteredSink registered;
  std::thread failing([] {
    try {
      // The lock object lives inside the try block, so unwinding destroys it while the exception
      // is in flight. The catch stays in the thread too, since an exception leaving a thread
      // function ends the process.
      auto locked = mailbox_lock();
      throw std::runtime_error("a holder failed");
    } catch (const std::runtime_error&) {
    }
  });
  failing.join();
  EXPECT_TRUE(mailbox_lock().poisoned);
  post_host_message(PostedMenuActivation{"vesk.bar.0"});
  post_host_message(TrayDoubleClicked{0});
  EXPECT_EQ(registered.drain().size(), 2U);
}

TEST(HostMailboxTest, TheWakerRunsOncePerPostWithTheMessageQueuedAndTheSinkFree) {
  // The waker drains the sink as the loop would on waking: it finds the message already queued,
  // and the drain would block for good had the sink's lock still been held.
  std::shared_ptr<MailboxSink> sink_of_waker = std::make_shared<MailboxSink>();
  std::vector<std::size_t> seen_per_wake;
  // The waker must exist before the sink it drains, so it captures a shared holder that is filled
  // after registration and before the first post.
  vesk::Waker waker([sink_of_waker, &seen_per_wake] {
    seen_per_wake.push_back(mailbox_sink_drain(*sink_of_waker).size());
  });
  RegisteredSink registered(waker);
  *sink_of_waker = registered.sink();
  post_host_message(TrayClicked{0});
  post_host_message(PostedMenuActivation{"vesk.tray.1"});
  post_host_message(TrayDoubleClicked{2});
  // A wake that came before its message was queued would record 0, and a missing wake would leave
  // fewer than three entries.
  EXPECT_EQ(seen_per_wake, (std::vector<std::size_t>{1, 1, 1}));
}

TraySpec one_pixel_tray(std::vector<MenuItemSpec> menu = {}) {
  TraySpec spec;
  spec.icon_rgba = {255, 255, 255, 255};
  spec.icon_width = 1;
  spec.icon_height = 1;
  spec.menu = std::move(menu);
  return spec;
}

MenuItemSpec item(std::string label, bool enabled) {
  ActionItem made;
  made.label = std::move(label);
  made.enabled = enabled;
  // Reads made.label because the parameter was moved from above; the action's value is thus the
  // label text.
  made.action = make_menu_action(made.label);
  return MenuItemSpec{made};
}

// The default notifier, fed by the in-process menu library as a user's actions would feed it.
class DefaultNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_default_notifier();
    install_default_notifier();  // a second installation changes nothing: still one post per action
  }
  // Members are destroyed in reverse order: menus_ drops its status item while library_ still
  // exists, and the registration is cleared last.
  RegisteredSink registered_;
  RecordingMenuLibrary library_;
  LiveMenus menus_;
};

TEST_F(DefaultNotifierTest, ChosenItemsPostTheirIds) {
  // Only the two action items take numbers, so Open is vesk.tray.0 and Off is vesk.tray.1; Quit is
  // chosen by its own id, vesk.quit.
  ASSERT_TRUE(create_tray(menus_, library_,
                          one_pixel_tray({item("Open", true), item("Off", false),
                                          MenuItemSpec{PredefinedItem{static_cast<std::uint8_t>(StandardItem::Quit)}},
                                          MenuItemSpec{PredefinedItem{static_cast<std::uint8_t>(StandardItem::Copy)}}})));
  EXPECT_TRUE(library_.choose("vesk.tray.0"));
  EXPECT_FALSE(library_.choose("vesk.tray.1"));  // disabled
  EXPECT_TRUE(library_.choose("vesk.quit"));
  EXPECT_FALSE(library_.choose("vesk.tray.9"));
  EXPECT_EQ(activation_ids(registered_.drain()), (std::vector<std::string>{"vesk.tray.0", "vesk.quit"}));
}

TEST_F(DefaultNotifierTest, IconClicksPostOnReleaseAndDoubleClicksAsTheyCome) {
  library_.click_icon(0);  // nothing: no status item yet
  ASSERT_TRUE(create_tray(menus_, library_, one_pixel_tray()));
  library_.hover_icon();
  library_.click_icon(0);
  library_.double_click_icon(1);
  const auto messages = registered_.drain();
  // The early click and the hover add nothing, which leaves one message for the click and one for
  // the double click. The assertion also guards the indexing below.
  ASSERT_EQ(messages.size(), 2U);
  ASSERT_TRUE(std::holds_alternative<TrayClicked>(messages[0]));
  EXPECT_EQ(std::get<TrayClicked>(messages[0]).button, 0);
  ASSERT_TRUE(std::holds_alternative<TrayDoubleClicked>(messages[1]));
  EXPECT_EQ(std::get<TrayDoubleClicked>(messages[1]).button, 1);
}

}  // namespace
}  // namespace vesk_app
