#include <gtest/gtest.h>
#include <pthread.h>

#include <future>

#include "framework/base/thread.h"

namespace vesk {
namespace {

struct Seen {
  std::string name;
  std::size_t stack = 0;
  bool detached = false;
};

TEST(SpawnNamed, ADetachedThreadGetsItsNameAndStackSize) {
  // Shared, since the detached thread may still be inside set_value when the test goes on.
  auto seen = std::make_shared<std::promise<Seen>>();
  auto future = seen->get_future();
  auto started = spawn_named(
      "murmel-shortcuts-thread",
      [seen] {
        Seen s;
        s.name = current_thread_name();
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
          pthread_attr_getstacksize(&attributes, &s.stack);
          int state = 0;
          pthread_attr_getdetachstate(&attributes, &state);
          s.detached = state == PTHREAD_CREATE_DETACHED;
          pthread_attr_destroy(&attributes);
        }
        seen->set_value(s);
      },
      kDefaultThreadStack);
  ASSERT_TRUE(started.has_value()) << started.error();
  const Seen s = future.get();
  EXPECT_EQ(s.name, "murmel-shortcuts-thread");
  EXPECT_GE(s.stack, kDefaultThreadStack);
  // glibc hands a new thread a cached stack of an ended thread when that stack is at most four
  // times the size asked for, so after other threads of this process have ended (an 8 MiB
  // std::thread stack, say) the size seen may be up to four times the request.
  EXPECT_LE(s.stack, 4 * kDefaultThreadStack);
  EXPECT_TRUE(s.detached);
}

}  // namespace
}  // namespace vesk
