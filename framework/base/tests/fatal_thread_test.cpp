#include <gtest/gtest.h>

#include "framework/base/fatal.h"
#include "framework/base/thread.h"

TEST(FatalDeathTest, WritesTheMessageAndAborts) {
  EXPECT_DEATH(vesk::fatal("vesk_ui::signal: written during a read; write it after the read ends"),
               "vesk_ui::signal: written during a read; write it after the read ends");
}

TEST(NamedThread, KeepsTheFullLogicalName) {
  EXPECT_EQ(vesk::current_thread_name(), "main");
  std::string seen, unnamed;
  auto t = vesk::spawn_named("murmel-engine-worker-long", [&] { seen = vesk::current_thread_name(); });
  ASSERT_TRUE(t);
  t->join();
  EXPECT_EQ(seen, "murmel-engine-worker-long");
  std::thread plain([&] { unnamed = vesk::current_thread_name(); });
  plain.join();
  EXPECT_EQ(unnamed, "unnamed");
}
