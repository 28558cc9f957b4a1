/*
 * Exercises the command queue, its notify callback, lock poisoning and the process slot, then the
 * translation of host requests. Most tests post to a fresh sink and inspect what one drain
 * returns, so they check order as well as content.
 */
#include "framework/app/app_loop/event_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/app/app_loop/host_event_adapter.h"

namespace vesk_app {
namespace {

TEST(EventSinkTest, TwoPostingThreadsKeepTheirOwnOrder) {
  const auto sink = new_app_event_sink();
  constexpr std::uint32_t per_thread = 500;
  // The loop index travels as the width, which gives each command a sequence number within its
  // thread.
  auto poster = [&](std::string window) {
    for (std::uint32_t i = 0; i < per_thread; ++i) event_sink_post(sink, Resize{window, i, i});
  };
  std::thread first(poster, "a");
  std::thread second(poster, "b");
  first.join();
  second.join();
  const auto drained = event_sink_drain(sink);
  ASSERT_EQ(drained.size(), 2 * per_thread);
  std::uint32_t next_a = 0;
  std::uint32_t next_b = 0;
  for (const auto& command : drained) {
    const auto& resize = std::get<Resize>(command);
    auto& next = resize.window == "a" ? next_a : next_b;
    // The threads may interleave in any way, so each window has its own counter: a0, b0, b1, a1
    // passes, while a1 before a0 fails.
    EXPECT_EQ(resize.width, next++);
  }
  EXPECT_EQ(next_a, per_thread);
  EXPECT_EQ(next_b, per_thread);
  EXPECT_TRUE(event_sink_drain(sink).empty());
}

TEST(EventSinkTest, ANotifyCallbackMayPostAndDrain) {
  const auto sink = new_app_event_sink();
  std::atomic<int> calls{0};
  // Only the first call posts again; without that condition the callback would recurse without
  // end.
  event_sink_set_notify(sink, std::make_shared<const std::function<void()>>([&] {
                          if (calls.fetch_add(1) == 0) event_sink_post(sink, Exit{});
                        }));
  event_sink_post(sink, RequestQuit{});
  // Posting RequestQuit makes call one, which posts Exit and so makes call two, which posts
  // nothing. Were the lock still held during the callback, the nested post could not take it.
  EXPECT_EQ(calls.load(), 2);
  const auto drained = event_sink_drain(sink);
  ASSERT_EQ(drained.size(), 2U);
  EXPECT_TRUE(std::holds_alternative<RequestQuit>(drained[0]));
  EXPECT_TRUE(std::holds_alternative<Exit>(drained[1]));

  // With the callback cleared the post still queues its command, but the count stays at 2.
  event_sink_set_notify(sink, nullptr);
  event_sink_post(sink, Exit{});
  EXPECT_EQ(calls.load(), 2);
}

TEST(EventSinkTest, PostingToAPoisonedSinkSucceeds) {
  const auto sink = new_app_event_sink();
  try {
    // The guard is destroyed while the exception unwinds the block, and that marks the mutex as
    // poisoned.
    auto locked = sink->state.lock();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  // The temporary lock ends with this statement, so the post below can take the mutex.
  ASSERT_TRUE(sink->state.lock().poisoned);
  event_sink_post(sink, Exit{});
  EXPECT_EQ(event_sink_drain(sink).size(), 1U);
}

TEST(EventSinkTest, ProcessSlotHoldsTheRegisteredSink) {
  const auto sink = new_app_event_sink();
  register_process_sink(sink);
  EXPECT_EQ(process_sink(), sink);
  unregister_process_sink();
  EXPECT_EQ(process_sink(), nullptr);
  // Only the local pointer is left, so unregistering has dropped the slot's share of the sink.
  EXPECT_EQ(sink.use_count(), 1);
}

TEST(HostEventAdapterTest, RequestsBecomeWindowCommands) {
  const auto sink = new_app_event_sink();
  const WindowPlacement placement{0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer};
  post_host_request(sink, SetWindowVisibleRequest{"overlay", placement, true});
  post_host_request(sink, SetWindowVisibleRequest{"overlay", std::nullopt, false});
  post_host_request(sink, HostQuitRequest{});
  const auto action = std::make_shared<const MenuActionValue>(MenuActionValue{"t", "x", {}});
  post_host_request(sink, SetMenuItemLabelRequest{"Stop", action});
  post_host_request(sink, ShowWindowRequest{"settings"});

  const auto drained = event_sink_drain(sink);
  // Five requests give six commands, because the first carries a placement and adds a Move.
  ASSERT_EQ(drained.size(), 6U);
  EXPECT_EQ(std::get<Move>(drained[0]).placement, placement);
  const auto& shown = std::get<SetVisible>(drained[1]);
  EXPECT_EQ(shown.window, "overlay");
  EXPECT_FALSE(shown.fade.has_value());
  EXPECT_TRUE(shown.visible);
  EXPECT_FALSE(std::get<SetVisible>(drained[2]).visible);
  EXPECT_TRUE(std::holds_alternative<Exit>(drained[3]));
  const auto& text = std::get<SetMenuItemText>(drained[4]);
  EXPECT_EQ(text.text, "Stop");
  // Compares shared pointers, so the command must carry the very same action object, not an equal
  // copy.
  EXPECT_EQ(text.item, action);
  EXPECT_EQ(std::get<BringToFront>(drained[5]).window, "settings");
}

}  // namespace
}  // namespace vesk_app
