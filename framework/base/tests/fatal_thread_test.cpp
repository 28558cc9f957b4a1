/*
 * Checks that a fatal stop prints its message as the process dies, and that the logical name, the
 * has-name flag and the main-thread test agree on the main thread, on a named thread and on a
 * plain std::thread.
 */
#include <gtest/gtest.h>

#include "framework/base/fatal.h"
#include "framework/base/thread.h"

TEST(FatalDeathTest, WritesTheMessageAndAborts) {
  EXPECT_DEATH(vesk::fatal("vesk_ui::signal: written during a read; write it after the read ends"),
               "vesk_ui::signal: written during a read; write it after the read ends");
}

TEST(NamedThread, KeepsTheFullLogicalName) {
  EXPECT_EQ(vesk::current_thread_name(), "main");
  EXPECT_TRUE(vesk::is_main_thread());
  EXPECT_FALSE(vesk::current_thread_has_name());
  std::string seen, unnamed;
  // Each flag starts at the opposite of what is expected, so a lambda that never ran fails the
  // checks.
  bool named_has_name = false, named_is_main = true, plain_has_name = true, plain_is_main = true;
  auto t = vesk::spawn_named("murmel-engine-worker-long", [&] {
    seen = vesk::current_thread_name();
    named_has_name = vesk::current_thread_has_name();
    named_is_main = vesk::is_main_thread();
  });
  ASSERT_TRUE(t);
  t->join();
  // At 25 bytes the name is longer than the OS name can be, so it can only come from the logical
  // copy.
  EXPECT_EQ(seen, "murmel-engine-worker-long");
  EXPECT_TRUE(named_has_name);
  EXPECT_FALSE(named_is_main);
  std::thread plain([&] {
    unnamed = vesk::current_thread_name();
    plain_has_name = vesk::current_thread_has_name();
    plain_is_main = vesk::is_main_thread();
  });
  plain.join();
  EXPECT_EQ(unnamed, "unnamed");
  EXPECT_FALSE(plain_has_name);
  EXPECT_FALSE(plain_is_main);
}
