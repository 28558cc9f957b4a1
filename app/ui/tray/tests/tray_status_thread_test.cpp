#include "app/ui/tray/tray_status_thread.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "app/ui/tray/tests/ready_state.h"

namespace murmel_app::ui::tray {
namespace {

using namespace std::chrono_literals;
using state::SharedUiState;
using state::UiState;

constexpr std::size_t POSTS_PER_MENU = 21;  // the tooltip, then label and flag of 10 action rows

// A window command of the three kinds the tray posts, in a form tests compare; the item is the
// action object itself, so equal means the very same object.
struct Post {
  enum class Kind { Tooltip, Label, Enabled, Other } kind = Kind::Other;
  std::optional<std::string> text;
  vesk_app::MenuAction item;
  bool enabled = false;
  bool operator==(const Post&) const = default;
};

Post tooltip(std::string text) { return Post{Post::Kind::Tooltip, std::move(text), nullptr, false}; }
Post label_post(std::string text, MenuCommand command) {
  return Post{Post::Kind::Label, std::move(text), tray_menu_action(command), false};
}
Post enabled(MenuCommand command, bool on) { return Post{Post::Kind::Enabled, std::nullopt, tray_menu_action(command), on}; }

Post as_post(const vesk_app::WindowCommand& command) {
  if (const auto* c = std::get_if<vesk_app::SetTrayTooltip>(&command)) return Post{Post::Kind::Tooltip, c->text, nullptr, false};
  if (const auto* c = std::get_if<vesk_app::SetMenuItemText>(&command)) return Post{Post::Kind::Label, c->text, c->item, false};
  if (const auto* c = std::get_if<vesk_app::SetMenuItemEnabled>(&command)) {
    return Post{Post::Kind::Enabled, std::nullopt, c->item, c->enabled};
  }
  return Post{};
}

// The host's side of the sink: the notify callback counts each post and wakes a waiting test,
// which then drains the queue as the host loop would.
class RecordingHost {
 public:
  RecordingHost() : sink_(vesk_app::new_app_event_sink()) {
    vesk_app::event_sink_set_notify(sink_, std::make_shared<const std::function<void()>>([this] {
                                      const std::lock_guard lock(mutex_);
                                      ++notified_;
                                      woken_.notify_all();
                                    }));
  }
  ~RecordingHost() { vesk_app::event_sink_set_notify(sink_, nullptr); }
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  const vesk_app::AppEventSink& sink() const { return sink_; }

  // Every post so far once at least `count` were notified; a generous bound keeps a broken
  // thread from hanging the run.
  std::vector<Post> wait_for(std::size_t count) {
    {
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, 60s, [&] { return notified_ >= count; });
    }
    return posts();
  }

  std::vector<Post> posts() {
    for (const auto& command : vesk_app::event_sink_drain(sink_)) posts_.push_back(as_post(command));
    return posts_;
  }

 private:
  vesk_app::AppEventSink sink_;
  std::mutex mutex_;
  std::condition_variable woken_;
  std::size_t notified_ = 0;
  std::vector<Post> posts_;  // the test thread's only
};

// The posts a whole menu for `state` makes, in order.
std::vector<Post> menu_posts(const UiState& state, std::string tooltip_text) {
  std::vector<Post> posts{tooltip(std::move(tooltip_text))};
  for (const auto& row : tray_menu_model(state)) {
    if (row.is_separator()) continue;
    posts.push_back(label_post(*row.label, row.command));
    posts.push_back(enabled(row.command, row.enabled));
  }
  return posts;
}

std::vector<Post> slice(const std::vector<Post>& posts, std::size_t from) {
  return {posts.begin() + static_cast<std::ptrdiff_t>(std::min(from, posts.size())), posts.end()};
}

TEST(TrayStatusThread, PostsOnlyWhenTheMenuChanged) {
  auto shared = std::make_shared<SharedUiState>(ready_state());
  // Lives for the process: the detached thread may still post into it after the test.
  static auto* host = new RecordingHost();
  std::thread(tray_status_thread, shared, host->sink()).detach();

  const auto first = host->wait_for(POSTS_PER_MENU);
  ASSERT_EQ(first.size(), POSTS_PER_MENU);
  EXPECT_EQ(first, menu_posts(ready_state(), "Murmel"));
  const std::vector<MenuCommand> row_order{MenuCommand::StatusRow,   MenuCommand::DictateRow,  MenuCommand::TranslateRow,
                                           MenuCommand::AskRow,      MenuCommand::CopyLast,    MenuCommand::OpenAccount,
                                           MenuCommand::OpenHistory, MenuCommand::OpenSettings, MenuCommand::HowToDictate,
                                           MenuCommand::QuitApp};
  for (std::size_t i = 0; i < row_order.size(); ++i) {
    EXPECT_EQ(first[1 + 2 * i].kind, Post::Kind::Label) << "row " << i;
    EXPECT_EQ(first[1 + 2 * i].item, tray_menu_action(row_order[i])) << "row " << i;
    EXPECT_EQ(first[2 + 2 * i].kind, Post::Kind::Enabled) << "row " << i;
    EXPECT_EQ(first[2 + 2 * i].item, tray_menu_action(row_order[i])) << "row " << i;
  }

  // A change the menu does not show, then sign-in: only the sign-in reaches the sink.
  shared->publish([](UiState& s) { s.live_text = "hello"; });
  shared->publish([](UiState& s) { s.account.status = state::SignedIn{}; });
  auto signed_in = shared->snapshot();
  const auto second = host->wait_for(2 * POSTS_PER_MENU);
  ASSERT_EQ(second.size(), 2 * POSTS_PER_MENU);
  EXPECT_EQ(slice(second, POSTS_PER_MENU), menu_posts(signed_in, "Murmel"));
  EXPECT_EQ(second[POSTS_PER_MENU + 11], label_post("Account…", MenuCommand::OpenAccount));

  // A language change relabels every row and the tooltip.
  shared->publish([](UiState& s) { s.settings.interface_language = murmel::InterfaceLanguage::ZhTw; });
  const auto chinese = shared->snapshot();
  const auto third = host->wait_for(3 * POSTS_PER_MENU);
  ASSERT_EQ(third.size(), 3 * POSTS_PER_MENU);
  const auto relabelled = slice(third, 2 * POSTS_PER_MENU);
  EXPECT_EQ(relabelled, menu_posts(chinese, "Murmel"));
  for (std::size_t i = 1; i < relabelled.size(); i += 2) {
    EXPECT_NE(relabelled[i].text, second[POSTS_PER_MENU + i].text);
  }
}

TEST(TrayStatusPass, AChangeTheMenuDoesNotShowPostsNothing) {
  SharedUiState shared(ready_state());
  RecordingHost host;
  TrayStatusMemory memory;
  tray_status_pass(shared, host.sink(), memory);  // the first pass does not wait
  ASSERT_EQ(host.posts().size(), POSTS_PER_MENU);
  EXPECT_EQ(memory.seen_revision, shared.revision());

  ASSERT_TRUE(shared.publish([](UiState& s) { s.level = 0.5f; }));
  tray_status_pass(shared, host.sink(), memory);
  EXPECT_EQ(host.posts().size(), POSTS_PER_MENU);
  EXPECT_EQ(memory.seen_revision, shared.revision());

  ASSERT_TRUE(shared.publish([](UiState& s) { s.history.push_back(murmel::HistoryItem{}); }));
  tray_status_pass(shared, host.sink(), memory);
  const auto posts = host.posts();
  ASSERT_EQ(posts.size(), 2 * POSTS_PER_MENU);
  // Copy last result is the fifth action row; its flag is the post after its label.
  EXPECT_EQ(posts[POSTS_PER_MENU + 10], enabled(MenuCommand::CopyLast, true));
}

}  // namespace
}  // namespace murmel_app::ui::tray
