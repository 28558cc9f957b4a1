#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/platform/link_adapter.h"
#include "framework/testing/stub_opener.h"

namespace vesk_platform {
namespace {

using vesk_testing::StubOpener;

// Children reported reaped by the background reaper, waited for on a condition variable.
class ReapedChildren {
 public:
  ReapedHook hook() {
    return [this](pid_t pid) {
      // Notified under the lock, so the waiter cannot return and destroy us before it is done.
      const std::lock_guard lock(mutex_);
      reaped_.insert(pid);
      changed_.notify_all();
    };
  }
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reaped_.size() >= count; });
  }
  std::set<pid_t> pids() {
    const std::lock_guard lock(mutex_);
    return reaped_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<pid_t> reaped_;
};

TEST(LinkEventQueue, KeepsOrderAcrossPushesAndOpensAndEmptiesOnTake) {
  StubOpener opener;
  ReapedChildren reaped;
  LinkAdapter adapter;
  EXPECT_TRUE(adapter.take_events().empty());

  adapter.push_incoming("a");
  ASSERT_TRUE(adapter.open("https://example.org/x", reaped.hook()));
  adapter.push_incoming("b");
  ASSERT_TRUE(adapter.adapter_open_link("mailto:someone@example.org", false, reaped.hook()));

  const std::vector<LinkEvent> expected = {
      link_event::Incoming{"a"},
      link_event::Opened{"https://example.org/x"},
      link_event::Incoming{"b"},
      link_event::Opened{"mailto:someone@example.org"},
  };
  EXPECT_EQ(adapter.take_events(), expected);
  EXPECT_TRUE(adapter.take_events().empty());

  reaped.wait_for(2);
  // The opener got each target as its one argument, untouched by any shell.
  EXPECT_NE(opener.calls().find("1\thttps://example.org/x\n"), std::string::npos);
  EXPECT_NE(opener.calls().find("1\tmailto:someone@example.org\n"), std::string::npos);
}

TEST(LinkEventQueue, AnOpenedLinkLeavesNoZombie) {
  StubOpener opener;
  ReapedChildren reaped;
  LinkEventQueue queue;
  ASSERT_TRUE(open_with_system(queue, "http://127.0.0.1/a b;$(touch x)", reaped.hook()));
  reaped.wait_for(1);
  for (pid_t pid : reaped.pids()) {
    // Already reaped: the child is gone from our process table.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  EXPECT_EQ(opener.calls(), "1\thttp://127.0.0.1/a b;$(touch x)\n");
}

TEST(LinkEventQueue, RefusedTargetsStartNothingAndQueueNothing) {
  StubOpener opener;
  const std::string refusal = "links: invalid request: only http, https and mailto links are opened";
  const std::vector<std::string> refused = {
      "-n", "--help", "/usr/bin/xterm", "file:///etc/passwd", "run.desktop", "javascript:alert(1)",
      " https://example.org", "", "httpx://example.org", "https//example.org",
  };
  LinkAdapter adapter;
  for (const std::string& target : refused) {
    auto opened = adapter.open(target);
    ASSERT_FALSE(opened) << target;
    EXPECT_EQ(to_string(opened.error()), refusal) << target;
  }
  // The flag refuses before any scheme check, and opens nothing.
  auto flagged = adapter.adapter_open_link("https://example.org", true);
  ASSERT_FALSE(flagged);
  EXPECT_EQ(flagged.error(), (PortError{Capability::links, PortError::Unavailable{}}));
  EXPECT_TRUE(adapter.take_events().empty());

  // One accepted open afterwards is the only call the stub ever saw.
  ReapedChildren reaped;
  ASSERT_TRUE(adapter.open("HTTPS://example.org/", reaped.hook()));
  reaped.wait_for(1);
  EXPECT_EQ(opener.calls(), "1\tHTTPS://example.org/\n");
}

TEST(LinkEventQueue, AMissingOpenerIsAnOsCallFailure) {
  StubOpener no_opener(false);
  LinkEventQueue queue;
  auto opened = open_with_system(queue, "https://example.org");
  ASSERT_FALSE(opened);
  EXPECT_EQ(to_string(opened.error()), "links: OS call failed: open: No such file or directory");
  EXPECT_TRUE(queue.take_events().empty());
}

}  // namespace
}  // namespace vesk_platform
