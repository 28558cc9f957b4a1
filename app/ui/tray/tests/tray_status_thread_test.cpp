#include "app/ui/tray/tray_status_thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace murmel_app::ui::tray {
namespace {

using namespace std::chrono_literals;
using state::SharedUiState;
using state::UiState;

constexpr std::size_t POSTS_PER_MENU = 21;  // the tooltip, then label and flag of 10 action rows

// Keeps every post and wakes a waiting test on each.
class RecordingSink final : public TrayEventSink {
 public:
  void post(TrayUpdate update) override {
    const std::lock_guard lock(mutex_);
    posts_.push_back(std::move(update));
    posted_.notify_all();
  }

  // The posts once there are at least `count`; a generous bound keeps a broken thread from hanging.
  std::vector<TrayUpdate> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, 60s, [&] { return posts_.size() >= count; });
    return posts_;
  }

  std::vector<TrayUpdate> posts() {
    const std::lock_guard lock(mutex_);
    return posts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<TrayUpdate> posts_;
};

UiState ready_state() {
  UiState state;
  state.permissions = {true, true, state::MicCheck::Working};
  return state;
}

// The posts a whole menu for `state` makes, in order.
std::vector<TrayUpdate> menu_posts(const UiState& state, std::string tooltip) {
  std::vector<TrayUpdate> posts{SetTrayTooltip{std::move(tooltip)}};
  for (const auto& row : tray_menu_model(state)) {
    if (row.is_separator()) continue;
    posts.emplace_back(SetMenuItemLabel{*row.label, tray_menu_action(row.command)});
    posts.emplace_back(SetMenuItemEnabled{tray_menu_action(row.command), row.enabled});
  }
  return posts;
}

std::vector<TrayUpdate> slice(const std::vector<TrayUpdate>& posts, std::size_t from) {
  return {posts.begin() + static_cast<std::ptrdiff_t>(std::min(from, posts.size())), posts.end()};
}

TEST(TrayStatusThread, PostsOnlyWhenTheMenuChanged) {
  auto shared = std::make_shared<SharedUiState>(ready_state());
  auto sink = std::make_shared<RecordingSink>();
  std::thread(tray_status_thread, shared, sink).detach();

  const auto first = sink->wait_for(POSTS_PER_MENU);
  ASSERT_EQ(first.size(), POSTS_PER_MENU);
  EXPECT_EQ(first, menu_posts(ready_state(), "Murmel"));

  // A change the menu does not show, then sign-in: only the sign-in reaches the sink.
  shared->publish([](UiState& s) { s.live_text = "hello"; });
  shared->publish([](UiState& s) { s.account.status = state::SignedIn{}; });
  auto signed_in = shared->snapshot();
  const auto second = sink->wait_for(2 * POSTS_PER_MENU);
  ASSERT_EQ(second.size(), 2 * POSTS_PER_MENU);
  EXPECT_EQ(slice(second, POSTS_PER_MENU), menu_posts(signed_in, "Murmel"));
  EXPECT_EQ(std::get<SetMenuItemLabel>(second[POSTS_PER_MENU + 11]).label, "Account…");

  // A language change relabels every row and the tooltip.
  shared->publish([](UiState& s) { s.settings.interface_language = murmel::InterfaceLanguage::ZhTw; });
  const auto chinese = shared->snapshot();
  const auto third = sink->wait_for(3 * POSTS_PER_MENU);
  ASSERT_EQ(third.size(), 3 * POSTS_PER_MENU);
  const auto relabelled = slice(third, 2 * POSTS_PER_MENU);
  EXPECT_EQ(relabelled, menu_posts(chinese, "Murmel"));
  for (std::size_t i = 1; i < relabelled.size(); i += 2) {
    EXPECT_NE(std::get<SetMenuItemLabel>(relabelled[i]).label, std::get<SetMenuItemLabel>(second[POSTS_PER_MENU + i]).label);
  }
}

TEST(TrayStatusPass, AChangeTheMenuDoesNotShowPostsNothing) {
  SharedUiState shared(ready_state());
  RecordingSink sink;
  TrayStatusMemory memory;
  tray_status_pass(shared, sink, memory);  // the first pass does not wait
  ASSERT_EQ(sink.posts().size(), POSTS_PER_MENU);
  EXPECT_EQ(memory.seen_revision, shared.revision());

  ASSERT_TRUE(shared.publish([](UiState& s) { s.level = 0.5f; }));
  tray_status_pass(shared, sink, memory);
  EXPECT_EQ(sink.posts().size(), POSTS_PER_MENU);
  EXPECT_EQ(memory.seen_revision, shared.revision());

  ASSERT_TRUE(shared.publish([](UiState& s) { s.history.push_back(murmel::HistoryItem{}); }));
  tray_status_pass(shared, sink, memory);
  const auto posts = sink.posts();
  ASSERT_EQ(posts.size(), 2 * POSTS_PER_MENU);
  // Copy last result is the fourth action row; its flag is the post after its label.
  EXPECT_EQ(posts[POSTS_PER_MENU + 10], (TrayUpdate{SetMenuItemEnabled{tray_menu_action(MenuCommand::CopyLast), true}}));
}

}  // namespace
}  // namespace murmel_app::ui::tray
