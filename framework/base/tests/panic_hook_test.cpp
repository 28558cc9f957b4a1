/*
 * Checks what reaches a panic hook from a fatal stop and from an uncaught exception, how the
 * report is worded, and what is printed when no hook is set or the hook itself stops. The hooks
 * are set inside the death-test statements, which run in a child process, so none stays installed
 * for the other tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/base/backtrace.h"
#include "framework/base/fatal.h"
#include "framework/base/panic_hook.h"

namespace {

// Writes what the hook was given to standard error, where the death tests read it.
void echo_hook(const vesk::PanicReport& report) {
  // The closing bracket marks where the description ends, so a pattern can tell a report without a
  // message from one with more text after it.
  const std::string text = "hooked [" + vesk::describe(report) + "]\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// A hook that stops again while reporting: the second stop must not re-enter it.
void stopping_hook(const vesk::PanicReport& report) {
  // Echoes first, so the output shows that the hook was entered once before it stops.
  echo_hook(report);
  vesk::fatal("second stop");
}

// Without a message the colon and the line break are left out as well.
TEST(PanicReport, DescriptionWithAndWithoutMessage) {
  EXPECT_EQ(vesk::describe({"a.cpp:3:7", "bad state"}), "panicked at a.cpp:3:7:\nbad state");
  EXPECT_EQ(vesk::describe({"uncaught exception", std::nullopt}), "panicked at uncaught exception");
}

TEST(PanicHookDeathTest, FatalReachesTheHookWithItsLocationInsteadOfThePlainMessage) {
  EXPECT_DEATH(
      {
        vesk::set_panic_hook(echo_hook);
        vesk::fatal("broken invariant");
      },
      "hooked \\[panicked at .*panic_hook_test\\.cpp:[0-9]+:[0-9]+:\nbroken invariant\\]");
}

// An exception that leaves a thread's function ends the process through std::terminate. A standard
// exception reports its what() text and a thrown std::string its contents; the int has no text, so
// the bracket follows the place directly.
TEST(PanicHookDeathTest, UncaughtExceptionsReachTheHook) {
  EXPECT_DEATH(
      {
        vesk::set_panic_hook(echo_hook);
        std::thread([] { throw std::runtime_error("escaped"); }).join();
      },
      "hooked \\[panicked at uncaught exception:\nescaped\\]");
  EXPECT_DEATH(
      {
        vesk::set_panic_hook(echo_hook);
        std::thread([] { throw std::string("owned text"); }).join();
      },
      "hooked \\[panicked at uncaught exception:\nowned text\\]");
  EXPECT_DEATH(
      {
        vesk::set_panic_hook(echo_hook);
        std::thread([] { throw 7; }).join();
      },
      "hooked \\[panicked at uncaught exception\\]");
}

// The second message must follow the hook's line directly, with no second "hooked [" in between.
TEST(PanicHookDeathTest, AStopInsideTheHookIsNotReportedAgain) {
  EXPECT_DEATH(
      {
        vesk::set_panic_hook(stopping_hook);
        vesk::fatal("first stop");
      },
      "hooked \\[panicked at [^\n]*:\nfirst stop\\]\nsecond stop");
}

// The anchor rejects output that starts with the hook's prefix.
TEST(PanicHookDeathTest, RemovingTheHookRestoresThePlainMessage) {
  EXPECT_DEATH(
      {
        vesk::set_panic_hook(echo_hook);
        vesk::set_panic_hook(nullptr);
        vesk::fatal("plain again");
      },
      "^plain again");
}

// Frames are split by line breaks with none after the last, so the caller ends the text itself.
TEST(Backtrace, HasFramesOneALine) {
  const std::string text = vesk::render_backtrace();
  ASSERT_TRUE(text.starts_with("  #0 ")) << text;
  EXPECT_NE(text.find("\n  #1 "), std::string::npos) << text;
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
